"""The modems whose status pages sit behind a login, for tools/modem_sim.py
--family: each login as the modem does it, from the same page files as the
other families (tests/modem/families/pages/<family>/).

Each family answers one request at a time with a Reply that says which step
of the login the request was (see STEPS), so that a test can follow a
client's login from the simulator's log. The chosen --login-answer bends
an otherwise good login into one of the failures modems give:

  ok             the login works when user and password are right
  refused        a wrong password's answer, even to the right one
  lockup         HNAP: LoginResult LOCKUP (too many attempts, for minutes)
  reboot         HNAP: LoginResult REBOOT (locked until the modem restarts)
  ok-changed     HNAP: LoginResult OK_CHANGED (logged in, wants a new password)
  session-taken  MB7621: another client logs in right after ours, so our
                 data page is the login page; SB8200: the login is answered
                 with the login page
  expired-token  SB8200: the token's data request answers the login page

A wrong password from the client is refused the way the modem refuses it.
"""

import base64
import hashlib
import hmac
import http
import json
import random
import re
import secrets
import string
import threading
import urllib.parse

# What the log calls each request.
STEPS = (
    "page",  # a page served to anyone: a login page, a script, a landing page
    "challenge",  # HNAP login step 1
    "status",  # HNAP status asked before login (S33, S34)
    "login",  # a login the modem accepted
    "refused",  # a login the modem refused
    "locked",  # a login answered with a lockout
    "data",  # a protected page served within a session
    "not-logged-in",  # a protected page asked without a session: the login page or an error
    "logout",  # a logout that ended a session
    "logout-no-session",  # a logout with no session of the client's to end
    "bad-request",  # a request the modem's own pages never make (HNAP: bad signature or action)
    "none",  # nothing at that path
)

ANSWERS = ("ok", "refused", "lockup", "reboot", "ok-changed", "session-taken", "expired-token")

# The one session of an MB7621 taken by someone else.
ANOTHER_CLIENT = "another client"


def js_escape(text):
    """JavaScript's escape(): letters, digits and @*_+-./ stay; other
    characters become %XX, or %uXXXX per UTF-16 unit above 255."""
    out = []
    units = text.encode("utf-16-be")
    for i in range(0, len(units), 2):
        unit = units[i] << 8 | units[i + 1]
        ch = chr(unit) if unit < 0xD800 or unit > 0xDFFF else None
        if ch is not None and ch.isascii() and (ch.isalnum() or ch in "@*_+-./"):
            out.append(ch)
        elif unit < 256:
            out.append("%%%02X" % unit)
        else:
            out.append("%%u%04X" % unit)
    return "".join(out)


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def b64_text(text):
    """The text inside base64 |text|, or None."""
    try:
        return base64.b64decode(text.encode("ascii"), validate=True).decode("utf-8")
    except (ValueError, UnicodeError):
        return None


def hnap_hmac(digest, key, message):
    """Upper-case hex HMAC, as HNAP signs and derives its keys."""
    return hmac.new(key.encode("utf-8"), message.encode("utf-8"), digest).hexdigest().upper()


def password_forms(user, password):
    """Every way a client may carry the password: as typed, URL- or
    escape()-encoded, in base64 alone or with the user."""
    forms = {password, urllib.parse.quote(password, safe=""), urllib.parse.quote_plus(password),
             urllib.parse.quote(password), js_escape(password)}
    packed = urllib.parse.quote("username=%s:password=%s" % (user, password))
    for encoded in (b64(password), b64(js_escape(password)), b64("%s:%s" % (user, password)), b64(packed)):
        forms |= {encoded, urllib.parse.quote(encoded, safe=""), urllib.parse.quote_plus(encoded)}
    return {form for form in forms if form}


def carries_password(forms, request):
    """|request| carries one of the password's |forms| anywhere."""
    texts = [request.target, urllib.parse.unquote(request.target), *request.headers.values(),
             request.body.decode("utf-8", "replace"), request.body.decode("latin-1")]
    return any(form in text for text in texts for form in forms)


def random_text(length, alphabet=string.ascii_letters + string.digits):
    return "".join(secrets.choice(alphabet) for _ in range(length))


# ---------------------------------------------------------------------------
# Requests and replies


