"""Modems behind a login of their own, end to end: the probe finds each one
without credentials, logs in once a run, reads the channels and logs out
where the modem has a logout; each refusal is UNKNOWN with what to do; an
HTTPS modem's certificate is pinned on first use, a changed one refused
until accepted; the password never shows and never goes over plain HTTP to
a modem that speaks HTTPS."""

import json
import os
import shutil

import harness

PASSWORD = "s3cret Pass/+\u00e9"
WRONG = "s3cret Pass/+e"
REFUSED = "login refused: check MODEMPROBE_PASSWORD"

# simulator family, its options: (the probe's family, the steps of a
# remembered family's run as the simulator logs them, downstream channels,
# upstream channels). Each remembered run first asks for the page that
# recognises the modem, without credentials, before the login's own steps.
LOGINS = {
    "mb7621": ({}, "mb7621", ["not-logged-in", "login", "data", "logout"], 8, 4),
    "sb8200-token": ({"https_redirect": True}, "sb8200", ["not-logged-in", "not-logged-in", "login", "data"], 5, 3),
    "sb6190-nonce": ({}, "sb6190", ["not-logged-in", "page", "login", "data", "logout"], 4, 3),
    "cm3500b": ({"https_redirect": True}, "cm820b", ["not-logged-in", "not-logged-in", "login", "data", "logout"],
                None, None),
    "cm2000": ({}, "c3700", ["page", "page", "login", "data", "page", "logout"], None, None),
    "mb8611": ({"https_redirect": True}, "mb8611", ["page", "challenge", "login", "data"], 9, 5),
    "s33": ({"https_redirect": True}, "mb8611", ["page", "challenge", "login", "data", "logout"], None, None),
    "s34": ({"https_redirect": True}, "mb8611", ["page", "challenge", "login", "data", "logout"], None, None),
}
HTTPS_FAMILIES = {"sb8200-token", "cm3500b", "mb8611", "s33", "s34"}


