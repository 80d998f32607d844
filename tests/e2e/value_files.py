"""The store's value files as the end-to-end tests write and check them."""

import re
import struct
import time

# One value as the store writes it.
WHOLE_VALUE = re.compile(rb"hex:(?:[0-9a-f]{2},){7}[0-9a-f]{2}\n")


def hex_line(value):
    """A value's file as the store writes it: the double's 8 bytes,
    little-endian, in registry-export form."""
    return b"hex:" + b",".join(b"%02x" % byte for byte in struct.pack("<d", value)) + b"\n"


def parse_hex_line(data):
    """The double in a value file, or None when the file is not one whole value."""
    if not WHOLE_VALUE.fullmatch(data):
        return None
    return struct.unpack("<d", bytes.fromhex(data[4:-1].replace(b",", b"").decode()))[0]


def now_as_datetime():
    """Days since 1899-12-30, UTC."""
    return time.time() / 86400.0 + 25569.0
