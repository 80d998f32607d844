"""The probe against good status pages: exact report bytes in both modes, the
requests it makes, page encodings, and the modem address override."""

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH, levels_report, report, snr_report

# The simulator's default pages: TX 41.5 42.0 42.5 43.0 (average 42.25), RX
# averaging 1.5 and MER averaging 38.25, all exact in 32 bits.
GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")


class GoodPagesTest(harness.ProbeTestCase):
    def test_switches_choose_the_report(self):
        simulator = self.start_simulator()
        cases = [
            (["-LEVELS"], GOOD_LEVELS),
            (["/levels"], GOOD_LEVELS),
            (["-SNR"], GOOD_SNR),
            (["/Snr"], GOOD_SNR),
            (["/snr", "-LEVELS"], GOOD_SNR),
            (["-LEVELS", "/snr"], GOOD_SNR),
            (["x", "-Levels"], GOOD_LEVELS),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertCleanReport(self.run_probe(simulator, *arguments), expected)
        # Near misses are no switches: named on stderr, the report as it was.
        result = self.run_probe(simulator, "x", "--snr", "-snr2", "-", "-Levels")
        self.assertEqual((result.code, result.stdout), (0, GOOD_LEVELS))
        self.assertEqual(result.stderr.splitlines(),
                         ["modemprobe: unknown switch %s ignored" % name for name in ("--snr", "-snr2", "-")])

    def test_without_switch_reads_both_pages_and_prints_nothing(self):
        simulator = self.start_simulator()
        result = self.run_probe(simulator)
        self.assertCleanReport(result, b"")
        requests = simulator.requests()
        self.assertEqual([r["target"] for r in requests], [UPSTREAM_PATH, DOWNSTREAM_PATH])
        for request in requests:
            with self.subTest(target=request["target"]):
                self.assertEqual(request["method"], "GET")
                headers = request["headers"]
                self.assertEqual(headers.get("user-agent"), "Tessaril")
                self.assertEqual(headers.get("host"), simulator.host)
                self.assertNotIn("cache-control", headers)
                self.assertNotIn("pragma", headers)
        # The simulator closes each connection after its answer, so each page
        # takes one, and no connection is opened that asks for nothing.
        self.assertEqual(len(simulator.connections()), 2)

    def test_a_modem_that_keeps_the_connection_serves_both_pages_on_it(self):
        simulator = self.start_simulator(connection="keep-alive")
        self.assertCleanReport(self.run_probe(simulator, "-LEVELS"), GOOD_LEVELS)
        self.assertEqual(simulator.request_paths(), [UPSTREAM_PATH, DOWNSTREAM_PATH])
        self.assertEqual(len(simulator.connections()), 1)

    def test_encodings_and_line_ends_read_alike(self):
        cases = [{"bom": bom} for bom in ("none", "utf8", "utf16le", "utf16be")]
        cases += [{"eol": eol} for eol in ("crlf", "cr", "lfcr")]
        cases += [{"bom": "utf16be", "eol": "crlf"}]
        for options in cases:
            with self.subTest(**options):
                simulator = self.start_simulator(**options)
                self.assertCleanReport(self.run_probe(simulator, "-LEVELS"), GOOD_LEVELS)
                self.assertCleanReport(self.run_probe(simulator, "-SNR"), GOOD_SNR)
                simulator.stop()

    def test_readings_as_printed(self):
        # Page cells as the modem writes them, and the report lines they give.
        eight = lambda value: ",".join([value] * 8)  # noqa: E731
        cases = [
            # name, simulator options, switch, expected report
            ("mer 38.6 is rounded, not truncated", {"mer": eight("38.6")}, "-SNR", snr_report("38600")),
            ("mer 0.25", {"mer": eight("0.25")}, "-SNR", snr_report("250")),
            ("tx exactly 10 gates line 1", {"tx": "10.0,10.0"}, "-LEVELS", levels_report("10000", "0")),
            ("tx 0.75 gates line 1", {"tx": "0.5,1.0"}, "-LEVELS", report("0", "750", "0", "0")),
            ("rx -19.5", {"rx": eight("-19.5")}, "-LEVELS", levels_report("42250", "500")),
            ("rx -20.25 is not clamped", {"rx": eight("-20.25")}, "-LEVELS", levels_report("42250", "-250")),
            ("rx -20.0004 prints 0, not -0", {"rx": eight("-20.0004")}, "-LEVELS", levels_report("42250", "0")),
            ("negative tx", {"tx": "-3.5,-4.5"}, "-LEVELS", report("0", "-4000", "0", "0")),
            (
                "cells the readers skip",
                {"tx": "41.5,n/a,5,  42.5 ,43 dBmV", "rx": "N/A,1.0,2.0,-", "mer": "38.0,,39.0,nan"},
                "-LEVELS",
                levels_report("42000", "21500"),
            ),
            ("no level cells at all", {"tx": "", "rx": "", "mer": ""}, "-LEVELS", report("0", "0", "0", "0")),
            ("downstream mer row empty", {"mer": "n/a,n/a"}, "-SNR", snr_report("0")),
        ]
        for name, options, switch, expected in cases:
            with self.subTest(name):
                simulator = self.start_simulator(**options)
                self.assertCleanReport(self.run_probe(simulator, switch), expected, name)
                simulator.stop()


class ModemOverrideTest(harness.ProbeTestCase):
    def test_malformed_override_is_refused_before_any_connection(self):
        simulator = self.start_simulator()
        host = simulator.host
        # Each would reach the simulator if it were wrongly accepted.
        for value in [host + "/x", host + "?q", host + "#f", host + " ", host + ":1", host + "x", "127.0.0.1:"]:
            with self.subTest(value=value):
                result = self.run_probe(value, "-LEVELS")
                self.assertEqual(result.code, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertIn("MODEMPROBE_MODEM", self.assertOneErrorLine(result, value))
        self.assertEqual(simulator.events(), [])

    def test_proxy_from_environment_is_used(self):
        # The simulator answers as the proxy; nothing listens at the modem
        # address itself, so readings can only come through the proxy.
        proxy = self.start_simulator()
        modem = "127.0.0.1:1"
        result = self.run_probe(modem, "-LEVELS", extra_env={"http_proxy": "http://" + proxy.host})
        self.assertCleanReport(result, GOOD_LEVELS)
        self.assertEqual(
            [r["target"] for r in proxy.requests()],
            ["http://" + modem + UPSTREAM_PATH, "http://" + modem + DOWNSTREAM_PATH],
        )


if __name__ == "__main__":
    harness.main()
