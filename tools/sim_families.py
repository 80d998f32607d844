"""The status pages of other modem families, for tools/modem_sim.py --family.

Each family's pages are the files under tests/modem/families/pages/<family>/,
served at their paths below that folder, byte for byte. The families that ask
for HTTP Basic authentication answer 401 with a Basic challenge until a
request brings the right user and password; with xsrf_cookie, as on the
C7000v2 and CM1200, each 401 also sets an XSRF_TOKEN cookie, and credentials
that come without a token it set are refused with another. Every other path, the built-in
status pages included, is 404.
"""

import base64
import os
import secrets

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "modem", "families", "pages")

# The realm each Basic family's 401 names.
BASIC_REALMS = {
    "tc4400": "Residential Gateway",
    "cm600": "Gateway CM600",
    "c3700": "Gateway C3700-100NAS",
}

UNAUTHORIZED_BODY = (b"<html><head><title>HTTP 401 - Unauthorized</title></head>\n"
                     b"<body>401 Unauthorized</body></html>\n")


def family_names(pages=PAGES):
    """Every family with pages under |pages|, sorted."""
    return sorted(name for name in os.listdir(pages) if os.path.isdir(os.path.join(pages, name)))


def read_pages(family, pages=PAGES):
    """path -> bytes for every file of |family| under |pages|."""
    root = os.path.join(pages, family)
    pages = {}
    for directory, _, files in os.walk(root):
        for name in files:
            full = os.path.join(directory, name)
            path = "/" + os.path.relpath(full, root).replace(os.sep, "/")
            with open(full, "rb") as f:
                pages[path] = f.read()
    return pages


class FamilyPages:
    def __init__(self, family, user, password, pages=PAGES, xsrf_cookie=False):
        self.family = family
        self.xsrf_cookie = xsrf_cookie
        self.tokens = set()  # every XSRF_TOKEN a 401 set
        self.pages = read_pages(family, pages)
        self.realm = BASIC_REALMS.get(family)
        self.authorization = None
        if self.realm is not None:
            token = base64.b64encode(("%s:%s" % (user, password)).encode("utf-8")).decode("ascii")
            self.authorization = "Basic " + token

    def answer(self, path, headers):
        """(status, reason, extra headers, body) for a GET of |path| with
        |headers| (lower-case names)."""
        if path not in self.pages:
            return 404, "Not Found", [], None
        if self.authorization is not None and (headers.get("authorization") != self.authorization
                                               or not self.brings_token(headers)):
            extra = ['WWW-Authenticate: Basic realm="%s"' % self.realm]
            if self.xsrf_cookie:
                token = secrets.token_hex(16)
                self.tokens.add(token)
                extra.append("Set-Cookie: XSRF_TOKEN=%s; Path=/" % token)
            return 401, "Unauthorized", extra, UNAUTHORIZED_BODY
        return 200, "OK", [], self.pages[path]

    def brings_token(self, headers):
        if not self.xsrf_cookie:
            return True
        for pair in headers.get("cookie", "").split(";"):
            name, _, value = pair.strip().partition("=")
            if name == "XSRF_TOKEN" and value in self.tokens:
                return True
        return False
