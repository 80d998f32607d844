"""The probe with a store that is damaged, unreadable, read-only, full or
huge. Whatever the store does, the run completes in bounded time with the
report its pages give, and the values already stored stay whole: a failed
save never truncates or garbles them."""

import ctypes
import errno
import os
import subprocess
import threading
import time
import unittest

import harness
from value_files import hex_line, now_as_datetime, parse_hex_line
import measure
from harness import levels_report, report, snr_report

# The simulator's default pages: TX 42.25, RX 1.5, MER 38.25.
GOOD_LEVELS = levels_report("42250", "21500")
GOOD_SNR = snr_report("38250")
ZEROS = report("0", "0", "0", "0")
# Other pages, so that a report shows whether its readings are fresh.
OTHER_PAGES = {"tx": "30.5", "rx": "-2.5", "mer": "35.5"}
OTHER_LEVELS = levels_report("30500", "17500")
OTHER_SNR = snr_report("35500")

VALUE_NAMES = ("LastRX", "LastMER", "LastTX", "LastReport")
STORED_NAMES = ("ModemAddress",) + VALUE_NAMES + ("LastUpstreamPage", "LastDownstreamPage", "UpstreamHistory", "DownstreamHistory")
# Every run here answers at once; far below the probe's own 30 s stall limit.
QUICK_SECONDS = 15 * harness.SLOWDOWN
UNPRIVILEGED = 65534  # nobody / nogroup

CLONE_NEWNS = 0x00020000

def key_directory(store):
    base = os.path.splitext(os.path.basename(harness.PROBE))[0]
    return os.path.join(store, "state", "Software", "Velmarin", base)


def write_values(store, tx=42.25, rx=1.5, mer=38.25, last_report=None):
    """A store as a good run leaves it, last_report (default now) included."""
    directory = key_directory(store)
    os.makedirs(directory, exist_ok=True)
    values = {"LastTX": tx, "LastRX": rx, "LastMER": mer,
              "LastReport": now_as_datetime() if last_report is None else last_report}
    for name, value in values.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(hex_line(value))