class Request:
    def __init__(self, scheme, method, target, headers, body, peer):
        self.scheme = scheme
        self.method = method
        self.target = target
        self.path, _, self.query = target.partition("?")
        self.headers = headers  # lower-case names
        self.body = body
        self.peer = peer  # the client's address

    def cookies(self):
        """name -> value (URI-decoded) of the Cookie header."""
        cookies = {}
        for part in self.headers.get("cookie", "").split(";"):
            name, equals, value = part.strip().partition("=")
            if equals:
                cookies[name] = urllib.parse.unquote(value)
        return cookies

    def form(self):
        """The first value of each field of a form body."""
        fields = urllib.parse.parse_qs(self.body.decode("utf-8", "replace"), keep_blank_values=True)
        return {name: values[0] for name, values in fields.items()}

    def form_fields(self):
        """The field names of a form body, in order (never their values)."""
        if "=" not in self.body.decode("latin-1"):
            return []
        return [name for name, _ in urllib.parse.parse_qsl(self.body.decode("utf-8", "replace"),
                                                          keep_blank_values=True)]


class Reply:
    """One answer. |sized| False leaves Content-Length out, the body ending
    with the connection; |preamble| is a line between the status line and
    the headers that is no header."""

    def __init__(self, status, body=b"", step="page", headers=(), sized=True, preamble=None):
        self.status = status
        self.body = body
        self.step = step
        self.headers = list(headers)
        self.sized = sized
        self.preamble = preamble
        self.action = None  # the HNAP action, for the log

    def to_bytes(self):
        lines = ["HTTP/1.1 %d %s" % (self.status, http.HTTPStatus(self.status).phrase)]
        if self.preamble is not None:
            lines.append(self.preamble)
        lines += ["Content-Type: text/html", "Connection: close", *self.headers]
        if self.sized:
            lines.append("Content-Length: %d" % len(self.body))
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + self.body


def not_found():
    return Reply(404, b"<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n", "none")


# ---------------------------------------------------------------------------
# The families


class Login:
    """What every login family shares: the pages, the credentials, the
    chosen answer, one lock around the modem's state."""

    # The modem speaks HTTPS: a password over plain HTTP is a fault.
    https = False
    # The --login-answer values this family knows.
    answers = ("ok", "refused")
    # The file of the login page.
    login_file = "/login.html"

    def __init__(self, pages, user, password, answer):
        self.pages = pages
        self.user = user
        self.password = password
        self.answer = answer
        self.lock = threading.Lock()
        self.forms = password_forms(user, password)

    def reply(self, request):
        with self.lock:
            return self.serve(request)

    def serve(self, request):
        raise NotImplementedError

    def accepts(self, right):
        """A login with |right| credentials goes through."""
        return right and self.answer != "refused"

    def carries_password(self, request):
        """The request carries the password, in any encoding."""
        return carries_password(self.forms, request)

    def page(self, path, step="page", status=200, headers=()):
        return Reply(status, self.pages[path], step, headers)

    def login_page(self, step="page", **options):
        return self.page(self.login_file, step, **options)

    def protected(self, path):
        """A page of the family's files that needs the session."""
        return path in self.pages and path != self.login_file


class Mb7621(Login):
    """Form login with a base64 password; one session for the whole modem,
    held by the client's address; plain HTTP."""

    answers = ("ok", "refused", "session-taken")
    login_file = "/login.asp"

    def __init__(self, *args):
        super().__init__(*args)
        self.holder = None  # the address the one session belongs to

    def serve(self, request):
        path = request.path
        if request.method == "POST" and path == "/goform/login":
            form = request.form()
            right = (form.get("loginUsername") == self.user
                     and b64_text(form.get("loginPassword", "")) == js_escape(self.password))
            step = "refused"
            if self.accepts(right):
                step = "login"
                self.holder = ANOTHER_CLIENT if self.answer == "session-taken" else request.peer
            # Good or not, the same empty 302 (units differ in where to).
            return Reply(302, b"", step, ["Location: /login.asp"])
        if request.method != "GET":
            return not_found()
        if path in ("/", "/index.html", self.login_file):
            return self.login_page()
        if path == "/logout.asp":
            # Needs no session, and ends whoever's there is.
            ended, self.holder = self.holder is not None, None
            return self.page(path, "logout" if ended else "logout-no-session")
        if self.protected(path):
            if self.holder == request.peer:
                return self.page(path, "data")
            return self.login_page("not-logged-in")
        return not_found()


