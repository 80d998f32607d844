"""The probe against a modem that is slow or silent: it must wait out a slow
but steady page, and give up on a silent one within its time limits, still
reporting the other page."""

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH, levels_report, snr_report

# The probe's own limits: 10 s to connect, 30 s without a byte.
CONNECT_SECONDS = 10
STALL_SECONDS = 30
# Room for start-up and a busy machine on top of those limits.
MARGIN_SECONDS = 15


class StallTest(harness.ProbeTestCase):
    def test_silent_page_is_given_up_after_the_stall_limit(self):
        cases = [
            ("upstream", levels_report("0", "0")),
            ("downstream", levels_report("42250", "20000")),
        ]
        for page, expected in cases:
            with self.subTest(page=page):
                simulator = self.start_simulator(**{page + "_fault": "hang"})
                result = self.run_probe(simulator, "-LEVELS")
                self.assertCleanReport(result, expected)
                self.assertLess(result.seconds, STALL_SECONDS + MARGIN_SECONDS)
                self.assertEqual(simulator.request_paths(), [UPSTREAM_PATH, DOWNSTREAM_PATH])
                simulator.stop()

    def test_unanswered_connection_is_given_up_after_the_connect_limit(self):
        simulator = self.start_simulator(fault="blackhole")
        result = self.run_probe(simulator, "-LEVELS")
        self.assertCleanReport(result, harness.report("0", "0", "0", "0"))
        self.assertLess(result.seconds, 2 * CONNECT_SECONDS + MARGIN_SECONDS)

    def test_slow_steady_pages_arrive_whole(self):
        # Pauses of 2 s between pieces: slow, but never near the stall limit.
        simulator = self.start_simulator(fault="slow", slow_pieces=3, slow_interval=2)
        for switch, expected in (("-LEVELS", levels_report("42250", "21500")), ("-SNR", snr_report("38250"))):
            with self.subTest(switch=switch):
                self.assertCleanReport(self.run_probe(simulator, switch), expected)


if __name__ == "__main__":
    harness.main()
