"""The stored readings of the real probe: the value files a good run leaves,
the bridge over failed pages within 11 minutes, values changed from outside,
and the store location chosen from the executable's name."""

import os
import shutil
import struct
import subprocess
import tempfile
import time

import harness
from harness import levels_report, report, snr_report

# The simulator's default pages (all exact in 32 bits) and their report.
GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")
ZERO_LEVELS = report("0", "0", "0", "0")
DEFAULTS = {"LastTX": 42.25, "LastRX": 1.5, "LastMER": 38.25}
VALUE_NAMES = ("LastRX", "LastMER", "LastTX", "LastReport")
# When each page was last read with readings, for the monitoring formats.
PAGE_TIME_NAMES = ("LastUpstreamPage", "LastDownstreamPage")
# Each page's error counters per channel, the baseline of their growth.
COUNTER_NAMES = ("UpstreamHistory", "DownstreamHistory")
# ModemAddress names the modem the values belong to.
STORED_NAMES = ("ModemAddress",) + VALUE_NAMES + PAGE_TIME_NAMES + COUNTER_NAMES

SECONDS_PER_DAY = 86400.0
DAYS_FROM_1899_TO_1970 = 25569


def now_datetime():
    """The current UTC time as the probe stores it: days since 1899-12-30."""
    return DAYS_FROM_1899_TO_1970 + time.time() / SECONDS_PER_DAY


def minutes_ago(minutes):
    return now_datetime() - minutes / 1440.0


def value_line(number):
    """A stored double in the store's one-line form."""
    return "hex:" + ",".join("%02x" % b for b in struct.pack("<d", number)) + "\n"


def parse_value_line(text):
    """The double in a value file, or None when the text is not a whole value."""
    if not text.startswith("hex:") or not text.endswith("\n"):
        return None
    pairs = text[4:-1].split(",")
    if len(pairs) != 8 or any(len(p) != 2 for p in pairs):
        return None
    try:
        return struct.unpack("<d", bytes(int(p, 16) for p in pairs))[0]
    except ValueError:
        return None


def base_name(path):
    name = os.path.basename(path)
    return name.rsplit(".", 1)[0] if "." in name else name


class StoreTestCase(harness.ProbeTestCase):
    def key_directory(self, store):
        return os.path.join(store, "state", "Software", "Velmarin", base_name(harness.PROBE))

    def read_values(self, key_directory, names=VALUE_NAMES):
        values = {}
        for name in names:
            path = os.path.join(key_directory, name)
            if os.path.exists(path):
                with open(path, encoding="ascii") as f:
                    values[name] = parse_value_line(f.read())
        return values

    def write_value(self, store, name, text):
        directory = self.key_directory(store)
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(text.encode("latin-1"))

    def snapshot(self, store):
        """Every file of the store and its bytes."""
        files = {}
        for directory, _, names in os.walk(store):
            for name in names:
                path = os.path.join(directory, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, store)] = f.read()
        return files

    def assertGoodValuesStored(self, key_directory, before, after):
        values = self.read_values(key_directory)
        self.assertEqual(set(values), set(VALUE_NAMES), key_directory)
        for name, number in DEFAULTS.items():
            self.assertEqual(values[name], number, name)
        # The stamp is the run's UTC time, to the millisecond.
        self.assertGreaterEqual(values["LastReport"], before - 0.001 / SECONDS_PER_DAY)
        self.assertLessEqual(values["LastReport"], after + 0.001 / SECONDS_PER_DAY)
        # Each page's time is that of the same run.
        for name, stamp in self.read_values(key_directory, PAGE_TIME_NAMES).items():
            self.assertGreaterEqual(stamp, before - 0.001 / SECONDS_PER_DAY, name)
            self.assertLessEqual(stamp, after + 0.001 / SECONDS_PER_DAY, name)
        self.assertEqual(sorted(os.listdir(key_directory)), sorted(STORED_NAMES), "stray files")