class Sb8200Token(Login):
    """HTTPS firmware's URL-token login: the base64 credentials in the URL
    and a Basic header give a token; the data page comes with ?ct_<token>
    and the sessionId cookie. One session at a time, no logout."""

    https = True
    answers = ("ok", "refused", "session-taken", "expired-token")

    def __init__(self, *args):
        super().__init__(*args)
        self.session = None  # (token, session id)

    def serve(self, request):
        path = request.path
        if request.method != "GET":
            return not_found()
        # Replies come without Content-Length, closed at the end of the body.
        if path in ("/", "/index.html", self.login_file):
            reply = self.login_page(headers=["Set-Cookie: sessionId="])
        elif not self.protected(path):
            return not_found()
        elif request.query.startswith("login_"):
            reply = self.log_in(request)
        elif request.query.startswith("ct_") and self.in_session(request):
            reply = self.page(path, "data")
        else:
            reply = self.login_page("not-logged-in")
        reply.sized = False
        return reply

    def log_in(self, request):
        if request.cookies().get("sessionId"):
            # An old session cookie sent with the login.
            return Reply(401, b"", "refused")
        credentials = b64("%s:%s" % (self.user, self.password))
        right = (request.query == "login_" + credentials
                 and request.headers.get("authorization") == "Basic " + credentials)
        if not self.accepts(right) or self.answer == "session-taken":
            return self.login_page("refused")
        token, session = random_text(31), random_text(32)
        self.session = (token, session)
        return Reply(200, token.encode("ascii"), "login", ["Set-Cookie: sessionId=%s; Path=/" % session])

    def in_session(self, request):
        return (self.session is not None and self.answer != "expired-token"
                and (request.query[len("ct_"):], request.cookies().get("sessionId")) == self.session)


class Sb6190Nonce(Login):
    """Firmware 9.1.103's form login: user, password and a client nonce
    posted to adv_pwd_cgi; a credential cookie; the nonce posted back to log
    out. Takes the packed variant (base64 'arguments') too."""

    login_path = "/cgi-bin/adv_pwd_cgi"

    def __init__(self, *args):
        super().__init__(*args)
        self.sessions = {}  # credential cookie -> the login's nonce

    def serve(self, request):
        path = request.path
        if request.method == "POST" and path == self.login_path:
            return self.log_in(request.form())
        if request.method == "POST" and path == "/cgi-bin/logout":
            nonce = request.body.decode("latin-1").strip()
            for token, own in list(self.sessions.items()):
                if own == nonce:
                    del self.sessions[token]
                    return Reply(200, b"", "logout")
            return Reply(200, b"", "logout-no-session")
        if request.method != "GET":
            return not_found()
        if path in ("/", "/index.html", self.login_file, self.login_path):
            return self.login_page()
        if self.protected(path):
            if request.cookies().get("credential") in self.sessions:
                return self.page(path, "data")
            return self.login_page("not-logged-in")
        return not_found()

    def log_in(self, form):
        user, password = form.get("username"), form.get("password")
        if "arguments" in form:
            packed = urllib.parse.unquote(b64_text(form["arguments"]) or "")
            match = re.fullmatch(r"username=(.*?):password=(.*)", packed, re.S)
            if match:
                user, password = match.groups()
        nonce = form.get("ar_nonce", "")
        right = user == self.user and password == self.password and re.fullmatch(r"[0-9]{8}", nonce)
        if not self.accepts(bool(right)):
            return Reply(200, b"Error: Invalid username and/or password.", "refused")
        token = secrets.token_hex(16)
        self.sessions[token] = nonce
        return Reply(200, b"Url:/cgi-bin/status", "login", ["Set-Cookie: credential=%s;" % token])


