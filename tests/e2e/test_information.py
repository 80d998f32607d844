"""Switches that inform rather than report: --help and --version read and
store nothing; -VERBOSE tells each step on stderr and changes nothing else."""

import os

import harness
from harness import levels_report, snr_report

GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")


class InformationTest(harness.ProbeTestCase):
    def test_help_and_version_fetch_and_store_nothing(self):
        simulator = self.start_simulator()
        cases = [
            (["--help"], b"Usage: modemprobe"),
            (["-h"], b"Usage: modemprobe"),
            (["/?"], b"Usage: modemprobe"),
            (["-LEVELS", "--help"], b"Usage: modemprobe"),
            (["--version"], b"modemprobe 1."),
            (["-help"], b"Usage: modemprobe"),
            (["/HELP"], b"Usage: modemprobe"),
            (["--models"], b"Models modemprobe reads"),
            (["-CHECK", "/MODELS"], b"Models modemprobe reads"),
            (["-Version"], b"modemprobe 1."),
        ]
        for arguments, start in cases:
            with self.subTest(arguments=arguments):
                store = self.new_store()
                result = self.run_probe(simulator, *arguments, store=store)
                self.assertEqual((result.code, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith(start), result.stdout)
                self.assertEqual(os.listdir(store), [])
        self.assertEqual(simulator.requests(), [])

    def test_help_names_every_switch_and_threshold(self):
        result = self.run_probe(self.start_simulator(), "--help")
        self.assertEqual((result.code, result.stderr), (0, ""))
        for word in (b"-SNR", b"-LEVELS", b"-CHECK", b"-PROMETHEUS", b"-JSON", b"-VERBOSE",
                     b"-TXWARN=", b"-MERCRIT=", b"MODEMPROBE_MODEM", b"MODEMPROBE_TIMEOUT"):
            self.assertIn(word, result.stdout)

    def test_models_say_what_each_family_needs(self):
        result = self.run_probe(self.start_simulator(), "--models")
        self.assertEqual((result.code, result.stderr), (0, ""))
        lines = result.stdout.decode().splitlines()
        self.assertTrue(all(len(line) <= 80 for line in lines), lines)
        expected = {
            "cgi-status": "needs nothing",
            "sb6141": "needs nothing",
            "tc4400": "needs a password when the modem asks (HTTP Basic)",
            "c3700": "needs a password when the modem asks (HTTP Basic; some models: form login)",
            "mb7621": "needs a password when the modem asks (form login)",
            "mb8611": "needs a password when the modem asks (hnap login over HTTPS)",
        }
        for family, needs in expected.items():
            with self.subTest(family=family):
                at = [i for i, line in enumerate(lines) if line.startswith("  %s: " % family)]
                self.assertEqual(len(at), 1, lines)
                self.assertEqual(lines[at[0] + 1], "    " + needs)

    def test_verbose_changes_neither_report_nor_exit_code(self):
        simulator = self.start_simulator()
        for arguments, expected in ((["-LEVELS"], GOOD_LEVELS), (["-SNR"], GOOD_SNR), ([], b"")):
            with self.subTest(arguments=arguments):
                quiet = self.run_probe(simulator, *arguments)
                verbose = self.run_probe(simulator, *arguments, "-VERBOSE")
                self.assertCleanReport(quiet, expected)
                self.assertEqual((verbose.code, verbose.stdout), (0, expected))
                self.assertIn(harness.UPSTREAM_PATH, verbose.stderr)
                self.assertIn("HTTP 200", verbose.stderr)
                self.assertIn("TX 42.25 dBmV, averaged from 4 cells", verbose.stderr)
                self.assertIn("/state/Software/Velmarin/modemprobe", verbose.stderr)

    def test_verbose_says_why_a_page_was_not_read(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_probe(good, "-LEVELS", store=store), GOOD_LEVELS)
        good.stop()
        # Nothing listens any more: the stored readings stand in.
        result = self.run_probe(good.host, "-LEVELS", "/verbose", store=store)
        self.assertEqual((result.code, result.stdout), (0, GOOD_LEVELS))
        self.assertIn("upstream: no response after", result.stderr)
        self.assertIn("the stored readings stand in", result.stderr)
        self.assertIn("TX 42.25 dBmV, from the store", result.stderr)


class UnknownSwitchTest(harness.ProbeTestCase):
    def test_a_grapher_report_is_unchanged_and_the_switch_named(self):
        simulator = self.start_simulator()
        cases = [
            (["-LEVELS", "-VERBSE"], GOOD_LEVELS, ["-VERBSE"]),
            (["/chek", "-SNR"], GOOD_SNR, ["/chek"]),
            # A report over a check: the check's switch changes nothing.
            (["-SNR", "-CHECK", "-CHEK"], GOOD_SNR, ["-CHEK"]),
            (["-CHEK"], b"", ["-CHEK"]),
            (["-LEVELS", "-WINDOW=15", "-TXWARN=1"], GOOD_LEVELS, []),
        ]
        for arguments, expected, named in cases:
            with self.subTest(arguments=arguments):
                store = self.new_store()
                result = self.run_probe(simulator, *arguments, store=store)
                self.assertEqual((result.code, result.stdout), (0, expected))
                self.assertEqual(result.stderr.splitlines(),
                                 ["modemprobe: unknown switch %s ignored" % name for name in named])
                # The run went on as before: it read the modem and stored.
                self.assertTrue(os.listdir(store), arguments)

    def test_a_check_with_an_unknown_switch_is_unknown_and_reads_nothing(self):
        simulator = self.start_simulator()
        cases = [
            (["-CHECK", "-CHEK"], "MODEM UNKNOWN - unknown switch -CHEK (see --help)"),
            (["/verbse", "-CHECK", "-TXWARN=35:51", "-X"],
             "MODEM UNKNOWN - unknown switches /verbse, -X (see --help)"),
        ]
        for arguments, line in cases:
            with self.subTest(arguments=arguments):
                store = self.new_store()
                result = self.run_probe(simulator, *arguments, store=store)
                # A check tells its trouble on standard output, where monitors
                # read it.
                self.assertEqual((result.code, result.stdout.decode(), result.stderr), (3, line + "\n", ""))
                self.assertEqual(os.listdir(store), [])
        self.assertEqual(simulator.requests(), [])
        # The known switches alone: the same check passes.
        result = self.run_probe(simulator, "-CHECK", "-TXWARN=35:51")
        self.assertEqual((result.code, result.stderr), (0, ""))


if __name__ == "__main__":
    harness.main()