class StoredValuesTest(StoreTestCase):
    def test_good_run_stores_widened_readings_and_the_time(self):
        simulator = self.start_simulator()
        store = self.new_store()
        before = now_datetime()
        self.assertCleanReport(self.run_probe(simulator, "-LEVELS", store=store), GOOD_LEVELS)
        after = now_datetime()
        directory = self.key_directory(store)
        self.assertGoodValuesStored(directory, before, after)
        with open(os.path.join(directory, "LastTX"), encoding="ascii") as f:
            self.assertEqual(f.read(), "hex:00,00,00,00,00,20,45,40\n")
        self.assertEqual(os.stat(directory).st_mode & 0o777, 0o700)

    def test_first_run_with_both_pages_failing_writes_nothing(self):
        gone = self.start_simulator(fault="refuse")
        store = self.new_store()
        self.assertCleanReport(self.run_probe(gone, "-LEVELS", store=store), ZERO_LEVELS)
        self.assertEqual(os.listdir(store), [])

    def test_failed_pages_report_stored_readings_for_11_minutes(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_probe(good, "-LEVELS", store=store), GOOD_LEVELS)
        gone = self.switch(good, fault="refuse")
        # The modem gone some minutes after the good run: faked by moving the
        # stored time back.
        cases = [(5, GOOD_LEVELS, GOOD_SNR), (10.9, GOOD_LEVELS, GOOD_SNR),
                 (12, ZERO_LEVELS, snr_report("0")), (-60, GOOD_LEVELS, GOOD_SNR)]
        for minutes, levels, snr in cases:
            with self.subTest(minutes=minutes):
                stamp = value_line(minutes_ago(minutes))
                self.write_value(store, "LastReport", stamp)
                before = self.snapshot(store)
                self.assertCleanReport(self.run_probe(gone, "-LEVELS", store=store), levels)
                self.assertCleanReport(self.run_probe(gone, "-SNR", store=store), snr)
                self.assertEqual(self.snapshot(store), before, "a failed run changed the store")

    def test_good_upstream_renews_the_time_for_a_failed_downstream(self):
        store = self.new_store()
        for name, number in DEFAULTS.items():
            self.write_value(store, name, value_line(number))
        self.write_value(store, "LastReport", value_line(minutes_ago(120)))
        simulator = self.start_simulator(tx="50,51", downstream_fault="500")
        before = now_datetime()
        self.assertCleanReport(self.run_probe(simulator, "-LEVELS", store=store),
                               levels_report("50500", "21500"))
        values = self.read_values(self.key_directory(store))
        self.assertEqual(values["LastTX"], 50.5)
        self.assertEqual(values["LastRX"], 1.5)
        self.assertGreaterEqual(values["LastReport"], before - 0.001 / SECONDS_PER_DAY)

    def test_values_changed_from_outside(self):
        # Whatever is in the files, a failed run reports something sound and
        # leaves the files as they are.
        gone = self.start_simulator(fault="refuse")
        fresh = value_line(minutes_ago(1))
        cases = [
            ("well formed", {"LastTX": value_line(41.5)}, levels_report("41500", "21500")),
            ("a dword", {"LastTX": "dword:0000002a\n"}, levels_report("0", "21500")),
            ("4 bytes", {"LastTX": "hex:00,00,26,42\n"}, levels_report("0", "21500")),
            ("NaN", {"LastTX": "hex:00,00,00,00,00,00,f8,7f\n"}, levels_report("0", "21500")),
            ("beyond float range", {"LastTX": value_line(1e39)}, levels_report("0", "21500")),
            ("infinite RX", {"LastRX": value_line(float("inf"))}, levels_report("42250", "20000")),
            ("garbage", {"LastTX": "\x00\xff" * 100}, levels_report("0", "21500")),
            ("stamp is a dword", {"LastReport": "dword:00000001\n"}, ZERO_LEVELS),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                store = self.new_store()
                for value_name, number in DEFAULTS.items():
                    self.write_value(store, value_name, value_line(number))
                for value_name in ("LastReport",) + PAGE_TIME_NAMES:
                    self.write_value(store, value_name, fresh)
                for value_name, text in files.items():
                    self.write_value(store, value_name, text)
                before = self.snapshot(store)
                self.assertCleanReport(self.run_probe(gone, "-LEVELS", store=store), expected)
                self.assertEqual(self.snapshot(store), before)


class StoreLocationTest(StoreTestCase):
    """Copies of the probe under other names. Each runs in a private mount
    namespace with a temporary directory bound over /var/lib, so the
    machine-wide store can be checked without touching the real one."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root for a private mount namespace")

    def run_named_copy(self, simulator, file_name, store, machine):
        directory = tempfile.mkdtemp(prefix="e2e-exe.")
        self.addCleanup(shutil.rmtree, directory, True)
        copy = os.path.join(directory, file_name)
        shutil.copy2(harness.PROBE, copy)
        harness.require_private_network()
        command = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                   'mount --bind "$1" /var/lib && exec "$2" -LEVELS', "sh", machine, copy]
        completed = subprocess.run(command, env=harness.probe_environment(simulator.host, store),
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return completed

    def test_executable_name_chooses_company_and_root(self):
        simulator = self.start_simulator()
        cases = [
            ("kestrane.exe", "machine", "Ostrevan", "kestrane"),
            ("KESTRANE.EXE", "machine", "Ostrevan", "KESTRANE"),
            ("KeStRaNe.eXe", "machine", "Ostrevan", "KeStRaNe"),
            ("kestrane", "user", "Velmarin", "kestrane"),
            ("kestrane.exe.bak", "user", "Velmarin", "kestrane.exe"),
            ("probe.v2", "user", "Velmarin", "probe"),
        ]
        for file_name, root, company, base in cases:
            with self.subTest(file_name):
                store = self.new_store()
                machine = self.new_store()
                before = now_datetime()
                completed = self.run_named_copy(simulator, file_name, store, machine)
                after = now_datetime()
                self.assertEqual((completed.returncode, completed.stdout, completed.stderr),
                                 (0, GOOD_LEVELS, b""))
                used, unused = (machine, store) if root == "machine" else (
                    os.path.join(store, "state"), machine)
                key = os.path.join(used, "Software", company, base)
                self.assertGoodValuesStored(key, before, after)
                self.assertEqual(os.listdir(os.path.join(used, "Software")), [company])
                self.assertEqual(os.listdir(unused), [])
                if root == "machine":
                    self.assertEqual(os.stat(key).st_mode & 0o777, 0o755)


if __name__ == "__main__":
    harness.main()