class Cm3500b(Login):
    """HTTPS form login: user and password posted to login_cgi, a credential
    cookie, logout_cgi to end it."""

    https = True

    def __init__(self, *args):
        super().__init__(*args)
        self.sessions = set()  # credential cookies

    def serve(self, request):
        path = request.path
        if request.method == "POST" and path == "/cgi-bin/login_cgi":
            form = request.form()
            if not self.accepts(form.get("username") == self.user and form.get("password") == self.password):
                return self.login_page("refused")
            token = secrets.token_hex(16)
            self.sessions.add(token)
            # Answered in place, no redirect.
            return self.page("/cgi-bin/status_cgi", "login",
                             headers=["Set-Cookie: credential=%s; path=/" % token])
        if request.method != "GET":
            return not_found()
        token = request.cookies().get("credential")
        if path == "/cgi-bin/logout_cgi":
            ended = token in self.sessions
            self.sessions.discard(token)
            return self.login_page("logout" if ended else "logout-no-session")
        if path in ("/", "/index.html", self.login_file, "/cgi-bin/login_cgi"):
            return self.login_page()
        if self.protected(path):
            return self.page(path, "data") if token in self.sessions else self.login_page("not-logged-in")
        return not_found()


class Cm2000(Login):
    """Form login whose action carries a number that changes with every
    load of the form; the session held by the client's address; a logout
    form that posts only while logged in."""

    login_file = "/Login.htm"
    # The pages anyone gets.
    open_files = ("/Login.htm", "/Logout.htm", "/redirect.html")

    def __init__(self, *args):
        super().__init__(*args)
        self.holder = None  # the address the session belongs to
        self.form_id = None  # the number of the form last served

    def with_new_id(self, path, logged_in):
        self.form_id = str(random.randrange(10**8, 10**10))
        text = self.pages[path].decode("latin-1")
        text = re.sub(r"\bid=[0-9]+", "id=" + self.form_id, text)
        text = re.sub(r"(unAuth\s*=\s*['\"]?)[0-9]+", r"\g<1>" + ("0" if logged_in else "1"), text)
        return text.encode("latin-1")

    def serve(self, request):
        path = request.path
        logged_in = self.holder is not None and self.holder == request.peer
        form_id = urllib.parse.parse_qs(request.query).get("id", [None])[0]
        if request.method == "POST" and path == "/goform/Login":
            form = request.form()
            right = (form_id == self.form_id and form.get("loginName") == self.user
                     and form.get("loginPassword") == self.password)
            self.form_id = None
            if not self.accepts(right):
                return Reply(302, b"", "refused", ["Location: /ErrorMsg.htm"])
            self.holder = request.peer
            return Reply(302, b"", "login", ["Location: /DocsisStatus.htm"])
        if request.method == "POST" and path == "/goform/logout":
            ended = logged_in and form_id == self.form_id and "nowTime" in request.form()
            self.form_id = None
            if ended:
                self.holder = None
            return self.page("/redirect.html", "logout" if ended else "logout-no-session")
        if request.method != "GET":
            return not_found()
        if path in ("/Login.htm", "/Logout.htm"):
            return Reply(200, self.with_new_id(path, logged_in), "page")
        if path == "/ErrorMsg.htm":
            return Reply(200, b"<html><head><title>Error</title></head><body>Login failed.</body></html>\n",
                         "page")
        if path == "/":
            return self.page("/redirect.html")
        if path.endswith(".htm") and path not in self.pages and not logged_in:
            # The modem's other pages, not among the files, want a session too.
            return self.page("/redirect.html", "not-logged-in")
        if path in self.pages and path not in self.open_files:
            return self.page(path, "data") if logged_in else self.page("/redirect.html", "not-logged-in")
        return not_found()


HNAP_ACTION = re.compile(r'"http://purenetworks\.com/HNAP1/([A-Za-z0-9]+)"')
PRE_LOGIN_KEY = "withoutloginkey"
# Challenge and public key hold + and /, the cookie a /, as the modems' do.
HNAP_ALPHABET = string.ascii_letters + string.digits + "+/"


def hnap_json(value):
    # Modems escape every / in their JSON.
    return json.dumps(value).replace("/", "\\/").encode("ascii")


def hnap_responses(value):
    """action -> its ...Response object, at the top level or inside
    GetMultipleHNAPsResponse."""
    found = {}
    if isinstance(value, dict):
        for name, inner in value.items():
            if name.endswith("Response") and isinstance(inner, dict):
                found[name[: -len("Response")]] = inner
        found.update(hnap_responses(value.get("GetMultipleHNAPsResponse")))
    found.pop("GetMultipleHNAPs", None)
    return found


