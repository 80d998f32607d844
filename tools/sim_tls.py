"""HTTPS for tools/modem_sim.py: a self-signed certificate made at start,
the way a modem has one, and a server context that speaks the old TLS
modems speak.

The certificate and its key live in a directory: the simulator's own
temporary one, or one the caller names so that one certificate can outlive
a simulator run (and a changed certificate is simply another directory).
"""

import hashlib
import os
import ssl
import subprocess

CERTIFICATE = "certificate.pem"
KEY = "key.pem"


def make_certificate(directory):
    """(certificate path, key path) in |directory|, made with openssl unless
    both are there already."""
    certificate = os.path.join(directory, CERTIFICATE)
    key = os.path.join(directory, KEY)
    if os.path.exists(certificate) and os.path.exists(key):
        return certificate, key
    os.makedirs(directory, exist_ok=True)
    # Made under other names and then renamed, so that a run stopped halfway
    # leaves no half a certificate for the next.
    suffix = ".%d.new" % os.getpid()
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=modem",
         "-keyout", key + suffix, "-out", certificate + suffix],
        check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    os.replace(key + suffix, key)
    os.replace(certificate + suffix, certificate)
    return certificate, key


def fingerprint(certificate_path):
    """SHA-256 of the certificate's DER bytes: lower-case hex, no colons."""
    with open(certificate_path, encoding="ascii") as f:
        der = ssl.PEM_cert_to_DER_cert(f.read())
    return hashlib.sha256(der).hexdigest()


def server_context(certificate, key, legacy_only=False):
    """A modem's TLS: 1.2 at most, legacy ciphers allowed. |legacy_only|
    leaves nothing but TLS 1.2 with RSA key exchange (AES128-SHA), as the
    oldest modem firmware has it."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.set_ciphers("AES128-SHA:@SECLEVEL=0" if legacy_only else "ALL:!aNULL:!eNULL:@SECLEVEL=0")
    return context
