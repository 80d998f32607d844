"""The simulator's modems behind a login (tools/modem_sim.py --family with
tools/sim_logins.py), driven by small clients written here on Python's own
http.client and ssl: each login in, the data page read, out again; each
failure answer; HTTPS with the simulator's own certificate, and the redirect
to it; the log that says which step each request was and whether it carried
the password."""

import base64
import hashlib
import hmac
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import sys
import tempfile
import time
import urllib.parse

import harness

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modem", "families", "pages")
sys.path.insert(0, TOOLS)
import sim_logins  # noqa: E402

USER = "admin"
PASSWORD = "s3cret Pass/+é"
WRONG = "s3cret Pass/+e"


def page_file(family, path):
    folder = "s33" if family == "s34" else family
    with open(os.path.join(PAGES, folder, path.lstrip("/")), "rb") as f:
        return f.read()


def escape(text):
    """JavaScript's escape(), written out again here rather than borrowed
    from the simulator, so that a fault there cannot hide itself."""
    out = ""
    for ch in text:
        if ch.isascii() and (ch.isalnum() or ch in "@*_+-./"):
            out += ch
        else:
            out += "%%%02X" % ord(ch) if ord(ch) < 256 else "%%u%04X" % ord(ch)
    return out


def b64(text):
    return base64.b64encode(text.encode()).decode()


def client_context(legacy=False):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if legacy:
        context.set_ciphers("ALL:@SECLEVEL=0")
    return context


class Client:
    """One client of the modem: requests over http.client, cookies kept by
    hand (empty ones and the valueless Secure one ignored), no redirect
    followed."""

    def __init__(self, port, scheme="http", source="127.0.0.1", context=None):
        self.port = port
        self.scheme = scheme
        self.source = source
        self.context = context or client_context()
        self.cookies = {}
        self.certificate = None  # the DER bytes of the last TLS peer

    def request(self, method, path, body=None, headers=None, cookies=True):
        """(status, lower-case headers, body)."""
        if self.scheme == "https":
            conn = http.client.HTTPSConnection(harness.LOOPBACK, self.port, context=self.context, timeout=10,
                                               source_address=(self.source, 0))
        else:
            conn = http.client.HTTPConnection(harness.LOOPBACK, self.port, timeout=10,
                                              source_address=(self.source, 0))
        headers = dict(headers or {})
        if cookies and self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % item for item in self.cookies.items())
        try:
            conn.connect()
            if self.scheme == "https":
                self.certificate = conn.sock.getpeercert(binary_form=True)
            conn.request(method, path, body=body, headers=headers)
            response = conn.getresponse()
            data = response.read()
            for cookie in response.msg.get_all("Set-Cookie") or []:
                name, equals, value = cookie.split(";", 1)[0].strip().partition("=")
                if equals and value:
                    self.cookies[name] = value
            return response.status, {k.lower(): v for k, v in response.getheaders()}, data
        finally:
            conn.close()

    def get(self, path, **options):
        return self.request("GET", path, **options)

    def post_form(self, path, fields, **options):
        body = urllib.parse.urlencode(fields)
        return self.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"}, **options)


# ---------------------------------------------------------------------------
# Each login as a client does it: log_in() gives the login's answer,
# data() the data page's body, log_out() ends the session.


class Mb7621Flow:
    data_path = "/MotoConnection.asp"
    login_file = "/login.asp"

    def __init__(self, client, password):
        self.client, self.password = client, password

    def log_in(self):
        return self.client.post_form("/goform/login", {"loginUsername": USER,
                                                       "loginPassword": b64(escape(self.password))})

    def data(self):
        return self.client.get(self.data_path)[2]

    def log_out(self):
        return self.client.get("/logout.asp")


