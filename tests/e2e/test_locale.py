"""The reader's regional settings never change the readings: a locale with a
decimal comma reads the modem's points as the C locale does, and reads a page
written with commas as well. The comma locale is compiled for this test alone
into a temporary LOCPATH; nothing is installed."""

import os
import shutil
import subprocess
import tempfile

import harness
from harness import levels_report, report, snr_report

COMMA_LOCALE = "de_DE.UTF-8"

# TX 41.7 (not exact in 32 bits), RX averaging 1.5, MER 38.6.
CELLS = {"tx": "41.7,41.7", "rx": "2.5,3.0,-1.5,0.25,1.75,-0.5,4.0,2.5", "mer": "38.6,38.6"}
LEVELS = levels_report("41700", "21500")
SNR = snr_report("38600")
ZEROS = report("0", "0", "0", "0")


def compile_locale(directory, name):
    """Builds |name| (language_TERRITORY.CHARMAP) from the system's locale
    sources into |directory|; raises when localedef cannot."""
    source, _, charmap = name.partition(".")
    completed = subprocess.run(
        ["localedef", "-i", source, "-f", charmap, os.path.join(directory, name)],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        timeout=120,
    )
    # localedef warns about some sources and still writes a usable locale.
    if not os.path.isdir(os.path.join(directory, name)):
        raise AssertionError(
            "localedef could not make %s (tools/install-deps installs the locales package): %s"
            % (name, completed.stdout.decode(errors="replace"))
        )


class CommaLocaleTest(harness.ProbeTestCase):
    @classmethod
    def setUpClass(cls):
        cls.locale_path = tempfile.mkdtemp(prefix="e2e-locale.")
        try:
            compile_locale(cls.locale_path, COMMA_LOCALE)
        except BaseException:
            shutil.rmtree(cls.locale_path, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locale_path, ignore_errors=True)

    def comma_environment(self):
        return {"LOCPATH": self.locale_path, "LC_ALL": COMMA_LOCALE}

    def test_the_locale_has_a_decimal_comma(self):
        # Without this the tests below would prove nothing.
        completed = subprocess.run(
            ["locale", "decimal_point"],
            env=dict(self.comma_environment(), PATH=os.environ.get("PATH", "/usr/bin:/bin")),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=30,
        )
        self.assertEqual((completed.stdout, completed.stderr), (b",\n", b""))

    def test_pages_read_alike_in_both_locales(self):
        simulator = self.start_simulator(**CELLS)
        for switch, expected in (("-LEVELS", LEVELS), ("-SNR", SNR)):
            for name, extra in (("C", None), (COMMA_LOCALE, self.comma_environment())):
                with self.subTest(switch=switch, locale=name):
                    self.assertCleanReport(self.run_probe(simulator, switch, extra_env=extra), expected)

    def test_a_page_written_with_commas(self):
        simulator = self.start_simulator(separator="comma", **CELLS)
        result = self.run_probe(simulator, "-LEVELS", extra_env=self.comma_environment())
        self.assertCleanReport(result, LEVELS, "comma locale")
        # A point locale reads as it always did: a comma is no separator, so
        # the decimal cells are skipped and only the whole numbers count.
        self.assertCleanReport(self.run_probe(simulator, "-LEVELS"), ZEROS, "C locale")
        simulator.stop()

        simulator = self.start_simulator(separator="comma", tx="42,41.5", rx="12,14", mer="38,39")
        self.assertCleanReport(self.run_probe(simulator, "-LEVELS"), levels_report("42000", "33000"), "C locale")
        self.assertCleanReport(
            self.run_probe(simulator, "-LEVELS", extra_env=self.comma_environment()),
            levels_report("41750", "33000"),
            "comma locale",
        )


if __name__ == "__main__":
    harness.main()
