"""What the monitoring formats say of stored readings over runs in which the
wall clock moves (libfaketime moves it for the probe alone; deadlines keep
the real monotonic clock): each page's own age, no stored reading made up
from nothing, a clock set back, and numbers without an exponent. The
four-line report keeps bridging as it always has."""

import glob
import json
import re
import unittest

import harness
from harness import levels_report, snr_report

GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")
# A value of the performance data, as the plugin guidelines allow it.
PERFDATA_VALUE = re.compile(r"^[-0-9.]+$")


def faketime_library():
    paths = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not paths:
        raise AssertionError("libfaketime is missing: install the Debian package faketime")
    return paths[0]


def shifted_clock(offset):
    """The environment that shows the probe a wall clock |offset| away
    ("+2h", "-1d"), with the monotonic clock left alone."""
    if harness.SLOWDOWN != 1:
        # A sanitizer's runtime reads the clock before libfaketime is ready,
        # and the two deadlock at start-up. The plain build runs these cases.
        raise unittest.SkipTest("libfaketime cannot start a sanitizer build; the plain build runs this")
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": offset, "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


def perfdata(line):
    """label -> value of the performance data of a status line."""
    _, _, data = line.partition(" | ")
    # A counter's value carries its unit, c.
    return {item.split("=")[0]: item.split("=")[1].split(";")[0].rstrip("c") for item in data.split()}


def prometheus_samples(text):
    return {line.split(" ")[0]: line.split(" ")[1] for line in text.splitlines() if not line.startswith("#")}


class StoredAgeTest(harness.ProbeTestCase):
    def run_at(self, simulator, offset, *arguments, store):
        result = self.run_probe(simulator, *arguments, store=store, extra_env=shifted_clock(offset))
        self.assertEqual(result.stderr, "", arguments)
        return result

    def test_a_page_failing_for_two_hours_is_two_hours_old(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_probe(good, "-LEVELS", store=store), GOOD_LEVELS)
        # The upstream page answers every 10 minutes, the downstream page not.
        half = self.switch(good, downstream_fault="500")
        for minutes in range(10, 120, 10):
            self.assertEqual(self.run_at(half, "+%dm" % minutes, "-LEVELS", store=store).stdout, GOOD_LEVELS)
        at = "+120m"
        self.assertEqual(self.run_at(half, at, "-LEVELS", store=store).stdout, GOOD_LEVELS,
                         "the four-line report still bridges: a good page came 10 minutes ago")

        check = self.run_at(half, at, "-CHECK", store=store)
        self.assertEqual(check.code, 2, check.stdout)
        self.assertRegex(check.stdout.decode(),
                         r"RX missing \(the downstream page has not been read for 72\d\d s\)")
        downstream = json.loads(self.run_at(half, at, "-JSON", store=store).stdout)["downstream"]
        self.assertEqual(downstream["source"], "stored")
        self.assertAlmostEqual(downstream["age_seconds"], 7200, delta=60)
        samples = prometheus_samples(self.run_at(half, at, "-PROMETHEUS", store=store).stdout.decode())
        self.assertAlmostEqual(float(samples['modem_reading_age_seconds{page="downstream"}']), 7200, delta=60)
        self.assertEqual(samples['modem_reading_age_seconds{page="upstream"}'], "0")
        # Two hours old by their own page: not served as the line's state.
        self.assertNotIn("modem_downstream_mer_db", samples)
        self.assertNotIn("modem_downstream_rx_dbmv", samples)

    def test_a_reading_never_stored_is_not_shown_as_stored(self):
        store = self.new_store()
        empty = self.start_simulator(downstream_fault="empty")
        for _ in range(2):
            self.assertEqual(self.run_probe(empty, "-LEVELS", store=store).stdout, levels_report("42250", "20000"))
        downstream = json.loads(self.run_probe(empty, "-JSON", store=store).stdout)["downstream"]
        self.assertEqual((downstream["source"], downstream["rx_dbmv"], downstream["mer_db"]), ("none", None, None))
        samples = prometheus_samples(self.run_probe(empty, "-PROMETHEUS", store=store).stdout.decode())
        self.assertNotIn("modem_downstream_rx_dbmv", samples)
        self.assertNotIn("modem_downstream_mer_db", samples)
        self.assertNotIn('modem_reading_age_seconds{page="downstream"}', samples)
        check = self.run_probe(empty, "-CHECK", store=store)
        self.assertEqual(check.code, 2)
        self.assertIn("RX missing, MER missing", check.stdout.decode())
        self.assertNotIn("stored", check.stdout.decode())

    def test_a_clock_set_back_gives_no_age(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_probe(good, "-LEVELS", store=store), GOOD_LEVELS)
        gone = self.switch(good, fault="404")
        back = "-1d"
        # A stored time in the future counts as fresh for the four-line report.
        self.assertEqual(self.run_at(gone, back, "-LEVELS", store=store).stdout, GOOD_LEVELS)
        self.assertEqual(self.run_at(gone, back, "-SNR", store=store).stdout, GOOD_SNR)

        check = self.run_at(gone, back, "-CHECK", store=store)
        self.assertEqual(check.code, 2, check.stdout)
        self.assertIn("TX missing (the clock is behind the time the upstream page was last read)",
                      check.stdout.decode())
        document = json.loads(self.run_at(gone, back, "-JSON", store=store).stdout)
        for page in ("upstream", "downstream"):
            self.assertEqual((document[page]["source"], document[page]["age_seconds"]), ("stored", None), page)
        samples = prometheus_samples(self.run_at(gone, back, "-PROMETHEUS", store=store).stdout.decode())
        self.assertFalse([name for name in samples if name.startswith("modem_reading_age_seconds")], samples)
        # -CHECK's decision: a stored reading of unknown age is not current.
        self.assertNotIn("modem_downstream_mer_db", samples)
        verbose = self.run_probe(gone, "-VERBOSE", store=store, extra_env=shifted_clock(back)).stderr
        self.assertIn("downstream: no readings in the page; the clock is behind the time the page was last read", verbose)
        self.assertNotRegex(verbose, r" -\d")

    def test_numbers_are_plain_decimals(self):
        # 0.1, 0.2 and -0.3 leave a 32-bit residue of about 4e-9, which only
        # the four-line reports keep; the mean a person computes is 0. Taken
        # the other way round, extended precision leaves its own, 2^-67 / 3.
        residue = self.start_simulator(tx="50,50", rx="0.1,0.2,-0.3", mer="-0.3,0.2,0.1")
        store = self.new_store()
        line = self.run_probe(residue, "-CHECK", store=store).stdout.decode().splitlines()[0]
        values = perfdata(line)
        self.assertTrue({"mer", "rx", "tx"} <= set(values), line)
        for label, value in values.items():
            self.assertRegex(value, PERFDATA_VALUE, label)
        self.assertEqual(values["rx"], "0")
        self.assertEqual(values["mer"], "-0.0000000000000000000022587545260114674")
        for switch in ("-JSON", "-PROMETHEUS"):
            text = self.run_probe(residue, switch, store=store).stdout.decode()
            self.assertNotRegex(text, r"\de[-+]?\d", switch)
        self.assertEqual(self.run_probe(residue, "-SNR", store=store).stdout, snr_report("0"))
        self.assertEqual(self.run_probe(residue, "-LEVELS", store=store).stdout, levels_report("50000", "20000"))


if __name__ == "__main__":
    harness.main()