class Sb8200TokenFlow:
    data_path = "/cmconnectionstatus.html"
    login_file = "/login.html"

    def __init__(self, client, password):
        self.client, self.password, self.token = client, password, ""

    def log_in(self):
        self.client.cookies.pop("sessionId", None)
        credentials = b64("%s:%s" % (USER, self.password))
        answer = self.client.get(self.data_path + "?login_" + credentials,
                                 headers={"Authorization": "Basic " + credentials,
                                          "X-Requested-With": "XMLHttpRequest"})
        if answer[0] == 200 and b"<" not in answer[2]:
            self.token = answer[2].decode()
        return answer

    def data(self):
        return self.client.get(self.data_path + "?ct_" + self.token)[2]

    def log_out(self):
        return None  # this build has none


class Sb6190NonceFlow:
    data_path = "/cgi-bin/status"
    login_file = "/login.html"
    nonce = "31415926"

    def __init__(self, client, password):
        self.client, self.password = client, password

    def log_in(self):
        return self.client.post_form("/cgi-bin/adv_pwd_cgi", {"username": USER, "password": self.password,
                                                              "ar_nonce": self.nonce})

    def data(self):
        return self.client.get(self.data_path)[2]

    def log_out(self):
        return self.client.request("POST", "/cgi-bin/logout", self.nonce)


class Cm3500bFlow:
    data_path = "/cgi-bin/status_cgi"
    login_file = "/login.html"

    def __init__(self, client, password):
        self.client, self.password = client, password

    def log_in(self):
        return self.client.post_form("/cgi-bin/login_cgi", {"username": USER, "password": self.password})

    def data(self):
        return self.client.get(self.data_path)[2]

    def log_out(self):
        return self.client.get("/cgi-bin/logout_cgi")


def un_auth(page):
    """The logout page's unAuth: '0' while logged in."""
    return re.search(r"unAuth\s*=\s*['\"]?([0-9]+)", page.decode("latin-1")).group(1)


def form_action(page, name):
    """The action of the form that posts to |name| on |page|."""
    text = page.decode("latin-1")
    start = text.index("/goform/" + name + "?id=")
    return text[start:text.index('"', start)]


class Cm2000Flow:
    data_path = "/DocsisStatus.htm"
    login_file = "/redirect.html"  # what a protected page is without a session

    def __init__(self, client, password):
        self.client, self.password = client, password

    def log_in(self):
        action = form_action(self.client.get("/Login.htm")[2], "Login")
        return self.client.post_form(action, {"loginName": USER, "loginPassword": self.password})

    def data(self):
        return self.client.get(self.data_path)[2]

    def log_out(self):
        page = self.client.get("/Logout.htm")[2]
        if b"unAuth" not in page:
            raise AssertionError("no unAuth on the logout page")
        return self.client.post_form(form_action(page, "logout"), {"nowTime": str(int(time.time() * 1000))})


class HnapFlow:
    login_file = None

    def __init__(self, client, password, digest, actions):
        self.client, self.password, self.digest, self.actions = client, password, digest, actions
        self.private_key = None

    def sign(self, key, message):
        return hmac.new(key.encode(), message.encode(), self.digest).hexdigest().upper()

    def call(self, action, arguments, key=None):
        soap_action = '"http://purenetworks.com/HNAP1/%s"' % action
        now = str(int(time.time() * 1000) % 2000000000000)
        headers = {"Content-Type": "application/json", "SOAPAction": soap_action,
                   "HNAP_AUTH": "%s %s" % (self.sign(key or self.private_key or "withoutloginkey",
                                                     now + soap_action), now)}
        return self.client.request("POST", "/HNAP1/", json.dumps({action: arguments}), headers)

    @staticmethod
    def login_arguments(kind, password=""):
        return {"Action": kind, "Username": USER, "LoginPassword": password, "Captcha": "",
                "PrivateLogin": "LoginPassword"}

    def log_in(self):
        status, _, body = self.call("Login", self.login_arguments("request"), "withoutloginkey")
        if status != 200:
            raise AssertionError("step 1 answered %d" % status)
        answer = json.loads(body)["LoginResponse"]
        challenge = answer["Challenge"]
        self.private_key = self.sign(answer["PublicKey"] + self.password, challenge)
        self.client.cookies["uid"] = urllib.parse.quote(answer["Cookie"], safe="")
        self.client.cookies["PrivateKey"] = self.private_key
        return self.call("Login", self.login_arguments("login", self.sign(self.private_key, challenge)))

    def result(self, answer):
        return json.loads(answer[2])["LoginResponse"]["LoginResult"]

    def data(self):
        return self.call("GetMultipleHNAPs", {action: "" for action in self.actions})[2]

    def log_out(self):
        return self.call("Logout", {"Action": "logout", "Username": "Admin", "LoginPassword": "", "Captcha": "",
                                    "PrivateLogin": "LoginPassword"})


