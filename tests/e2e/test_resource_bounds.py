"""What a misbehaving modem can cost the machine: a body that never ends is
cut at the probe's cap, so memory stays bounded and the run still reports
the page it got."""

import harness
import measure
from harness import levels_report

GOOD_LEVELS = levels_report("42250", "21500")
# The body cap is 16 MiB; holding it, its decoded text and its lines takes a
# few times that. A probe without the cap grows by hundreds of MiB a second.
ALLOWED_GROWTH_KIB = 512 * 1024
QUICK_SECONDS = 30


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


if __name__ == "__main__":
    harness.main()
