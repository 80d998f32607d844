"""The probe against a modem that is slow, silent or never done: whatever it
does, the run ends within its budget (MODEMPROBE_TIMEOUT) with the report of
what it could read, exit code 0, and the readings it read stored. Every run
here is timed from outside the process."""

import os

import harness
import measure
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH, levels_report, report, snr_report
from value_files import hex_line

GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")
ZEROS = report("0", "0", "0", "0")
# RX 0 after a good upstream page: only the offset is left.
NO_DOWNSTREAM_LEVELS = levels_report("42250", "20000")

# A short budget keeps the suite quick: a wrongly waiting probe would take
# the 10 s default or far longer.
BUDGET_SECONDS = 2.0
# Start-up, exit and a busy machine on top of the budget.
SLACK_SECONDS = 1.5 * harness.SLOWDOWN

# name: (simulator options, switch, expected report)
FAULTS = {
    "refused": ({"fault": "refuse"}, "-LEVELS", ZEROS),
    "silent after accepting": ({"fault": "hang"}, "-LEVELS", ZEROS),
    "connection never completes": ({"fault": "blackhole"}, "-LEVELS", ZEROS),
    "silent after the headers": ({"fault": "stall-after-headers"}, "-LEVELS", ZEROS),
    "a byte a second": ({"fault": "drip"}, "-LEVELS", ZEROS),
    "a body without end": ({"fault": "endless"}, "-LEVELS", GOOD_LEVELS),
    "redirects in circles": ({"fault": "redirect-loop"}, "-LEVELS", ZEROS),
    # The upstream page holds no MER: -SNR shows the downstream page was read.
    "silent upstream, good downstream": ({"upstream_fault": "hang"}, "-SNR", GOOD_SNR),
    "good upstream, silent downstream": ({"downstream_fault": "hang"}, "-LEVELS", NO_DOWNSTREAM_LEVELS),
}


def key_directory(store):
    base = os.path.splitext(os.path.basename(harness.PROBE))[0]
    return os.path.join(store, "state", "Software", "Velmarin", base)


def stored(store, name):
    try:
        with open(os.path.join(key_directory(store), name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class DeadlineTest(harness.ProbeTestCase):
    def run_timed(self, simulator, switch, store, budget=BUDGET_SECONDS):
        extra = {} if budget is None else {"MODEMPROBE_TIMEOUT": str(budget)}
        result, _ = measure.run_measured(simulator.host, switch, store=store, extra_env=extra)
        return result

    def test_each_fault_ends_within_the_budget_with_its_report(self):
        for name, (options, switch, expected) in FAULTS.items():
            with self.subTest(name):
                simulator = self.start_simulator(**options)
                store = self.new_store()
                result = self.run_timed(simulator, switch, store)
                self.assertCleanReport(result, expected, name)
                self.assertLess(result.seconds, BUDGET_SECONDS + SLACK_SECONDS,
                                "%s: %.2f s" % (name, result.seconds))
                if options.get("fault") not in ("refuse", "blackhole"):
                    # A page that hangs never keeps the other from being asked.
                    self.assertEqual(sorted(set(simulator.request_paths())), [DOWNSTREAM_PATH, UPSTREAM_PATH])
                simulator.stop()

    def test_downstream_readings_behind_a_silent_upstream_page_are_stored(self):
        simulator = self.start_simulator(upstream_fault="hang")
        store = self.new_store()
        self.assertCleanReport(self.run_timed(simulator, "-LEVELS", store), levels_report("0", "0"))
        self.assertEqual(stored(store, "LastRX"), hex_line(1.5))
        self.assertEqual(stored(store, "LastMER"), hex_line(38.25))
        self.assertIsNone(stored(store, "LastTX"))
        # A moment later with the modem gone: the stored readings stand in.
        gone = self.switch(simulator, fault="refuse")
        self.assertCleanReport(self.run_timed(gone, "-SNR", store), GOOD_SNR)

    def test_silent_pages_after_a_good_run_report_the_stored_readings(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_timed(good, "-LEVELS", store), GOOD_LEVELS)
        result = self.run_timed(self.switch(good, fault="hang"), "-LEVELS", store)
        self.assertCleanReport(result, GOOD_LEVELS)
        self.assertLess(result.seconds, BUDGET_SECONDS + SLACK_SECONDS)

    def test_slow_steady_pages_within_the_budget_arrive_whole(self):
        simulator = self.start_simulator(fault="slow", slow_pieces=3, slow_interval=0.3)
        for switch, expected in (("-LEVELS", GOOD_LEVELS), ("-SNR", GOOD_SNR)):
            with self.subTest(switch=switch):
                result = self.run_timed(simulator, switch, self.new_store(), budget=5)
                self.assertCleanReport(result, expected)


class TimeoutVariableTest(harness.ProbeTestCase):
    def test_accepted_values(self):
        simulator = self.start_simulator()
        for value in ("5", "0.5", "600", "007", "2.250"):
            with self.subTest(value=value):
                result = self.run_probe(simulator, "-LEVELS", extra_env={"MODEMPROBE_TIMEOUT": value})
                self.assertCleanReport(result, GOOD_LEVELS, value)

    def test_refused_values_stop_the_run_before_any_connection(self):
        simulator = self.start_simulator()
        for value in ("", "0", "-1", "601", "abc", "1e3", " 5", "5 ", "nan", "inf", "5,5", ".5"):
            with self.subTest(value=value):
                result = self.run_probe(simulator, "-LEVELS", extra_env={"MODEMPROBE_TIMEOUT": value})
                self.assertEqual(result.code, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertIn("MODEMPROBE_TIMEOUT", self.assertOneErrorLine(result, value))
                # A check reports it as UNKNOWN on standard output instead.
                result = self.run_probe(simulator, "-CHECK", extra_env={"MODEMPROBE_TIMEOUT": value})
                self.assertEqual(result.code, 3, result.stderr)
                self.assertTrue(result.stdout.startswith(b"MODEM UNKNOWN - MODEMPROBE_TIMEOUT"), result.stdout)
                self.assertEqual(result.stderr, "")
        self.assertEqual(simulator.events(), [])


if __name__ == "__main__":
    harness.main()
