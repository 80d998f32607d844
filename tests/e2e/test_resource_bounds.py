"""What a misbehaving modem can cost the machine at worst: a body that never
ends is cut at the probe's cap, so memory stays bounded and the run still
reports the page it got; a modem that answers nothing on either page holds
the run no longer than the stall limit twice."""

import harness
import measure
from harness import levels_report

GOOD_LEVELS = levels_report("42250", "21500")
# The body cap is 16 MiB; holding it, its decoded text and its lines takes a
# few times that. A probe without the cap grows by hundreds of MiB a second.
ALLOWED_GROWTH_KIB = 512 * 1024
QUICK_SECONDS = 30 * harness.SLOWDOWN
# The probe gives a page up after 30 s without a byte; both pages can stall.
STALL_SECONDS = 30
MARGIN_SECONDS = 15


class EndlessBodyTest(harness.ProbeTestCase):
    def test_endless_bodies_keep_memory_bounded(self):
        good = self.start_simulator()
        baseline, baseline_kib = measure.run_measured(good.host, "-LEVELS", store=self.new_store())
        self.assertCleanReport(baseline, GOOD_LEVELS)

        endless = self.start_simulator(fault="endless")
        result, peak_kib = measure.run_measured(endless.host, "-LEVELS", store=self.new_store())
        self.assertCleanReport(result, GOOD_LEVELS)
        self.assertLess(result.seconds, QUICK_SECONDS)
        self.assertLess(peak_kib, baseline_kib + ALLOWED_GROWTH_KIB,
                        "peak %d KiB against %d KiB for normal pages" % (peak_kib, baseline_kib))
        print("\npeak resident size: %d KiB with endless bodies, %d KiB with normal pages; %.1f s"
              % (peak_kib, baseline_kib, result.seconds))


class WorstHangTest(harness.ProbeTestCase):
    def test_both_pages_hanging_end_within_twice_the_stall_limit(self):
        simulator = self.start_simulator(fault="hang")
        result, _ = measure.run_measured(simulator.host, "-LEVELS", store=self.new_store())
        self.assertCleanReport(result, harness.report("0", "0", "0", "0"))
        self.assertLess(result.seconds, 2 * STALL_SECONDS + MARGIN_SECONDS)
        print("\nboth pages hanging: the run ended after %.1f s" % result.seconds)


if __name__ == "__main__":
    harness.main()
