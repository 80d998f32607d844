#!/usr/bin/env python3
"""A DNS server on 127.0.0.1:53 that takes every query and never answers, and
a way to run a command that resolves names through it alone.

The command runs in a mount namespace of its own, where resolv.conf names this
server, the hosts file holds only localhost and the machine's own name, and
nsswitch.conf asks the hosts file, then DNS: nothing else on the machine can
answer a name first. Must be
run as root (or root of a user namespace) inside a private network namespace.

As a command, for the wine checks:
    silent_resolver.py [--queries FILE] -- COMMAND [ARG...]
runs COMMAND that way and exits with its exit code; FILE gets the name of
each query, one a line.
"""

import argparse
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"
# Names under .invalid never resolve anywhere, whatever happens here.
MODEM_NAME = "modem.silent-dns.invalid"
PROXY_NAME = "proxy.silent-dns.invalid"

# Each query waits this long for an answer that never comes: far past any
# budget, so the lookup cannot give up on its own within a run.
RESOLVER_OPTIONS = "options timeout:30 attempts:2\n"

# Binds the files over the system's and runs the rest of the arguments.
_MOUNT_SCRIPT = (
    'mount --bind "$1" /etc/resolv.conf && mount --bind "$2" /etc/hosts && '
    'mount --bind "$3" /etc/nsswitch.conf && shift 3 && exec "$@"'
)


def _question_name(packet):
    """The first question's name in a DNS message, or "?"."""
    labels = []
    at = 12
    try:
        while packet[at] != 0:
            length = packet[at]
            labels.append(packet[at + 1 : at + 1 + length].decode("ascii", "replace"))
            at += 1 + length
    except IndexError:
        return "?"
    return ".".join(labels)


def _nsswitch_text():
    """The system's nsswitch.conf with its hosts line replaced."""
    try:
        with open("/etc/nsswitch.conf", encoding="utf-8") as f:
            lines = [line for line in f if not line.lstrip().startswith("hosts:")]
    except FileNotFoundError:
        lines = []
    return "".join(lines) + "hosts: files dns\n"


class SilentResolver:
    """Listens on UDP and TCP port 53 of 127.0.0.1 until stopped (at most
    |max_seconds|), swallowing queries and holding connections open."""

    def __init__(self, max_seconds=300):
        self.directory = tempfile.mkdtemp(prefix="silent-dns.")
        self._files = []
        for name, text in (
            ("resolv.conf", "nameserver %s\n%s" % (LOOPBACK, RESOLVER_OPTIONS)),
            # The machine's own name stays known, as wine's start-up looks
            # it up.
            ("hosts", "127.0.0.1 localhost %s\n" % socket.gethostname()),
            ("nsswitch.conf", _nsswitch_text()),
        ):
            path = os.path.join(self.directory, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            self._files.append(path)
        self._udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._udp.bind((LOOPBACK, 53))
        self._tcp.bind((LOOPBACK, 53))
        self._tcp.listen(16)
        self._lock = threading.Lock()
        self._queries = []
        self._stopping = False
        self._end = time.monotonic() + max_seconds
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        held = []
        while not self._stopping and time.monotonic() < self._end:
            ready, _, _ = select.select([self._udp, self._tcp] + held, [], [], 0.05)
            for sock in ready:
                if sock is self._udp:
                    packet, _ = self._udp.recvfrom(4096)
                    with self._lock:
                        self._queries.append(_question_name(packet))
                elif sock is self._tcp:
                    connection, _ = self._tcp.accept()
                    held.append(connection)
                else:
                    data = sock.recv(4096)
                    if len(data) > 2:
                        with self._lock:
                            self._queries.append(_question_name(data[2:]))
                    elif not data:
                        held.remove(sock)
                        sock.close()
        for sock in held:
            sock.close()

    def queries(self):
        with self._lock:
            return list(self._queries)

    def command(self, *arguments):
        """|arguments| as a command that resolves through this server alone."""
        return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", _MOUNT_SCRIPT, "sh",
                *self._files, *arguments]

    def stop(self):
        self._stopping = True
        self._thread.join()
        self._udp.close()
        self._tcp.close()
        for path in self._files:
            os.remove(path)
        os.rmdir(self.directory)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--queries", help="file for the names asked")
    parser.add_argument("--max-seconds", type=float, default=300)
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    resolver = SilentResolver(options.max_seconds)
    try:
        code = subprocess.call(resolver.command(*options.command))
    finally:
        resolver.stop()
    if options.queries:
        with open(options.queries, "w", encoding="utf-8") as f:
            f.writelines(name + "\n" for name in resolver.queries())
    return code


if __name__ == "__main__":
    sys.exit(main())