MB86_ACTIONS = ("GetMotoStatusDownstreamChannelInfo", "GetMotoStatusUpstreamChannelInfo")
S33_ACTIONS = ("GetCustomerStatusDownstreamChannelInfo", "GetCustomerStatusUpstreamChannelInfo")

# family -> (its flow over a client and a password, speaks HTTPS, logs out)
FAMILIES = {
    "mb7621": (Mb7621Flow, False, True),
    "sb8200-token": (Sb8200TokenFlow, True, False),
    "sb6190-nonce": (Sb6190NonceFlow, False, True),
    "cm3500b": (Cm3500bFlow, True, True),
    "cm2000": (Cm2000Flow, False, True),
    "mb8611": (lambda client, password: HnapFlow(client, password, hashlib.md5, MB86_ACTIONS), True, True),
    "s33": (lambda client, password: HnapFlow(client, password, hashlib.sha256, S33_ACTIONS), True, True),
    "s34": (lambda client, password: HnapFlow(client, password, hashlib.sha256, S33_ACTIONS), True, True),
}
HNAP = ("mb8611", "s33", "s34")


def hnap_reply(family, actions):
    """The ...Response objects, by action, of the reply file that holds all
    of |actions|."""
    folder = os.path.join(PAGES, "s33" if family == "s34" else family, "hnap")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            reply = json.load(f)
        inner = reply.get("GetMultipleHNAPsResponse", reply)
        found = {key[: -len("Response")]: value for key, value in inner.items() if key.endswith("Response")}
        if set(actions) <= set(found):
            return found
    raise AssertionError("no reply file of %s holds %s" % (family, actions))