class Hnap(Login):
    """HNAP: signed JSON calls to /HNAP1/ over HTTPS. Step 1 gives a
    challenge, a public key and a cookie; step 2 proves the password with
    an HMAC of them; every call is signed in HNAP_AUTH, checked here exactly.
    The HMAC is MD5 or SHA-256 as the modem's login script says."""

    https = True
    answers = ("ok", "refused", "lockup", "reboot", "ok-changed")
    login_file = "/Login.html"
    results = {"lockup": "LOCKUP", "reboot": "REBOOT", "ok-changed": "OK_CHANGED"}

    def __init__(self, pages, user, password, answer, model=None, timing_line=False, hmac_unnamed=False):
        if model is not None:
            # One folder of pages plays both models: the model name it gives
            # is made the family's, unless it is one already.
            def named(match):
                return match.group(0) if match.group(2).startswith(model[:3]) else match.group(1) + model

            pages = {path: re.sub(r'("StatusSoftwareModelName"\s*:\s*")([^"]*)', named, body.decode("utf-8"))
                     .encode("utf-8") for path, body in pages.items()}
        script = pages.get("/js/initialJS.js", b"").lower()
        self.digest = hashlib.sha256 if b"sha256" in script else hashlib.md5
        if hmac_unnamed:
            # Scripts that name no HMAC: only the firmware version in the
            # status answered before login tells (TB01. MD5, AT01. SHA-256).
            status = json.loads(pages["/hnap/GetArrisDeviceStatus.json"])
            firmware = hnap_responses(status)["GetArrisDeviceStatus"]["FirmwareVersion"]
            self.digest = hashlib.md5 if firmware.startswith("TB01.") else hashlib.sha256
            pages = {path: body for path, body in pages.items() if not path.startswith("/js/")}
            pages["/js/initialJS.js"] = b"function initialPage() {}\n"
        super().__init__(pages, user, password, answer)
        self.timing_line = timing_line
        self.replies = []  # (set of actions, bytes) for every reply file
        for path, body in sorted(pages.items()):
            if path.startswith("/hnap/"):
                self.replies.append((set(hnap_responses(json.loads(body))), body))
        # The S33 family answers its status before login, and its replies
        # carry a valueless Secure cookie.
        self.s33_like = any("GetArrisDeviceStatus" in actions for actions, _ in self.replies)
        self.pending = {}  # uid -> (challenge, public key) between the two login steps
        self.sessions = {}  # uid -> private key

    def carries_password(self, request):
        """The password, or a key made from it: the PrivateKey cookie or a
        step 2 LoginPassword (each lets the password be guessed offline)."""
        if super().carries_password(request) or "PrivateKey" in request.cookies():
            return True
        try:
            login = json.loads(request.body.decode("utf-8")).get("Login", {})
            return bool(login.get("LoginPassword"))
        except (ValueError, AttributeError):
            return False

    def sign(self, key, time, soap_action):
        return hnap_hmac(self.digest, key, time + soap_action)

    def serve(self, request):
        if request.path == "/HNAP1/" and request.method == "POST":
            reply = self.call(request)
        elif request.method == "GET" and request.path in ("/", self.login_file):
            reply = self.login_page()
        elif request.method == "GET" and request.path in self.pages and not request.path.startswith("/hnap/"):
            reply = self.page(request.path)
        else:
            reply = not_found()
        if self.s33_like:
            reply.headers.append("Set-Cookie: Secure; HttpOnly")
            if self.timing_line:
                reply.preamble = "[3.141592] handler 0.004s"
        return reply

    def call(self, request):
        soap_action = request.headers.get("soapaction", "")
        match = HNAP_ACTION.fullmatch(soap_action)
        try:
            body = json.loads(request.body.decode("utf-8"))
        except ValueError:
            body = None
        if not match or not isinstance(body, dict) or not isinstance(body.get(match.group(1)), dict):
            return Reply(500, b"", "bad-request")
        action = match.group(1)
        arguments = body[action]
        signature, _, time = request.headers.get("hnap_auth", "").partition(" ")
        cookies = request.cookies()

        def signed(key):
            return hmac.compare_digest(signature, self.sign(key, time, soap_action)) and time.isdigit()

        reply = self.login_step(arguments, cookies, signed) if action == "Login" else None
        if reply is None:
            reply = self.session_call(action, arguments, cookies, signed)
        reply.action = action
        return reply

    def login_step(self, arguments, cookies, signed):
        if arguments.get("Action") == "request":
            if not signed(PRE_LOGIN_KEY):
                return Reply(401, b"", "bad-request")
            challenge, public_key = random_text(20, HNAP_ALPHABET), random_text(20, HNAP_ALPHABET)
            uid = random_text(3) + "/" + random_text(4)
            self.pending = {uid: (challenge, public_key)}
            return Reply(200, hnap_json({"LoginResponse": {"Challenge": challenge, "Cookie": uid,
                                                           "PublicKey": public_key, "LoginResult": "OK"}}),
                         "challenge")
        if arguments.get("Action") != "login":
            return None
        uid = cookies.get("uid")
        pending = self.pending.pop(uid, None)
        if self.answer in ("lockup", "reboot"):
            result, step = self.results[self.answer], "locked"
        else:
            right = False
            if pending is not None:
                challenge, public_key = pending
                private_key = hnap_hmac(self.digest, public_key + self.password, challenge)
                right = (arguments.get("Username") == self.user and cookies.get("PrivateKey") == private_key
                         and signed(private_key)
                         and arguments.get("LoginPassword") == hnap_hmac(self.digest, private_key, challenge))
            if self.accepts(right):
                self.sessions = {uid: private_key}
                result, step = self.results.get(self.answer, "OK"), "login"
            else:
                result, step = "FAILED", "refused"
        return Reply(200, hnap_json({"LoginResponse": {"LoginResult": result}}), step)

    def session_call(self, action, arguments, cookies, signed):
        private_key = self.sessions.get(cookies.get("uid"))
        wanted = set(arguments) if action == "GetMultipleHNAPs" else {action}
        if private_key is None:
            if self.s33_like and wanted == {"GetArrisDeviceStatus"} and signed(PRE_LOGIN_KEY):
                return Reply(200, self.data_reply(wanted), "status")
            # An expired or unknown session: an HTTP error, no JSON.
            return Reply(404, b"", "not-logged-in")
        if "PrivateKey" not in cookies:
            return Reply(500, b"", "not-logged-in")
        if cookies["PrivateKey"] != private_key or not signed(private_key):
            return Reply(401, b"", "bad-request")
        if action == "Logout":
            self.sessions.pop(cookies.get("uid"), None)
            return Reply(200, hnap_json({"LogoutResponse": {"LogoutResult": "OK"}}), "logout")
        return Reply(200, self.data_reply(wanted, action), "data")

    def data_reply(self, wanted, action="GetMultipleHNAPs"):
        """The reply file holding every wanted action, as it is; else one put
        together from the files' answers, ERROR for the unknown."""
        for actions, body in sorted(self.replies, key=lambda r: len(r[0])):
            if wanted <= actions:
                return body
        known = {}
        for _, body in self.replies:
            known.update(hnap_responses(json.loads(body)))
        parts = {name + "Response": known.get(name, {name + "Result": "ERROR"}) for name in sorted(wanted)}
        if action != "GetMultipleHNAPs":
            return hnap_json(parts)
        return hnap_json({"GetMultipleHNAPsResponse": {**parts, "GetMultipleHNAPsResult": "OK"}})


# The model an S33-family simulator names (AT01 firmware: the S33 revision 3).
HNAP_MODELS = {"s33": "S33v3", "s34": "S34"}

# family -> (the folder of its pages, the login)
FAMILIES = {
    "mb7621": ("mb7621", Mb7621),
    "sb8200-token": ("sb8200-token", Sb8200Token),
    "sb6190-nonce": ("sb6190-nonce", Sb6190Nonce),
    "cm3500b": ("cm3500b", Cm3500b),
    "cm2000": ("cm2000", Cm2000),
    "mb8611": ("mb8611", Hnap),
    "s33": ("s33", Hnap),
    "s34": ("s33", Hnap),  # the S33's pages with model S34
}


def make(family, pages, user, password, answer, timing_line=False, hmac_unnamed=False):
    """The login of |family| over |pages| (path -> bytes)."""
    _, kind = FAMILIES[family]
    if kind is Hnap:
        return Hnap(pages, user, password, answer, HNAP_MODELS.get(family), timing_line, hmac_unnamed)
    return kind(pages, user, password, answer)


def answers_of(family):
    return FAMILIES[family][1].answers


def pages_folder(family):
    return FAMILIES[family][0]


def is_https(family):
    return FAMILIES[family][1].https
