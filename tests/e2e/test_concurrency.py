"""Many probes sharing one store at once: every value file a reader opens is
always one whole value, no run ever sees a torn one, and nothing is left
behind. Bounded: 8 probes in parallel, 20 runs each."""

import concurrent.futures
import os
import threading

import harness
from harness import levels_report
from test_store import DEFAULTS, STORED_NAMES, VALUE_NAMES, StoreTestCase, now_datetime, parse_value_line

GOOD_LEVELS = levels_report("42250", "21500")
PARALLEL = 8
RUNS_EACH = 20
MILLISECOND = 1 / 86400000.0


class ConcurrentStoreTest(StoreTestCase):
    def test_parallel_probes_never_tear_a_value(self):
        good = self.start_simulator()
        # Half the runs give up on the modem at once (a budget of a
        # millisecond) and bridge from the store that the other half keeps
        # rewriting: a torn read would show as a zero report. The stored
        # readings are the modem's own, so both halves ask the same address.
        gone = {"MODEMPROBE_TIMEOUT": "0.001"}
        store = self.new_store()
        started = now_datetime()
        self.assertCleanReport(self.run_probe(good, "-LEVELS", store=store), GOOD_LEVELS)
        key_directory = self.key_directory(store)

        stop = threading.Event()
        reads = []
        bad_reads = []

        def check_files():
            while not stop.is_set():
                for name in VALUE_NAMES:
                    with open(os.path.join(key_directory, name), "rb") as f:
                        text = f.read()
                    number = parse_value_line(text.decode("latin-1"))
                    reads.append(name)
                    if number is None or (name in DEFAULTS and number != DEFAULTS[name]) or (
                            name == "LastReport" and number < started - MILLISECOND):
                        bad_reads.append((name, text))

        def runs(worker):
            results = []
            for run in range(RUNS_EACH):
                extra = None if (worker + run) % 2 == 0 else gone
                results.append(self.run_probe(good, "-LEVELS", store=store, timeout=60, extra_env=extra))
            return results

        checker = threading.Thread(target=check_files)
        checker.start()
        try:
            with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
                results = [r for batch in pool.map(runs, range(PARALLEL)) for r in batch]
        finally:
            stop.set()
            checker.join()

        self.assertEqual(len(results), PARALLEL * RUNS_EACH)
        for result in results:
            self.assertCleanReport(result, GOOD_LEVELS)
        self.assertGreater(len(reads), 0)
        self.assertEqual(bad_reads, [])
        # No temporary file of any write stays behind.
        self.assertEqual(sorted(os.listdir(key_directory)), sorted(STORED_NAMES))
        finished = now_datetime()
        values = self.read_values(key_directory)
        self.assertGreaterEqual(values["LastReport"], started - MILLISECOND)
        self.assertLessEqual(values["LastReport"], finished + MILLISECOND)


if __name__ == "__main__":
    harness.main()
