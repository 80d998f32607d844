"""Many probes at once on one store, as when a grapher's runs pile up behind a
slow modem: 16 in parallel, 50 runs each, while a checker reads every value
file in a loop. Every report is right, no read ever sees a torn or foreign
value, and the store ends with the values of a good run."""

import os
import threading
import time

import harness
from value_files import hex_line, now_as_datetime, parse_hex_line
from harness import levels_report, snr_report

PARALLEL = 16
RUNS_EACH = 50
# The whole test stops by itself well within CTest's 300 s.
DEADLINE_SECONDS = 240

EXPECTED_REPORTS = {"-LEVELS": levels_report("42250", "21500"), "-SNR": snr_report("38250")}
VALUE_NAMES = ("LastRX", "LastMER", "LastTX", "LastReport")
STORED_NAMES = ("ModemAddress",) + VALUE_NAMES + ("LastUpstreamPage", "LastDownstreamPage", "UpstreamHistory", "DownstreamHistory")
# Between two rounds of the checker over all value files.
PAUSE_SECONDS = 0.0005

# What the simulator's default pages store: TX 42.25, RX 1.5, MER 38.25.
GOOD_VALUES = {"LastTX": hex_line(42.25), "LastRX": hex_line(1.5), "LastMER": hex_line(38.25)}
# LastReport is compared with the clock; allow for its rounding to a double.
CLOCK_SLACK_DAYS = 2.0 / 86400


class Checker(threading.Thread):
    """Reads every value file over and over until told to stop, and keeps
    whatever it saw that is not a whole value of a good run."""

    def __init__(self, directory, started):
        super().__init__(daemon=True)
        self.directory = directory
        self.started = started
        self.stopping = threading.Event()
        self.reads = 0
        self.bad = []

    def run(self):
        paths = [(name, os.path.join(self.directory, name)) for name in VALUE_NAMES]
        while not self.stopping.is_set():
            for name, path in paths:
                try:
                    fd = os.open(path, os.O_RDONLY)
                except FileNotFoundError:
                    continue  # before the first save
                try:
                    data = os.read(fd, 4096)
                finally:
                    os.close(fd)
                self.reads += 1
                if not self.is_good(name, data) and len(self.bad) < 20:
                    self.bad.append((name, data))
            # Leave the probes most of the processor time.
            time.sleep(PAUSE_SECONDS)

    def is_good(self, name, data):
        if name in GOOD_VALUES:
            return data == GOOD_VALUES[name]
        stamp = parse_hex_line(data)
        return stamp is not None and self.started - CLOCK_SLACK_DAYS <= stamp <= now_as_datetime() + CLOCK_SLACK_DAYS


class LoadTest(harness.ProbeTestCase):
    def test_parallel_runs_on_one_store(self):
        simulator = self.start_simulator(max_seconds=DEADLINE_SECONDS + 30)
        store = self.new_store()
        base = os.path.splitext(os.path.basename(harness.PROBE))[0]
        directory = os.path.join(store, "state", "Software", "Velmarin", base)

        deadline = time.monotonic() + DEADLINE_SECONDS
        checker = Checker(directory, now_as_datetime())
        lock = threading.Lock()
        outcomes = {"good": 0, "wrong": [], "late": 0}

        def worker(index):
            for run in range(RUNS_EACH):
                if time.monotonic() > deadline:
                    with lock:
                        outcomes["late"] += RUNS_EACH - run
                    return
                switch = "-LEVELS" if (index + run) % 2 == 0 else "-SNR"
                try:
                    result = harness.run_probe(simulator.host, switch, store=store, timeout=60)
                except AssertionError as error:  # the run hung
                    result = harness.ProbeResult(None, str(error), None, None)
                with lock:
                    if (result.code, result.stdout, result.stderr) == (0, EXPECTED_REPORTS[switch], ""):
                        outcomes["good"] += 1
                    elif len(outcomes["wrong"]) < 10:
                        outcomes["wrong"].append((switch, result))

        started = time.monotonic()
        checker.start()
        workers = [threading.Thread(target=worker, args=(i,)) for i in range(PARALLEL)]
        for thread in workers:
            thread.start()
        for thread in workers:
            thread.join()
        checker.stopping.set()
        checker.join()
        seconds = time.monotonic() - started

        self.assertEqual(outcomes["wrong"], [])
        self.assertEqual(outcomes["late"], 0, "runs left when the %d s deadline came" % DEADLINE_SECONDS)
        self.assertEqual(outcomes["good"], PARALLEL * RUNS_EACH)
        self.assertEqual(checker.bad, [], "torn or foreign values seen by the checker")
        self.assertGreater(checker.reads, 0)

        # The store holds one good run's values, and nothing else.
        self.assertEqual(sorted(os.listdir(directory)), sorted(STORED_NAMES))
        for name, expected in GOOD_VALUES.items():
            with open(os.path.join(directory, name), "rb") as f:
                self.assertEqual(f.read(), expected, name)
        with open(os.path.join(directory, "LastReport"), "rb") as f:
            self.assertTrue(checker.is_good("LastReport", f.read()))
        print("\n%d runs in %.1f s, %d value reads by the checker"
              % (outcomes["good"], seconds, checker.reads))


if __name__ == "__main__":
    harness.main()