class LoginSimulatorTest(harness.ProbeTestCase):
    @classmethod
    def setUpClass(cls):
        # One certificate for every simulator that does not test a change,
        # so that the tests do not wait for key generation each time.
        cls.certificates = tempfile.mkdtemp(prefix="e2e-certificates.")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.certificates, ignore_errors=True)

    def login_simulator(self, family, https=None, **options):
        options.setdefault("password", PASSWORD)
        if https if https is not None else FAMILIES[family][1]:
            options.update(https=True, certificate_dir=os.path.join(self.certificates, "shared"))
        return self.start_simulator(family=family, max_seconds=60, **options)

    def flow(self, family, simulator, password=PASSWORD, **client_options):
        https = any(e["event"] == "listen" and e["scheme"] == "https" and e["port"] == simulator.port
                    for e in simulator.events())
        client = Client(simulator.port, "https" if https else "http", **client_options)
        return FAMILIES[family][0](client, password)

    def assertNotData(self, family, flow, body):
        if family in HNAP:
            self.assertNotIn(b"ChannelInfoResponse", body)
        else:
            self.assertEqual(body, page_file(family, flow.login_file))

    def assertData(self, family, flow, body):
        if family in HNAP:
            expected, got = hnap_reply(family, flow.actions), hnap_reply_from(body)
            self.assertEqual({a: expected[a] for a in flow.actions}, {a: got.get(a) for a in flow.actions})
        else:
            self.assertEqual(body, page_file(family, flow.data_path))

    def assertNoPasswordLogged(self, simulator):
        with open(simulator.log_path, encoding="utf-8") as f:
            text = f.read()
        for form in sim_logins.password_forms(USER, PASSWORD) | {PASSWORD}:
            self.assertNotIn(form, text)

    def test_each_login_in_data_out(self):
        for family, (_, https, logs_out) in FAMILIES.items():
            with self.subTest(family=family):
                simulator = self.login_simulator(family)
                flow = self.flow(family, simulator)
                if family not in HNAP:
                    # Not logged in yet: the data path gives the login page.
                    self.assertNotData(family, flow, flow.data())
                answer = flow.log_in()
                if family in HNAP:
                    self.assertEqual(flow.result(answer), "OK")
                self.assertData(family, flow, flow.data())
                if logs_out:
                    flow.log_out()
                    self.assertNotData(family, flow, flow.data())

                requests = simulator.requests()
                steps = [r["step"] for r in requests if r["step"] not in ("page", "challenge")]
                expected = ["login", "data"] + (["logout", "not-logged-in"] if logs_out else [])
                if family not in HNAP:
                    expected.insert(0, "not-logged-in")
                self.assertEqual(steps, expected)
                self.assertEqual({r["scheme"] for r in requests}, {"https" if https else "http"})
                # The password (or, for HNAP, a key made from it) only where
                # the login needs it.
                for request in requests:
                    carries = request["step"] == "login" or (family in HNAP and request["step"] != "challenge")
                    self.assertEqual(request["password_seen"], carries, request)
                    self.assertNotIn("password_over_plain_http", request)
                self.assertNoPasswordLogged(simulator)

    def test_refused_and_wrong_passwords(self):
        for family in FAMILIES:
            for answer, password in (("refused", PASSWORD), ("ok", WRONG)):
                with self.subTest(family=family, answer=answer, password=password):
                    simulator = self.login_simulator(family, login_answer=answer)
                    flow = self.flow(family, simulator, password)
                    reply = flow.log_in()
                    if family in HNAP:
                        self.assertEqual(flow.result(reply), "FAILED")
                    elif family == "sb6190-nonce":
                        self.assertTrue(reply[2].startswith(b"Error:"), reply)
                    elif family == "cm2000":
                        self.assertEqual((reply[0], reply[1]["location"]), (302, "/ErrorMsg.htm"))
                    elif family == "mb7621":
                        # Refused like a success: only the data page tells.
                        self.assertEqual((reply[0], reply[2]), (302, b""))
                    else:
                        self.assertEqual(reply[2], page_file(family, "/login.html"))
                    self.assertNotData(family, flow, flow.data())
                    steps = [r["step"] for r in simulator.requests()]
                    self.assertIn("refused", steps)
                    self.assertNotIn("login", steps)
                    self.assertNotIn("data", steps)

    def test_hnap_lockouts_and_a_password_to_change(self):
        for family in ("mb8611", "s33"):
            for answer, result in (("lockup", "LOCKUP"), ("reboot", "REBOOT"), ("ok-changed", "OK_CHANGED")):
                with self.subTest(family=family, answer=answer):
                    simulator = self.login_simulator(family, login_answer=answer)
                    flow = self.flow(family, simulator)
                    self.assertEqual(flow.result(flow.log_in()), result)
                    body = flow.data()
                    if answer == "ok-changed":
                        self.assertData(family, flow, body)
                    else:
                        self.assertNotData(family, flow, body)
                        # Locked whatever the password.
                        wrong = self.flow(family, simulator, WRONG)
                        self.assertEqual(wrong.result(wrong.log_in()), result)
                    steps = [r["step"] for r in simulator.requests()]
                    self.assertEqual(steps.count("locked"), 0 if answer == "ok-changed" else 2)

    def test_hnap_checks_every_signature_and_cookie(self):
        simulator = self.login_simulator("mb8611")
        # Signed with the wrong HMAC: refused from step 1 on.
        flow = HnapFlow(Client(simulator.port, "https"), PASSWORD, hashlib.sha256, MB86_ACTIONS)
        self.assertEqual(flow.call("Login", flow.login_arguments("request"))[0], 401)
        flow = self.flow("mb8611", simulator)
        self.assertEqual(flow.result(flow.log_in()), "OK")
        good_key = flow.private_key
        # A data call without the PrivateKey cookie: HTTP 500; signed with
        # another key: refused; the same call signed right: the data.
        del flow.client.cookies["PrivateKey"]
        self.assertEqual(flow.call("GetMultipleHNAPs", {a: "" for a in MB86_ACTIONS})[0], 500)
        flow.client.cookies["PrivateKey"] = good_key
        self.assertEqual(flow.call("GetMultipleHNAPs", {a: "" for a in MB86_ACTIONS}, "0" * 32)[0], 401)
        self.assertData("mb8611", flow, flow.data())
        # The MB86xx answers nothing before login.
        other = self.flow("mb8611", simulator)
        self.assertEqual(other.call("GetMultipleHNAPs", {"GetArrisDeviceStatus": ""}, "withoutloginkey")[0], 404)

    def test_s33_status_before_login_and_its_quirks(self):
        for family, model in (("s33", "S33"), ("s34", "S34")):
            with self.subTest(family=family):
                simulator = self.login_simulator(family)
                flow = self.flow(family, simulator)
                status, headers, body = flow.call("GetMultipleHNAPs", {"GetArrisDeviceStatus": ""},
                                                  "withoutloginkey")
                self.assertEqual((status, headers["content-type"], headers["set-cookie"]),
                                 (200, "text/html", "Secure; HttpOnly"))
                device = hnap_reply_from(body)["GetArrisDeviceStatus"]
                expected = hnap_reply(family, ["GetArrisDeviceStatus"])["GetArrisDeviceStatus"]
                # One folder of pages for both: the model is the family's.
                self.assertTrue(device.pop("StatusSoftwareModelName").startswith(model))
                expected.pop("StatusSoftwareModelName")
                self.assertEqual(device, expected)
                self.assertTrue(device["FirmwareVersion"].startswith("AT01."))
                self.assertEqual([r["step"] for r in simulator.requests()], ["status"])
                # Signed with the wrong HMAC, even this is refused.
                md5 = HnapFlow(flow.client, PASSWORD, hashlib.md5, S33_ACTIONS)
                self.assertEqual(md5.call("GetMultipleHNAPs", {"GetArrisDeviceStatus": ""})[0], 404)

        simulator = self.login_simulator("s33", timing_line=True)
        raw = raw_exchange(simulator.port, b"GET /Login.html HTTP/1.1\r\nHost: modem\r\n\r\n")
        lines = raw.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
        self.assertEqual(lines[0], b"HTTP/1.1 200 OK")
        self.assertNotIn(b":", lines[1])
        self.assertTrue(raw.endswith(page_file("s33", "/Login.html")))

    def test_hnap_hmac_as_the_worked_example(self):
        # Invented inputs, and their outputs computed once by hand.
        public_key, challenge, password = "Xy7+Bogus/PubKey2AbC", "Qm9ndXNDaGFsbGVuZ2Ux", "s3cret-Pass"
        cases = {
            hashlib.md5: ("4CDE0D3D74C4EEA058F560BB7BF1B091", "555581F47D9EFE5C42EBF14FA5827B08",
                          "AB617DE7414DC376F92460D08819E8D2", "BC68640FEACCBB0726C64AD379AD5FE3",
                          "A9BF3AA15ECF20F352E2AFFF7F1A9CA6"),
            hashlib.sha256: ("F6ECD2935DB90941A9ECA6E67396578F305053D22688F9A2B7314A2A0B5B8AEC",
                             "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069",
                             "2F83ABD3ED43C8D392C61F95C90053AAA86A7A1AE22B9C5768D944919F1C9F8F",
                             "F2CEB31682353129AF6322B5FAC61B225C1946B64639445A4436D452B45DE3EB",
                             "5D8E39AD0F46C9DA954D18F61EDD7DB7BF24FBA419D657B329E6C3D780F2C950"),
        }
        login = '"http://purenetworks.com/HNAP1/Login"'
        data = '"http://purenetworks.com/HNAP1/GetMultipleHNAPs"'
        for digest, (step1, private_key, login_password, step2, data_call) in cases.items():
            with self.subTest(digest=digest.__name__):
                hnap = sim_logins.Hnap({"/js/initialJS.js": b"hmac_sha256" if digest is hashlib.sha256 else b""},
                                       USER, password, "ok")
                self.assertEqual(hnap.digest, digest)
                self.assertEqual(hnap.sign("withoutloginkey", "1700000000123", login), step1)
                self.assertEqual(sim_logins.hnap_hmac(digest, public_key + password, challenge), private_key)
                self.assertEqual(sim_logins.hnap_hmac(digest, private_key, challenge), login_password)
                self.assertEqual(hnap.sign(private_key, "1700000000456", login), step2)
                self.assertEqual(hnap.sign(private_key, "1700000001789", data), data_call)

    def test_mb7621_one_session_for_the_whole_modem(self):
        # Chosen: another client logs in right after ours.
        simulator = self.login_simulator("mb7621", login_answer="session-taken")
        flow = self.flow("mb7621", simulator)
        self.assertEqual(flow.log_in()[0], 302)
        self.assertNotData("mb7621", flow, flow.data())
        self.assertEqual([r["step"] for r in simulator.requests()], ["login", "not-logged-in"])

        # As it happens: a login from another address ends ours; a logout
        # from anywhere ends the one session.
        simulator = self.login_simulator("mb7621")
        ours, theirs = self.flow("mb7621", simulator), self.flow("mb7621", simulator, source="127.0.0.2")
        ours.log_in()
        self.assertData("mb7621", ours, ours.data())
        self.assertNotData("mb7621", theirs, theirs.data())
        theirs.log_in()
        self.assertNotData("mb7621", ours, ours.data())
        self.assertData("mb7621", theirs, theirs.data())
        ours.log_out()
        self.assertNotData("mb7621", theirs, theirs.data())
        # The decoy field is not among what a right login posts.
        login = next(r for r in simulator.requests() if r["step"] == "login")
        self.assertEqual(login["form_fields"], ["loginUsername", "loginPassword"])

    def test_sb8200_token_answers(self):
        # Another session holds the modem: the login gets the login page.
        simulator = self.login_simulator("sb8200-token", login_answer="session-taken")
        flow = self.flow("sb8200-token", simulator)
        self.assertEqual(flow.log_in()[2], page_file("sb8200-token", "/login.html"))

        # The token expired: the data request answers the login page.
        simulator = self.login_simulator("sb8200-token", login_answer="expired-token")
        flow = self.flow("sb8200-token", simulator)
        status, headers, token = flow.log_in()
        self.assertEqual(status, 200)
        self.assertRegex(token.decode(), r"^[A-Za-z0-9]{20,40}$")
        self.assertNotIn("content-length", headers)
        self.assertNotData("sb8200-token", flow, flow.data())
        self.assertEqual([r["step"] for r in simulator.requests()], ["login", "not-logged-in"])

        simulator = self.login_simulator("sb8200-token")
        flow = self.flow("sb8200-token", simulator)
        # The landing page sets an empty sessionId, which a client ignores.
        self.assertEqual(flow.client.get("/")[1]["set-cookie"], "sessionId=")
        flow.log_in()
        # The token without the cookie, or the cookie without the token, is
        # not a session.
        self.assertNotData("sb8200-token", flow, flow.client.get(flow.data_path + "?ct_" + flow.token,
                                                                 cookies=False)[2])
        self.assertNotData("sb8200-token", flow, flow.client.get(flow.data_path)[2])
        self.assertData("sb8200-token", flow, flow.data())
        # An old sessionId sent with a new login: 401.
        credentials = b64("%s:%s" % (USER, PASSWORD))
        status, _, _ = flow.client.get(flow.data_path + "?login_" + credentials,
                                       headers={"Authorization": "Basic " + credentials})
        self.assertEqual(status, 401)

    def test_sb6190_packed_login_and_logout_by_nonce(self):
        simulator = self.login_simulator("sb6190-nonce")
        flow = self.flow("sb6190-nonce", simulator)
        packed = b64(urllib.parse.quote("username=%s:password=%s" % (USER, PASSWORD)))
        status, headers, body = flow.client.post_form("/cgi-bin/adv_pwd_cgi", {"arguments": packed,
                                                                               "ar_nonce": flow.nonce})
        self.assertEqual((status, body), (200, b"Url:/cgi-bin/status"))
        self.assertRegex(headers["set-cookie"], r"^credential=[0-9a-f]+;$")
        self.assertData("sb6190-nonce", flow, flow.data())
        # Another nonce ends nothing; the login's ends the session.
        flow.client.request("POST", "/cgi-bin/logout", "27182818")
        self.assertData("sb6190-nonce", flow, flow.data())
        flow.log_out()
        self.assertNotData("sb6190-nonce", flow, flow.data())
        steps = [r["step"] for r in simulator.requests()]
        self.assertEqual(steps, ["login", "data", "logout-no-session", "data", "logout", "not-logged-in"])

    def test_cm2000_form_number_changes_and_logout_only_while_logged_in(self):
        simulator = self.login_simulator("cm2000")
        flow = self.flow("cm2000", simulator)
        self.assertEqual(flow.client.get("/")[2], page_file("cm2000", "/redirect.html"))
        first = form_action(flow.client.get("/Login.htm")[2], "Login")
        second = form_action(flow.client.get("/Login.htm")[2], "Login")
        self.assertNotEqual(first, second)
        # The number of a form loaded before the last is refused.
        status, headers, _ = flow.client.post_form(first, {"loginName": USER, "loginPassword": PASSWORD})
        self.assertEqual((status, headers["location"]), (302, "/ErrorMsg.htm"))
        self.assertEqual(un_auth(flow.client.get("/Logout.htm")[2]), "1")
        status, headers, _ = flow.log_in()
        self.assertEqual((status, headers["location"]), (302, "/DocsisStatus.htm"))
        self.assertEqual(un_auth(flow.client.get("/Logout.htm")[2]), "0")
        flow.log_out()
        self.assertNotData("cm2000", flow, flow.data())
        self.assertEqual(un_auth(flow.client.get("/Logout.htm")[2]), "1")

    def test_password_over_plain_http_to_an_https_family_is_marked(self):
        for family in ("sb8200-token", "cm3500b", "s33"):
            with self.subTest(family=family):
                simulator = self.login_simulator(family, https=False)
                flow = self.flow(family, simulator)
                flow.log_in()
                flow.data()
                marked = [r for r in simulator.requests() if r.get("password_over_plain_http")]
                self.assertEqual([r["scheme"] for r in marked], ["http"] * len(marked))
                self.assertIn("login", [r["step"] for r in marked])
                self.assertNoPasswordLogged(simulator)

    def test_certificate_fingerprint_as_the_client_sees_it(self):
        directory = tempfile.mkdtemp(prefix="e2e-certificate.")
        self.addCleanup(shutil.rmtree, directory, True)
        fingerprint_file = os.path.join(directory, "fingerprint")
        seen = []
        for certificates in ("a", "a", "b"):
            simulator = self.start_simulator(https=True, certificate_dir=os.path.join(directory, certificates),
                                             fingerprint_file=fingerprint_file)
            client = Client(simulator.port, "https")
            self.assertEqual(client.get(harness.UPSTREAM_PATH)[0], 200)
            fingerprint = hashlib.sha256(client.certificate).hexdigest()
            self.assertRegex(fingerprint, "^[0-9a-f]{64}$")
            with open(fingerprint_file, encoding="ascii") as f:
                self.assertEqual(f.read(), fingerprint + "\n")
            self.assertEqual(simulator.certificate_sha256, fingerprint)
            self.assertEqual(simulator.tls_port, simulator.port)
            self.assertEqual(simulator.process.stdout.readline().decode().split(),
                             ["https-port", str(simulator.port)])
            self.assertEqual(simulator.process.stdout.readline().decode().split(),
                             ["certificate-sha256", fingerprint])
            self.assertEqual(simulator.requests()[0]["scheme"], "https")
            seen.append(fingerprint)
        # Kept across runs in one folder; another folder, another certificate.
        self.assertEqual(seen[0], seen[1])
        self.assertNotEqual(seen[1], seen[2])

    def test_modem_tls(self):
        # TLS 1.2 at most, as the modems speak it.
        simulator = self.start_simulator(https=True, certificate_dir=os.path.join(self.certificates, "shared"))
        with ssl_connection(simulator.port, client_context()) as tls:
            self.assertEqual(tls.version(), "TLSv1.2")
        newer = client_context()
        newer.minimum_version = ssl.TLSVersion.TLSv1_3
        with self.assertRaises(ssl.SSLError):
            ssl_connection(simulator.port, newer).close()
        # The oldest firmware: RSA key exchange only.
        simulator = self.start_simulator(https=True, tls_legacy=True,
                                         certificate_dir=os.path.join(self.certificates, "shared"))
        with ssl_connection(simulator.port, client_context(legacy=True)) as tls:
            self.assertEqual(tls.cipher()[0], "AES128-SHA")
        forward_secret = client_context()
        forward_secret.set_ciphers("ECDHE+AESGCM")
        with self.assertRaises(ssl.SSLError):
            ssl_connection(simulator.port, forward_secret).close()
        # The simulator logs the failed handshake once it is over.
        deadline = time.monotonic() + 5
        while "tls-failed" not in [e["event"] for e in simulator.events()] and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIn("tls-failed", [e["event"] for e in simulator.events()])

    def test_https_redirect(self):
        simulator = self.start_simulator(https_redirect=True,
                                         certificate_dir=os.path.join(self.certificates, "shared"))
        # One port speaks both, as a modem moves port 80 to 443 on its own
        # host: plain HTTP is sent to HTTPS on the same port.
        self.assertEqual(simulator.tls_port, simulator.port)
        plain = Client(simulator.port)
        target = harness.DOWNSTREAM_PATH + "?x=1"
        status, headers, _ = plain.get(target)
        self.assertEqual((status, headers["location"]),
                         (301, "https://127.0.0.1:%d%s" % (simulator.port, target)))
        status, _, body = Client(simulator.port, "https").get(harness.DOWNSTREAM_PATH)
        self.assertEqual(status, 200)
        self.assertIn(b"Downstream", body)
        self.assertEqual([(r["scheme"], r.get("step")) for r in simulator.requests()],
                         [("http", "redirect"), ("https", None)])

        # The S33 goes to its login page over plain HTTP first.
        simulator = self.login_simulator("s33", https=False, https_redirect=True,
                                         certificate_dir=os.path.join(self.certificates, "shared"))
        plain = Client(simulator.port)
        status, headers, _ = plain.get("/")
        self.assertEqual((status, headers["location"]), (302, "http://127.0.0.1:%d/Login.html" % simulator.port))
        status, headers, _ = plain.get("/Login.html")
        self.assertEqual((status, headers["location"]),
                         (301, "https://127.0.0.1:%d/Login.html" % simulator.tls_port))
        # A client that logs in over the redirect's plain port is caught.
        flow = HnapFlow(plain, PASSWORD, hashlib.sha256, S33_ACTIONS)
        flow.call("Login", flow.login_arguments("login", "0" * 64))
        self.assertTrue(simulator.requests()[-1]["password_over_plain_http"])


def hnap_reply_from(body):
    reply = json.loads(body)
    inner = reply.get("GetMultipleHNAPsResponse", reply)
    return {key[: -len("Response")]: value for key, value in inner.items() if key.endswith("Response")}


def ssl_connection(port, context):
    raw = socket.create_connection((harness.LOOPBACK, port), timeout=10)
    try:
        return context.wrap_socket(raw)
    except BaseException:
        raw.close()
        raise


def raw_exchange(port, request):
    with ssl_connection(port, client_context()) as tls:
        tls.sendall(request)
        data = b""
        while True:
            try:
                chunk = tls.recv(65536)
            except ssl.SSLError:
                break
            if not chunk:
                break
            data += chunk
        return data


if __name__ == "__main__":
    harness.main()
