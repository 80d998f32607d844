"""Several modems in one store, and one modem in several runs: each modem's
readings, pin and login state are its own; a lockout the modem reported is
not renewed by the next run's login; two runs never share a modem's one
session."""

import concurrent.futures
import fcntl
import os
import threading
import time

import harness
from harness import levels_report

PASSWORD = "s3cret"
WRONG = "wrong"
SESSION_BUSY = "another run holds the modem's session"


def lock_file(store, host):
    """The file a run locks for |host|'s session (see store/session_lock_posix.cc)."""
    folder = os.path.join(store, "state", "Software", "Velmarin", "modemprobe.locks")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, host)


class HeldSession:
    """Holds a modem's session lock as another run would, until released."""

    def __init__(self, store, host):
        self.fd = os.open(lock_file(store, host), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(self.fd, fcntl.LOCK_EX)

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class ModemStoreTest(harness.ProbeTestCase):
    def login_run(self, simulator, *arguments, store, password=PASSWORD, **env):
        extra = dict(env)
        if password is not None:
            extra["MODEMPROBE_PASSWORD"] = password
        return self.run_probe(simulator, *arguments, store=store, extra_env=extra)

    def steps(self, simulator):
        return [r.get("step") for r in simulator.requests() if r.get("step") not in (None, "none")]

    def test_each_modem_bridges_with_its_own_readings(self):
        store = self.new_store()
        first = self.start_simulator()
        second = self.start_simulator(tx="47", rx="-3")
        first_levels = levels_report("42250", "21500")
        second_levels = levels_report("47000", "17000")
        self.assertCleanReport(self.run_probe(first, "-LEVELS", store=store), first_levels)
        self.assertCleanReport(self.run_probe(second, "-LEVELS", store=store), second_levels)
        # Each modem's pages fail in turn (a budget of a millisecond): each
        # stands in with its own readings, never the other's.
        gone = {"MODEMPROBE_TIMEOUT": "0.001"}
        for simulator, expected in ((first, first_levels), (second, second_levels)):
            with self.subTest(modem=simulator.host):
                self.assertCleanReport(self.run_probe(simulator, "-LEVELS", store=store, extra_env=gone),
                                       expected)
                check = self.run_probe(simulator, "-CHECK", store=store, extra_env=gone).stdout.decode()
                self.assertIn("(stored, last good page", check)
        # The first modem keeps the program's folder; the second has its own.
        folder = os.path.join(store, "state", "Software", "Velmarin", "modemprobe")
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "Modems"))), [second.host])

    def test_an_impostor_at_a_pinned_address_is_refused(self):
        store = self.new_store()
        first = self.start_simulator(family="mb8611", password=PASSWORD, https_redirect=True,
                                     certificate_dir=self.new_store())
        second = self.start_simulator(family="mb8611", password=PASSWORD, https_redirect=True,
                                      certificate_dir=self.new_store())
        for simulator in (first, second):
            result = self.login_run(simulator, "-CHECK", store=store)
            self.assertTrue(result.stdout.startswith(b"MODEM OK"), result.stdout)
        port = first.port
        first.stop()
        impostor = self.start_simulator(family="mb8611", password=PASSWORD, https_redirect=True, port=port,
                                        certificate_dir=self.new_store())
        result = self.login_run(impostor, "-CHECK", store=store)
        line = result.stdout.decode()
        self.assertEqual(result.code, 3, line)
        self.assertIn("the modem's certificate changed", line)
        self.assertFalse(any(r.get("password_seen") for r in impostor.requests()))
        self.assertNotIn("login", self.steps(impostor))

    def test_a_lockout_is_remembered_and_not_renewed(self):
        cases = [
            # simulator family and options, what the line tells while it holds
            ("mb8611", {"https_redirect": True, "login_answer": "lockup"}, "for 300 s (no login is tried before then)"),
            ("s34", {"https_redirect": True, "login_answer": "reboot"}, "until it restarts (REBOOT)"),
        ]
        for name, options, text in cases:
            with self.subTest(family=name):
                simulator = self.start_simulator(family=name, password=PASSWORD, **options)
                store = self.new_store()
                first = self.login_run(simulator, "-CHECK", store=store).stdout.decode()
                self.assertIn("login locked out", first)
                logins = len(simulator.requests())
                second = self.login_run(simulator, "-CHECK", store=store)
                line = second.stdout.decode()
                self.assertEqual(second.code, 3, line)
                self.assertTrue(line.startswith("MODEM UNKNOWN - login locked out: the modem said so "), line)
                self.assertIn(" s ago, ", line)
                self.assertIn(text, line)
                # No login more: one now would only renew the lockout. (The
                # family is remembered only once read, so detection, without
                # credentials, looks again.)
                later = simulator.requests()[logins:]
                self.assertFalse({"login", "challenge", "status"} & {r.get("step") for r in later}, later)
                self.assertFalse(any(r.get("password_seen") for r in later), later)

    def test_a_refusal_is_remembered_and_told(self):
        simulator = self.start_simulator(family="mb7621", password=PASSWORD)
        store = self.new_store()
        first = self.login_run(simulator, "-CHECK", store=store, password=WRONG).stdout.decode()
        self.assertIn("login refused: check MODEMPROBE_PASSWORD", first)
        self.assertNotIn("refused before", first)
        second = self.login_run(simulator, "-CHECK", store=store, password=WRONG).stdout.decode()
        self.assertIn("login refused: check MODEMPROBE_PASSWORD (refused before too, ", second)
        # The right password reads, and the refusal is forgotten.
        self.assertTrue(self.login_run(simulator, "-CHECK", store=store).stdout.startswith(b"MODEM OK"))
        third = self.login_run(simulator, "-CHECK", store=store, password=WRONG).stdout.decode()
        self.assertNotIn("refused before", third)

    def test_a_second_run_waits_for_the_session(self):
        simulator = self.start_simulator(family="mb7621", password=PASSWORD)
        store = self.new_store()
        self.assertTrue(self.login_run(simulator, "-CHECK", store=store).stdout.startswith(b"MODEM OK"))
        held = HeldSession(store, simulator.host)
        threading.Timer(1.0, held.release).start()
        result = self.login_run(simulator, "-CHECK", store=store)
        held.release()
        self.assertTrue(result.stdout.startswith(b"MODEM OK"), result.stdout)
        self.assertGreaterEqual(result.seconds, 0.9)
        self.assertLess(result.seconds, 5 * harness.SLOWDOWN)

    def test_a_session_held_past_the_deadline_bridges(self):
        simulator = self.start_simulator(family="mb7621", password=PASSWORD)
        store = self.new_store()
        good = self.login_run(simulator, "-LEVELS", store=store)
        self.assertEqual(good.code, 0, good.stderr)
        held = HeldSession(store, simulator.host)
        self.addCleanup(held.release)
        requests = len(simulator.requests())
        check = self.login_run(simulator, "-CHECK", store=store, MODEMPROBE_TIMEOUT="2")
        line = check.stdout.decode()
        self.assertEqual(check.code, 3, line)
        self.assertIn(SESSION_BUSY, line)
        self.assertNotIn("login refused", line)
        self.assertLess(check.seconds, 2.5 * harness.SLOWDOWN)
        levels = self.login_run(simulator, "-LEVELS", store=store, MODEMPROBE_TIMEOUT="2")
        self.assertEqual(levels.stdout, good.stdout)
        self.assertNotIn("login", self.steps(simulator)[requests:])

    def test_concurrent_runs_never_end_each_others_session(self):
        simulator = self.start_simulator(family="mb7621", password=PASSWORD)
        store = self.new_store()
        self.assertTrue(self.login_run(simulator, "-CHECK", store=store).stdout.startswith(b"MODEM OK"))
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = [pool.submit(self.login_run, simulator, "-CHECK", store=store) for _ in range(8)]
            lines = [run.result().stdout.decode() for run in runs]
        for line in lines:
            self.assertTrue(line.startswith("MODEM OK"), line)


if __name__ == "__main__":
    harness.main()
