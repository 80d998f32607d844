"""What a misbehaving modem can cost the machine at worst, measured from
outside the process: a body that never ends is cut at the probe's 1 MiB cap,
so memory stays within a few MiB of a normal run whatever the body holds, and
the run still reports the page it got; a modem that answers nothing on either
page holds the run no longer than the default budget of 10 s."""

import harness
import measure
from harness import levels_report

GOOD_LEVELS = levels_report("42250", "21500")
# The body cap is 1 MiB; with its decoded text and its line list a body takes
# at most about 5 MiB (all line breaks: 4 bytes a line). A probe without the
# cap grows by hundreds of MiB a second; the old 16 MiB cap took 90 MiB more.
# Sanitizer builds keep freed memory for a while.
ALLOWED_GROWTH_KIB = 8 * 1024 * harness.SLOWDOWN
QUICK_SECONDS = 5 * harness.SLOWDOWN
DEFAULT_BUDGET_SECONDS = 10
# Only exit and a busy machine: the budget counts from the start of the
# process and keeps a second for saving, reporting and exiting.
EXIT_SLACK_SECONDS = 0.5 * harness.SLOWDOWN

# name: simulator options of a body that never ends
ENDLESS_BODIES = {
    "markup": {},
    "empty lines": {"filler": "newlines"},
    "one line": {"filler": "one-line"},
    "UTF-16, empty lines": {"filler": "newlines", "bom": "utf16le"},
    "UTF-16, one line": {"filler": "one-line", "bom": "utf16le"},
    "UTF-8, empty lines": {"filler": "newlines", "bom": "utf8"},
}


class EndlessBodyTest(harness.ProbeTestCase):
    def test_endless_bodies_keep_memory_bounded(self):
        good = self.start_simulator()
        baseline, baseline_kib = measure.run_measured(good.host, "-LEVELS", store=self.new_store())
        self.assertCleanReport(baseline, GOOD_LEVELS)
        print()
        for name, options in ENDLESS_BODIES.items():
            with self.subTest(name):
                endless = self.start_simulator(fault="endless", **options)
                result, peak_kib = measure.run_measured(endless.host, "-LEVELS", store=self.new_store())
                self.assertCleanReport(result, GOOD_LEVELS)
                self.assertLess(result.seconds, QUICK_SECONDS)
                self.assertLess(peak_kib, baseline_kib + ALLOWED_GROWTH_KIB,
                                "peak %d KiB against %d KiB for normal pages" % (peak_kib, baseline_kib))
                print("endless body, %s: peak resident size %d KiB (normal pages: %d KiB); %.2f s"
                      % (name, peak_kib, baseline_kib, result.seconds))
                endless.stop()


class WorstHangTest(harness.ProbeTestCase):
    def test_both_pages_hanging_end_within_the_default_budget(self):
        simulator = self.start_simulator(fault="hang")
        result, _ = measure.run_measured(simulator.host, "-LEVELS", store=self.new_store())
        self.assertCleanReport(result, harness.report("0", "0", "0", "0"))
        self.assertLess(result.seconds, DEFAULT_BUDGET_SECONDS + EXIT_SLACK_SECONDS)
        print("\nboth pages hanging: the run ended after %.2f s" % result.seconds)


if __name__ == "__main__":
    harness.main()
