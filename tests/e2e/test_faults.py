"""The probe against a modem that misbehaves quickly: error pages, broken
connections, cut-off and odd bodies, redirects. Each fault hits one page (or
both) and the report must show exactly what could be read, in bounded time."""

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH, levels_report, snr_report

# Printed readings of the simulator's default pages.
GOOD_TX = "42250"  # TX 42.25
GOOD_RX = "21500"  # (RX 1.5 + 20) x 1000
GOOD_MER = "38250"  # MER 38.25
NO_RX = "20000"  # RX 0: only the offset is left
# Cut after the first 2 upstream and 3 downstream level cells (simulator
# default): TX (41.5 + 42.0) / 2, RX (2.5 + 3.0 - 1.5) / 3, no MER cell yet.
CUT_TX = "41750"
CUT_RX = "21333"

# Bound on one run when every answer comes at once; generous for a busy
# machine, far below the 30 s stall limit a wrongly waiting probe would hit.
QUICK_SECONDS = 15 * harness.SLOWDOWN

# fault: (what the faulted upstream page gives as TX,
#         what the faulted downstream page gives as RX line and MER)
FAULTS = {
    "404": ("0", (NO_RX, "0")),
    "500": ("0", (NO_RX, "0")),
    "empty": ("0", (NO_RX, "0")),
    "garbage": ("0", (NO_RX, "0")),
    "reset-before-headers": ("0", (NO_RX, "0")),
    "cut": (CUT_TX, (CUT_RX, "0")),
    "reset-mid-body": (CUT_TX, (CUT_RX, "0")),
    "chunked": (GOOD_TX, (GOOD_RX, GOOD_MER)),
    "redirect": (GOOD_TX, (GOOD_RX, GOOD_MER)),
    "endless": (GOOD_TX, (GOOD_RX, GOOD_MER)),
    "redirect-scheme": ("0", (NO_RX, "0")),
    "redirect-loop": ("0", (NO_RX, "0")),
}


class PageFaultTest(harness.ProbeTestCase):
    def check_fault(self, page, fault):
        simulator = self.start_simulator(**{page + "_fault": fault})
        up_tx, (down_rx, down_mer) = FAULTS[fault]
        if page == "upstream":
            tx, rx, mer = up_tx, GOOD_RX, GOOD_MER
        else:
            tx, rx, mer = GOOD_TX, down_rx, down_mer
        for switch, expected in (("-LEVELS", levels_report(tx, rx)), ("-SNR", snr_report(mer))):
            result = self.run_probe(simulator, switch)
            self.assertCleanReport(result, expected, "%s %s %s" % (page, fault, switch))
            self.assertLess(result.seconds, QUICK_SECONDS)
        return simulator

    def test_each_fault_on_each_page(self):
        for fault in FAULTS:
            for page in ("upstream", "downstream"):
                with self.subTest(page=page, fault=fault):
                    simulator = self.check_fault(page, fault)
                    # A fault on one page never stops the other from being asked.
                    paths = simulator.request_paths()
                    self.assertIn(UPSTREAM_PATH, paths)
                    self.assertIn(DOWNSTREAM_PATH, paths)
                    simulator.stop()

    def test_redirects_are_followed_only_over_http_and_only_five_times(self):
        moved = "/moved" + UPSTREAM_PATH
        cases = [
            # fault, extra simulator options, upstream targets asked for
            ("redirect", {}, [UPSTREAM_PATH, moved]),
            ("redirect-loop", {}, [UPSTREAM_PATH] + ["%s?hop=%d" % (UPSTREAM_PATH, n) for n in range(1, 6)]),
            # The default target is a file:// URL holding a good page.
            ("redirect-scheme", {}, [UPSTREAM_PATH]),
            ("redirect-scheme", {"redirect_target": "ftp://127.0.0.1:{port}/pages/status"}, [UPSTREAM_PATH]),
        ]
        for fault, options, targets in cases:
            with self.subTest(fault=fault, **options):
                simulator = self.start_simulator(upstream_fault=fault, **options)
                result = self.run_probe(simulator, "-LEVELS")
                expected_tx = FAULTS[fault][0]
                self.assertCleanReport(result, levels_report(expected_tx, GOOD_RX))
                asked = [r["target"] for r in simulator.requests()]
                self.assertEqual(asked, targets + [DOWNSTREAM_PATH])
                # No connection beyond the requests: an ftp:// target was not tried.
                self.assertEqual(len(simulator.connections()), len(asked))
                simulator.stop()

    def test_both_pages_failing_with_fresh_store_gives_zeros(self):
        for fault in ("refuse", "404", "reset-before-headers"):
            with self.subTest(fault=fault):
                simulator = self.start_simulator(fault=fault)
                for switch in ("-LEVELS", "-SNR"):
                    result = self.run_probe(simulator, switch)
                    self.assertCleanReport(result, harness.report("0", "0", "0", "0"), switch)
                    self.assertLess(result.seconds, QUICK_SECONDS)
                simulator.stop()

    def test_refused_downstream_after_good_upstream(self):
        simulator = self.start_simulator(downstream_fault="refuse")
        result = self.run_probe(simulator, "-LEVELS")
        self.assertCleanReport(result, levels_report(GOOD_TX, NO_RX))
        self.assertEqual(simulator.request_paths(), [UPSTREAM_PATH])


if __name__ == "__main__":
    harness.main()