class LoginTest(harness.ProbeTestCase):
    def run_with(self, simulator, *arguments, store, password=PASSWORD, **env):
        extra = dict(env)
        if password is not None:
            extra["MODEMPROBE_PASSWORD"] = password
        return self.run_probe(simulator, *arguments, store=store, extra_env=extra)

    def steps(self, simulator, since=0):
        return [r.get("step") for r in simulator.requests()[since:] if r.get("step") not in (None, "none")]

    def assert_password_kept(self, simulator, results, store, https):
        for request in simulator.requests():
            self.assertFalse(request.get("password_over_plain_http"), request)
            if https and request.get("password_seen"):
                self.assertEqual(request["scheme"], "https", request)
        for result in results:
            self.assertNotIn(PASSWORD, result.stdout.decode(errors="replace"))
            self.assertNotIn(PASSWORD, result.stderr)
        for directory, _, files in os.walk(store):
            for name in files:
                with open(os.path.join(directory, name), "rb") as f:
                    self.assertNotIn(PASSWORD.encode(), f.read(), name)

    def test_each_login_found_read_and_logged_out(self):
        for name, (options, family, steps, down, up) in LOGINS.items():
            with self.subTest(family=name):
                simulator = self.start_simulator(family=name, password=PASSWORD, **options)
                store = self.new_store()
                first = self.run_with(simulator, "-JSON", "-VERBOSE", store=store)
                self.assertEqual(first.code, 0, first.stderr)
                self.assertEqual(self.steps(simulator).count("login"), 1, self.steps(simulator))
                before = len(simulator.requests())
                second = self.run_with(simulator, "-JSON", "-VERBOSE", store=store)
                self.assertEqual(second.code, 0, second.stderr)
                self.assertEqual(self.steps(simulator, before), steps, second.stderr)
                document = json.loads(second.stdout)
                self.assertEqual(document["family"], family)
                self.assertTrue(document["upstream"]["read"] and document["downstream"]["read"])
                if down is not None:
                    self.assertEqual(len(document["downstream"]["channels"]), down)
                    self.assertEqual(len(document["upstream"]["channels"]), up)
                self.assertEqual(document["login"]["logged_out"], "logout" in steps)
                if name in HTTPS_FAMILIES:
                    self.assertEqual(document["certificate"]["sha256"], simulator.certificate_sha256)
                    self.assertEqual(document["certificate"]["state"], "remembered")
                self.assert_password_kept(simulator, [first, second], store, name in HTTPS_FAMILIES)

    def test_each_refusal_is_unknown_with_what_to_do(self):
        cases = [
            # simulator family and options, password, text, logins the modem saw
            ("mb7621", {}, WRONG, REFUSED, 1),
            ("mb7621", {"login_answer": "session-taken"}, PASSWORD, REFUSED, 1),
            ("sb8200-token", {"https_redirect": True, "login_answer": "expired-token"}, PASSWORD, REFUSED, 1),
            ("sb6190-nonce", {}, WRONG, REFUSED, 1),
            ("cm2000", {}, WRONG, REFUSED, 1),
            ("mb8611", {"https_redirect": True}, WRONG, REFUSED, 1),
            ("mb8611", {"https_redirect": True, "login_answer": "lockup"}, PASSWORD, "login locked out", 1),
            ("s34", {"https_redirect": True, "login_answer": "reboot"}, PASSWORD, "until", 1),
            ("mb7621", {}, None, "login needed: set MODEMPROBE_PASSWORD", 0),
        ]
        for name, options, password, text, logins in cases:
            with self.subTest(family=name, options=options, password=password):
                simulator = self.start_simulator(family=name, password=PASSWORD, **options)
                store = self.new_store()
                result = self.run_with(simulator, "-CHECK", store=store, password=password)
                line = result.stdout.decode()
                self.assertEqual(result.code, 3, line)
                self.assertTrue(line.startswith("MODEM UNKNOWN - "), line)
                self.assertIn(text, line)
                self.assertEqual(self.steps(simulator).count("login") + self.steps(simulator).count("refused")
                                 + self.steps(simulator).count("locked"), logins, self.steps(simulator))
                # Out again after a refused form login: the logout needs no
                # session on these modems (the CM2000 looks at its logout
                # page, which says there is none).
                if logins and name in ("mb7621", "sb6190-nonce"):
                    self.assertTrue({"logout", "logout-no-session"} & set(self.steps(simulator)))
                if logins and name == "cm2000":
                    self.assertEqual(simulator.request_paths()[-1], "/Logout.htm")
                # A refusal does not count as an outage for the graphs.
                levels = self.run_with(simulator, "-LEVELS", store=store, password=password)
                self.assertEqual(levels.stdout.decode().splitlines()[:2], ["0", "0"])

    def test_an_s34_whose_scripts_do_not_name_the_hmac(self):
        # The firmware version the S34 gives before login (AT01.) tells
        # SHA-256; a login that cannot be tried is UNKNOWN with the reason,
        # never the 404 of a script file.
        simulator = self.start_simulator(family="s34", password=PASSWORD, https_redirect=True, hmac_unnamed=True)
        store = self.new_store()
        result = self.run_with(simulator, "-JSON", store=store)
        document = json.loads(result.stdout)
        self.assertEqual((document["family"], document["downstream"]["error"]), ("mb8611", None), result.stderr)
        self.assertIn("status", self.steps(simulator))
        self.assertEqual(self.steps(simulator)[-4:], ["challenge", "login", "data", "logout"])
        # Remembered with its HMAC: no script, no status call; its login
        # page first, which recognises it.
        before = len(simulator.requests())
        result = self.run_with(simulator, "-CHECK", store=store)
        self.assertNotEqual(result.code, 3, result.stdout)
        self.assertEqual(self.steps(simulator, before), ["page", "challenge", "login", "data", "logout"])

        # A firmware line that names no known HMAC: no login at all.
        pages = self.new_store()
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modem", "families", "pages", "s33")
        shutil.copytree(source, os.path.join(pages, "s33"))
        status = os.path.join(pages, "s33", "hnap", "GetArrisDeviceStatus.json")
        with open(status) as f:
            text = f.read().replace("AT01.01.010", "XB02.01.010")
        with open(status, "w") as f:
            f.write(text)
        simulator = self.start_simulator(family="s34", password=PASSWORD, https_redirect=True, hmac_unnamed=True,
                                         pages_dir=pages)
        result = self.run_with(simulator, "-CHECK", store=self.new_store())
        self.assertEqual(result.code, 3, result.stdout)
        line = result.stdout.decode()
        self.assertTrue(line.startswith("MODEM UNKNOWN - login not tried: "), line)
        self.assertIn("XB02.01.010", line)
        self.assertNotIn("404", line)
        self.assertNotIn("login", self.steps(simulator))

    def test_a_changed_certificate_is_refused_until_accepted(self):
        store = self.new_store()
        first_dir = self.new_store()
        second_dir = self.new_store()
        old = self.start_simulator(family="mb8611", password=PASSWORD, https_redirect=True, certificate_dir=first_dir)
        result = self.run_with(old, "-JSON", store=store)
        self.assertEqual(json.loads(result.stdout)["certificate"]["state"], "remembered now")
        port = old.port
        old_fingerprint = old.certificate_sha256
        old.stop()

        new = self.start_simulator(family="mb8611", password=PASSWORD, https_redirect=True, certificate_dir=second_dir,
                                   port=port)
        refused = self.run_with(new, "-CHECK", store=store)
        line = refused.stdout.decode()
        self.assertEqual(refused.code, 3, line)
        self.assertIn(old_fingerprint, line)
        self.assertIn("MODEMPROBE_ACCEPT_CERT=" + new.certificate_sha256, line)
        # Nothing went to the new certificate's server: no request at all.
        self.assertEqual(new.requests(), [])

        accepted = self.run_with(new, "-CHECK", store=store, MODEMPROBE_ACCEPT_CERT=new.certificate_sha256.upper())
        self.assertEqual(accepted.code, 0, accepted.stdout)
        # The accepted one is the pin from now on.
        again = self.run_with(new, "-JSON", store=store)
        self.assertEqual(json.loads(again.stdout)["certificate"],
                         {"sha256": new.certificate_sha256, "state": "remembered"})

        bad = self.run_with(new, "-CHECK", store=store, MODEMPROBE_ACCEPT_CERT="not-a-fingerprint")
        self.assertEqual(bad.code, 3)
        self.assertIn("MODEMPROBE_ACCEPT_CERT", bad.stdout.decode() + bad.stderr)


if __name__ == "__main__":
    harness.main()
