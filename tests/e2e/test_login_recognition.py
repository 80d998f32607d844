"""A family behind a login is trusted only once recognised: a remembered
login family is confirmed by its login page, without credentials, before
every login, so that another modem put in its place at the same address
gets no password and is found again; a page that merely names a login path
is no login page, and a family is remembered only after a read that gave
channels. And whatever a page holds, at the 1 MiB body cap, the run ends
within its deadline and a bounded memory."""

import json
import os
import tempfile

import harness
import measure

PASSWORD = "s3cret Pass/+\u00e9"

# (the modem first at the address, the one put in its place, the probe's
# family for each).
REPLACED = [
    ("mb7621", "sb6141", "mb7621", "sb6141"),
    ("mb7621", "cm2000", "mb7621", "c3700"),
    ("cm2000", "mb7621", "c3700", "mb7621"),
]

# Something at the modem's address that is no modem, the same on every path.
LANDING_PAGES = {
    "a link to the login path": b"<html><head><title>Welcome</title></head><body><p>Please "
                                b"<a href=\"/Login.htm\">log in</a> to manage this device.</p></body></html>\n",
    "a script sending every path there": b"<html><head><script>top.location.href=\"/Login.htm\";</script>"
                                         b"</head><body></body></html>\n",
}

BODY_CAP = 1024 * 1024


def filled(head, unit, tail=b""):
    count = (BODY_CAP - len(head) - len(tail)) // len(unit)
    return head + unit * count + tail


# Bodies made to cost the probe's readers the most, served on every path.
HOSTILE_BODIES = {
    "nested tables": filled(b"", b"<table><tr><td>"),
    "unclosed forms with inputs": filled(b"<title>Login</title>", b"<form action=/goform/login>"
                                                                  b"<input name=loginPassword>"),
    "many forms": filled(b"", b"<form name=loginform><input name=loginName><input name=loginPassword></form>"),
    "tags never closed": filled(b"", b"<form a="),
    "a long attribute": b"<form action=\"" + b"a" * (BODY_CAP - 64) + b"\"><input name=x>",
    "a huge JSON array": filled(b"{\"LoginResponse\":{\"Challenge\":[", b"1,", b"1]}}"),
    "a huge JSON string": b"{\"LoginResponse\":{\"Challenge\":\"" + b"a" * (BODY_CAP - 64) + b"\"}}",
    "deep JSON": filled(b"", b"{\"a\":"),
    "redirects to the login path": filled(b"<script>", b"location.href=\"/Login.htm\";"),
}
# The whole run's peak resident size, the probe's own libraries included.
MEMORY_BOUND_KIB = 16 * 1024
DEADLINE_SECONDS = 10
EXIT_SLACK_SECONDS = 0.5 * harness.SLOWDOWN


class RecognitionTest(harness.ProbeTestCase):
    def body_file(self, body):
        handle, path = tempfile.mkstemp(prefix="e2e-body.")
        with os.fdopen(handle, "wb") as f:
            f.write(body)
        self.addCleanup(os.remove, path)
        return path

    def test_a_replaced_modem_gets_no_password_and_is_found_again(self):
        env = {"MODEMPROBE_PASSWORD": PASSWORD}
        for old_name, new_name, old_family, new_family in REPLACED:
            with self.subTest(old=old_name, new=new_name):
                store = self.new_store()
                old = self.start_simulator(family=old_name, password=PASSWORD)
                first = self.run_probe(old, "-JSON", store=store, extra_env=env)
                self.assertEqual(json.loads(first.stdout)["family"], old_family, first.stderr)
                port = old.port
                old.stop()

                new = self.start_simulator(family=new_name, password=PASSWORD, port=port)
                result = self.run_probe(new, "-JSON", "-VERBOSE", store=store, extra_env=env)
                document = json.loads(result.stdout)
                self.assertEqual(document["family"], new_family, result.stderr)
                self.assertTrue(document["downstream"]["read"], result.stderr)
                self.assertIn(old_family + " was remembered for this address", result.stderr)
                # The password went only into the new modem's own login, after
                # detection found it.
                for request in new.requests():
                    if request.get("password_seen"):
                        self.assertEqual(request.get("step"), "login", request)
                # And it is the one remembered now: the next run logs in at once.
                again = self.run_probe(new, "-JSON", "-VERBOSE", store=store, extra_env=env)
                self.assertEqual(json.loads(again.stdout)["family"], new_family)
                self.assertIn(new_family + ", remembered for this address", again.stderr)

    def test_a_landing_page_is_never_taken_for_a_login(self):
        env = {"MODEMPROBE_PASSWORD": PASSWORD}
        for name, page in LANDING_PAGES.items():
            with self.subTest(page=name):
                landing = self.start_simulator(every_path=self.body_file(page), password=PASSWORD)
                store = self.new_store()
                for _ in range(2):
                    result = self.run_probe(landing, "-JSON", "-VERBOSE", store=store, extra_env=env)
                    self.assertIsNone(json.loads(result.stdout)["family"], result.stderr)
                    # Looked for afresh each run: nothing was remembered.
                    self.assertNotIn("remembered for this address", result.stderr)
                self.assertFalse(any(r.get("password_seen") for r in landing.requests()))
                self.assertNotIn("POST", [r.get("method") for r in landing.requests()])

    def test_hostile_bodies_end_the_run_in_time_and_bounded_memory(self):
        env = {"MODEMPROBE_PASSWORD": PASSWORD}
        small = self.start_simulator(every_path=self.body_file(b"<html><body>Hello</body></html>\n"))
        _, baseline_kib = measure.run_measured(small.host, "-JSON", store=self.new_store(), extra_env=env)
        print("\na small page on every path      peak resident size %6d KiB" % baseline_kib)
        for name, body in HOSTILE_BODIES.items():
            with self.subTest(body=name):
                self.assertLessEqual(len(body), BODY_CAP)
                hostile = self.start_simulator(every_path=self.body_file(body), password=PASSWORD)
                result, peak_kib = measure.run_measured(hostile.host, "-JSON", store=self.new_store(),
                                                        extra_env=env)
                self.assertIn(result.code, (0, 1, 2, 3), result.stderr)
                self.assertLess(result.seconds, DEADLINE_SECONDS + EXIT_SLACK_SECONDS)
                # A sanitizer keeps what a run frees in its own heap for a
                # while, so there only the growth over a small page's run is
                # bounded, by as much again as the slowdown.
                bound = (MEMORY_BOUND_KIB if harness.SLOWDOWN == 1
                         else baseline_kib + MEMORY_BOUND_KIB * harness.SLOWDOWN)
                self.assertLess(peak_kib, bound, "peak %d KiB (a small page: %d KiB)"
                                % (peak_kib, baseline_kib))
                print("%-30s peak resident size %6d KiB, %.2f s, %d requests"
                      % (name, peak_kib, result.seconds, len(hostile.requests())))
                hostile.stop()


if __name__ == "__main__":
    harness.main()
