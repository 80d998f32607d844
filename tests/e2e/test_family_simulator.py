"""The simulator's other families (tools/modem_sim.py --family): each
family's pages at their paths, byte for byte, behind HTTP Basic
authentication where the family has it, and nothing at the built-in paths."""

import base64
import os
import urllib.error
import urllib.request

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modem", "families", "pages")
# The page folders of the modems behind a form, token or HNAP login
# (test_login_simulator.py).
LOGIN_FOLDERS = {"mb7621", "sb8200-token", "sb6190-nonce", "cm3500b", "cm2000", "mb8611", "s33"}
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))

# family -> (path of its data page, asks for a login)
FAMILIES = {
    "sb6141": ("/cmSignalData.htm", False),
    "sb6183": ("/RgConnect.asp", False),
    "sb6190": ("/cgi-bin/status", False),
    "sb8200": ("/cmconnectionstatus.html", False),
    "cm820b": ("/cgi-bin/status_cgi", False),
    "tc4400": ("/cmconnectionstatus.html", True),
    "cm600": ("/DocsisStatus.asp", True),
    "c3700": ("/DocsisStatus.htm", True),
}


def get(simulator, path, user=None, password=None):
    """(status, headers, body) of a GET, whatever the status."""
    request = urllib.request.Request("http://%s%s" % (simulator.host, path))
    if user is not None:
        token = base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        request.add_header("Authorization", "Basic " + token)
    try:
        with OPENER.open(request, timeout=10) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def page_file(family, path):
    with open(os.path.join(PAGES, family, path.lstrip("/")), "rb") as f:
        return f.read()


class FamilySimulatorTest(harness.ProbeTestCase):
    def test_each_family_serves_its_page_and_nothing_else(self):
        self.assertEqual(sorted(FAMILIES), sorted(set(os.listdir(PAGES)) - LOGIN_FOLDERS))
        for family, (path, login) in FAMILIES.items():
            with self.subTest(family=family):
                options = {"family": family}
                if login:
                    options["password"] = "s3cret pw"
                simulator = self.start_simulator(**options)
                credentials = ("admin", "s3cret pw") if login else (None, None)
                status, _, body = get(simulator, path, *credentials)
                self.assertEqual((status, body), (200, page_file(family, path)))
                # Not the built-in pages, nor another family's.
                for other in {UPSTREAM_PATH, DOWNSTREAM_PATH} | {p for p, _ in FAMILIES.values()} - {path}:
                    self.assertEqual(get(simulator, other, *credentials)[0], 404, other)

    def test_basic_authentication_refused_then_accepted(self):
        for family in ("tc4400", "cm600", "c3700"):
            path = FAMILIES[family][0]
            with self.subTest(family=family):
                simulator = self.start_simulator(family=family, user="root", password="s3cret")
                for user, password in ((None, None), ("root", "wrong"), ("admin", "s3cret")):
                    status, headers, body = get(simulator, path, user, password)
                    self.assertEqual(status, 401, (user, password))
                    self.assertRegex(headers.get("WWW-Authenticate", ""), r'^Basic realm="[^"]+"$')
                    self.assertNotEqual(body, page_file(family, path))
                status, _, body = get(simulator, path, "root", "s3cret")
                self.assertEqual((status, body), (200, page_file(family, path)))
                requests = [e for e in simulator.events() if e["event"] == "request"]
                self.assertEqual(len(requests), 4)

    def test_a_family_with_a_login_needs_a_password(self):
        with self.assertRaises(AssertionError):
            self.start_simulator(family="cm600")


if __name__ == "__main__":
    harness.main()