def snapshot(directory):
    """Name -> bytes of every regular file in |directory|."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def run(command, **options):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **options)


_private_mounts = None


def enter_private_mount_namespace():
    """Moves this test process (and so every probe it starts) into a mount
    namespace of its own, so the tmpfs and read-only mounts made here are
    seen by nobody else and vanish with the process. Needs root."""
    global _private_mounts
    if _private_mounts is None:
        _private_mounts = False
        if os.geteuid() == 0:
            libc = ctypes.CDLL(None, use_errno=True)
            if libc.unshare(CLONE_NEWNS) != 0:
                raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNS)")
            run(["mount", "--make-rprivate", "/"])
            _private_mounts = True
    if not _private_mounts:
        raise unittest.SkipTest("mounting needs root")


def drop_privileges():
    os.setgroups([])
    os.setgid(UNPRIVILEGED)
    os.setuid(UNPRIVILEGED)


class StoreFaultTestCase(harness.ProbeTestCase):
    def run_quick(self, simulator, *arguments, **options):
        result = self.run_probe(simulator, *arguments, **options)
        self.assertLess(result.seconds, QUICK_SECONDS, "run took %.1f s" % result.seconds)
        return result

    def mount(self, *arguments, target):
        enter_private_mount_namespace()
        run(["mount", *arguments, target])
        self.addCleanup(run, ["umount", "-l", target])

    def assertOnlyValues(self, directory, names=STORED_NAMES):
        """No temporary file of a failed save is left behind."""
        self.assertEqual(sorted(os.listdir(directory)), sorted(names))


class DamagedValueTest(StoreFaultTestCase):
    """What anything with access to the store may have left in a value file."""

    CASES = [
        # name, file contents, SNR line 1 when the downstream page fails
        ("a good value", hex_line(35.5), "35500"),
        ("another type", b"dword:0000002a\n", "0"),
        ("4 bytes", b"hex:00,00,80,3f\n", "0"),
        ("16 bytes", b"hex:" + b",".join([b"00"] * 16) + b"\n", "0"),
        ("a NaN pattern", b"hex:01,00,00,00,00,00,f8,7f\n", "0"),
        ("an infinity", b"hex:00,00,00,00,00,00,f0,7f\n", "0"),
        ("beyond the float range", hex_line(1e300), "0"),
        ("cut short", hex_line(35.5)[:14], "0"),
        ("empty", b"", "0"),
        ("binary garbage", bytes(range(256)) * 4, "0"),
    ]

    def test_damaged_mer_gives_default_and_is_replaced_by_the_next_good_reading(self):
        modem = self.start_simulator()
        for name, contents, expected in self.CASES:
            with self.subTest(name):
                failing = modem = self.switch(modem, downstream_fault="refuse")
                store = self.new_store()
                write_values(store)
                path = os.path.join(key_directory(store), "LastMER")
                with open(path, "wb") as f:
                    f.write(contents)
                # The upstream page renews LastReport, so the stored MER is
                # fresh: only its own damage can keep it out of the report.
                self.assertCleanReport(self.run_quick(failing, "-SNR", store=store), snr_report(expected))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), contents, "a failed page saved nothing")

                good = modem = self.switch(modem)
                self.assertCleanReport(self.run_quick(good, "-SNR", store=store), GOOD_SNR)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), hex_line(38.25))
                self.assertOnlyValues(key_directory(store))

    def test_damaged_last_report_makes_the_stored_readings_stale(self):
        failing = self.start_simulator(fault="refuse")
        for name, contents in [
            ("a good time", hex_line(now_as_datetime())),
            ("garbage", b"hex:zz,00\n"),
            ("a NaN pattern", b"hex:01,00,00,00,00,00,f8,7f\n"),
            ("empty", b""),
        ]:
            with self.subTest(name):
                store = self.new_store()
                write_values(store)
                with open(os.path.join(key_directory(store), "LastReport"), "wb") as f:
                    f.write(contents)
                expected = GOOD_LEVELS if name == "a good time" else ZEROS
                self.assertCleanReport(self.run_quick(failing, "-LEVELS", store=store), expected)


class OddFileTest(StoreFaultTestCase):
    """Things that are not regular files where a value should be."""

    def make_directory(self, path):
        os.mkdir(path)
        with open(os.path.join(path, "inside"), "wb") as f:
            f.write(hex_line(35.5))

    CASES = [
        ("a directory", make_directory),
        ("an empty directory", lambda self, path: os.mkdir(path)),
        ("a FIFO", lambda self, path: os.mkfifo(path)),
        ("a link to /dev/zero", lambda self, path: os.symlink("/dev/zero", path)),
        ("a dangling link", lambda self, path: os.symlink(path + ".missing", path)),
        ("a link loop", lambda self, path: os.symlink(path, path)),
    ]

    def test_odd_file_gives_default_and_never_hangs_the_run(self):
        modem = self.start_simulator()
        for name, make in self.CASES:
            with self.subTest(name):
                failing = modem = self.switch(modem, downstream_fault="refuse")
                store = self.new_store()
                write_values(store, rx=-2.5)
                directory = key_directory(store)
                path = os.path.join(directory, "LastMER")
                os.remove(path)
                make(self, path)
                # RX still comes from the store; the MER cannot.
                self.assertCleanReport(self.run_quick(failing, "-SNR", store=store), snr_report("0"))
                self.assertCleanReport(self.run_quick(failing, "-LEVELS", store=store),
                                       levels_report("42250", "17500"))

                # A good page saves what it can: the other values are renewed,
                # and a directory is never clobbered.
                good = modem = self.switch(modem)
                self.assertCleanReport(self.run_quick(good, "-LEVELS", store=store), GOOD_LEVELS)
                values = snapshot(directory)
                self.assertEqual(values["LastRX"], hex_line(1.5))
                self.assertEqual(values["LastTX"], hex_line(42.25))
                if name.endswith("directory"):
                    self.assertTrue(os.path.isdir(path))
                else:
                    self.assertEqual(values["LastMER"], hex_line(38.25))
                self.assertOnlyValues(directory)


class UnreadableStoreTest(StoreFaultTestCase):
    """Permission bits do not stop root, so the probe runs as nobody here."""

    def private_store(self):
        store = self.new_store()
        write_values(store, rx=-2.5, mer=35.5)
        for path, _, files in os.walk(store):
            os.chown(path, UNPRIVILEGED, UNPRIVILEGED)
            for name in files:
                os.chown(os.path.join(path, name), UNPRIVILEGED, UNPRIVILEGED)
        return store

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("changing to another user needs root")

    def test_unreadable_value_file(self):
        store = self.private_store()
        path = os.path.join(key_directory(store), "LastMER")
        os.chown(path, 0, 0)
        os.chmod(path, 0)
        failing = self.start_simulator(downstream_fault="refuse")
        result = self.run_quick(failing, "-LEVELS", store=store, preexec_fn=drop_privileges)
        self.assertCleanReport(result, levels_report("42250", "17500"))
        result = self.run_quick(failing, "-SNR", store=store, preexec_fn=drop_privileges)
        self.assertCleanReport(result, snr_report("0"))

        # The key is ours, so a good reading replaces the value it could not read.
        good = self.switch(failing)
        result = self.run_quick(good, "-SNR", store=store, preexec_fn=drop_privileges)
        self.assertCleanReport(result, GOOD_SNR)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), hex_line(38.25))

    def test_unreadable_key(self):
        store = self.private_store()
        directory = key_directory(store)
        before = snapshot(directory)
        os.chown(directory, 0, 0)
        os.chmod(directory, 0o700)
        good = self.start_simulator(**OTHER_PAGES)
        result = self.run_quick(good, "-LEVELS", store=store, preexec_fn=drop_privileges)
        self.assertCleanReport(result, OTHER_LEVELS)
        failing = self.switch(good, fault="refuse")
        result = self.run_quick(failing, "-LEVELS", store=store, preexec_fn=drop_privileges)
        self.assertCleanReport(result, ZEROS)
        self.assertEqual(snapshot(directory), before)


class HugeValueTest(StoreFaultTestCase):
    """A value file of 1 GiB: the store reads no more than a value takes."""

    GIB = 1 << 30

    def run_measured(self, simulator, *arguments, store):
        result, peak_kib = measure.run_measured(simulator.host, *arguments, store=store)
        self.assertLess(result.seconds, QUICK_SECONDS, "run took %.1f s" % result.seconds)
        return result, peak_kib

    def test_huge_value_file_is_not_read_whole(self):
        failing = self.start_simulator(downstream_fault="refuse")
        baseline_store = self.new_store()
        write_values(baseline_store, mer=35.5)
        result, baseline_kib = self.run_measured(failing, "-SNR", store=baseline_store)
        self.assertCleanReport(result, OTHER_SNR)

        for name, head in [("zeros", b""), ("a good value, then zeros", hex_line(35.5))]:
            with self.subTest(name):
                store = self.new_store()
                write_values(store, mer=35.5)
                path = os.path.join(key_directory(store), "LastMER")
                with open(path, "wb") as f:
                    f.write(head)
                    f.truncate(self.GIB)  # sparse: no disk taken
                result, peak_kib = self.run_measured(failing, "-SNR", store=store)
                self.assertCleanReport(result, snr_report("0"))
                # Reading even 1% of the file would show up here.
                self.assertLess(peak_kib, baseline_kib + 8 * 1024,
                                "peak %d KiB, %d KiB without the huge file" % (peak_kib, baseline_kib))
                self.assertEqual(os.path.getsize(path), self.GIB)
                print("\n1 GiB value file (%s): %.2f s, peak %d KiB (%d KiB without it)"
                      % (name, result.seconds, peak_kib, baseline_kib))

                good = self.switch(failing)
                self.assertCleanReport(self.run_quick(good, "-SNR", store=store), GOOD_SNR)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(64), hex_line(38.25))
                failing = self.switch(good, downstream_fault="refuse")


class ReadOnlyStoreTest(StoreFaultTestCase):
    """A read-only mount stops root too."""

    def test_read_only_key(self):
        store = self.new_store()
        good = self.start_simulator()
        self.assertCleanReport(self.run_quick(good, "-LEVELS", store=store), GOOD_LEVELS)
        directory = key_directory(store)
        before = snapshot(directory)
        self.mount("--bind", directory, target=directory)
        run(["mount", "-o", "remount,bind,ro", directory])

        other = self.start_simulator(**OTHER_PAGES)
        for switch, expected in (("-LEVELS", OTHER_LEVELS), ("-SNR", OTHER_SNR)):
            self.assertCleanReport(self.run_quick(other, switch, store=store), expected)
        self.assertEqual(snapshot(directory), before)
        # Without full access to the key nothing is loaded either, as with a
        # registry key the process may only read: the stored readings are
        # not used.
        failing = self.switch(good, fault="refuse")
        self.assertCleanReport(self.run_quick(failing, "-LEVELS", store=store), ZEROS)
        self.assertEqual(snapshot(directory), before)

    def test_read_only_store_before_the_first_run(self):
        store = self.new_store()
        state = os.path.join(store, "state")
        os.mkdir(state)
        self.mount("-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", target=state)
        good = self.start_simulator()
        self.assertCleanReport(self.run_quick(good, "-LEVELS", store=store), GOOD_LEVELS)
        self.assertEqual(os.listdir(state), [])

    def test_store_under_a_file(self):
        store = self.new_store()
        blocker = os.path.join(store, "not-a-directory")
        with open(blocker, "wb") as f:
            f.write(b"x")
        good = self.start_simulator()
        result = self.run_quick(good, "-LEVELS", store=store,
                                extra_env={"XDG_STATE_HOME": os.path.join(blocker, "state")})
        self.assertCleanReport(result, GOOD_LEVELS)


class FullDiskTest(StoreFaultTestCase):
    """The store on a tiny tmpfs that is then filled to the last block or the
    last inode."""

    def full_store(self, fill):
        store = self.new_store()
        state = os.path.join(store, "state")
        os.mkdir(state)
        self.mount("-t", "tmpfs", "-o", "size=256k,nr_inodes=64,mode=0700", "tmpfs", target=state)
        good = self.start_simulator()
        self.assertCleanReport(self.run_quick(good, "-LEVELS", store=store), GOOD_LEVELS)
        fill(state)
        # The same modem reads other pages from now on.
        return store, self.switch(good, **OTHER_PAGES)

    @staticmethod
    def fill_blocks(state):
        with open(os.path.join(state, "filler"), "wb", buffering=0) as f:
            block = b"\xa5" * 4096
            try:
                while True:
                    f.write(block)
            except OSError as error:
                if error.errno != errno.ENOSPC:
                    raise

    @staticmethod
    def fill_inodes(state):
        try:
            for n in range(1000):
                open(os.path.join(state, "inode%d" % n), "wb").close()
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise

    def test_full_disk_keeps_the_stored_values_whole(self):
        old = {"LastTX": hex_line(42.25), "LastRX": hex_line(1.5), "LastMER": hex_line(38.25)}
        new = {"LastTX": hex_line(30.5), "LastRX": hex_line(-2.5), "LastMER": hex_line(35.5)}
        for name, fill in (("no block left", self.fill_blocks), ("no inode left", self.fill_inodes)):
            with self.subTest(name):
                store, other = self.full_store(fill)
                directory = key_directory(store)
                for switch, expected in (("-LEVELS", OTHER_LEVELS), ("-SNR", OTHER_SNR)):
                    self.assertCleanReport(self.run_quick(other, switch, store=store), expected)
                # Each value is whole: the older one where the save found no
                # room, the newer one where it did; never a part of either.
                values = snapshot(directory)
                for value in old:
                    self.assertIn(values.get(value), (old[value], new[value]), value)
                self.assertIsNotNone(parse_hex_line(values.get("LastReport", b"")))
                self.assertOnlyValues(directory)

                # Moments later the modem fails: the stored values stand in.
                failing = self.switch(other, fault="refuse")
                stored_levels = levels_report("42250" if values["LastTX"] == old["LastTX"] else "30500",
                                              "21500" if values["LastRX"] == old["LastRX"] else "17500")
                self.assertCleanReport(self.run_quick(failing, "-LEVELS", store=store), stored_levels)

                # Room again: the store works as before.
                state = os.path.join(store, "state")
                for entry in os.listdir(state):
                    if entry != "Software":
                        os.remove(os.path.join(state, entry))
                other = self.switch(failing, **OTHER_PAGES)
                self.assertCleanReport(self.run_quick(other, "-SNR", store=store), OTHER_SNR)
                self.assertEqual(snapshot(directory)["LastMER"], new["LastMER"])
                other.stop()
                failing.stop()


class KilledWhileSavingTest(StoreFaultTestCase):
    """The probe killed at any moment of its run, a save included, while
    another process reads the values: each value file holds the old value or
    the new one, whole, at every moment. Saves are not synced to the disk,
    so this is the whole of what a killed writer may leave."""

    KILLS = 80
    # Bounded whatever the machine's speed.
    MAX_SECONDS = 60

    def test_killed_runs_never_tear_a_value(self):
        store = self.new_store()
        write_values(store, tx=30.5, rx=-2.5, mer=35.5)
        directory = key_directory(store)
        simulator = self.start_simulator()
        env = harness.probe_environment(simulator.host, store)
        allowed = {
            "LastTX": {hex_line(30.5), hex_line(42.25)},
            "LastRX": {hex_line(-2.5), hex_line(1.5)},
            "LastMER": {hex_line(35.5), hex_line(38.25)},
        }
        torn = []
        reads = [0]
        stop = threading.Event()

        def read_values():
            while not stop.is_set():
                for name in VALUE_NAMES:
                    with open(os.path.join(directory, name), "rb") as f:
                        data = f.read()
                    reads[0] += 1
                    whole = data in allowed[name] if name in allowed else parse_hex_line(data) is not None
                    if not whole and len(torn) < 10:
                        torn.append((name, data))

        reader = threading.Thread(target=read_values)
        reader.start()
        try:
            # A whole run takes some milliseconds; kill at spread-out moments
            # within it, the saves included.
            ends = time.monotonic() + self.MAX_SECONDS
            for kill in range(self.KILLS):
                if time.monotonic() > ends:
                    break
                delay = kill * 0.003
                harness.require_private_network()
                process = subprocess.Popen([harness.PROBE, "-LEVELS"], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                process.kill()
                process.wait()
                values = snapshot(directory)
                for name, choices in allowed.items():
                    self.assertIn(values.get(name), choices, "%s after a kill at %.3f s" % (name, delay))
                self.assertIsNotNone(parse_hex_line(values.get("LastReport", b"")), "LastReport")
        finally:
            stop.set()
            reader.join()
        self.assertEqual(torn, [], "a reader saw a torn value")
        self.assertGreater(reads[0], 0)
        # A run that is left alone still works with what the kills left, and
        # so does one that bridges from it.
        self.assertCleanReport(self.run_quick(simulator, "-LEVELS", store=store), GOOD_LEVELS)
        self.assertCleanReport(self.run_quick(self.switch(simulator, fault="refuse"), "-SNR", store=store), GOOD_SNR)

    def test_files_left_by_killed_saves_are_swept_away(self):
        # A save killed between creating its temporary file and renaming it
        # leaves that file behind (22 of 200 runs killed at 30 to 70 ms did).
        # The next save removes such files once they are old enough that no
        # writer can still be at work on them, so a store whose runs are
        # killed now and then does not grow without end; a young one may be a
        # save in progress and stays.
        store = self.new_store()
        write_values(store)
        directory = key_directory(store)
        # Temporary files as the store names them: one a save killed an hour
        # ago left, one of a save still under way.
        left_over = os.path.join(directory, "%~0123456789abcdef")
        in_progress = os.path.join(directory, "%~fedcba9876543210")
        for name in (left_over, in_progress):
            with open(name, "wb") as f:
                f.write(hex_line(30.5))
        an_hour_ago = time.time() - 3600
        os.utime(left_over, (an_hour_ago, an_hour_ago))
        good = self.start_simulator()
        self.assertCleanReport(self.run_quick(good, "-LEVELS", store=store), GOOD_LEVELS)
        self.assertOnlyValues(directory, STORED_NAMES + (os.path.basename(in_progress),))


if __name__ == "__main__":
    harness.main()
