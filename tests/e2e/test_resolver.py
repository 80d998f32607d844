"""The probe when the modem or the proxy is named by a host name whose DNS
server never answers: the lookup cannot be called off, but the run still ends
within its budget with its report, exit code 0, and the store as usual. Every
run is timed from outside the process."""

import os
import subprocess
import time

import harness
from harness import levels_report, report
from silent_resolver import MODEM_NAME, PROXY_NAME, SilentResolver

GOOD_LEVELS = levels_report("42250", "21500")
ZEROS = report("0", "0", "0", "0")

BUDGET_SECONDS = 2.0
# Start-up, the namespace, exit and a busy machine on top of the budget.
SLACK_SECONDS = 1.5 * harness.SLOWDOWN

# A probe that waits for the lookup would take a minute or more.
GIVE_UP_SECONDS = 30

# name: (MODEMPROBE_MODEM, or None for the simulator's address; http_proxy)
CASES = {
    "modem named by a silent name": (MODEM_NAME, None),
    "proxy named by a silent name": (None, "http://%s:3128" % PROXY_NAME),
}


class SilentResolverTest(harness.ProbeTestCase):
    def setUp(self):
        self.resolver = SilentResolver()
        self.addCleanup(self.resolver.stop)

    def run_silent(self, simulator, modem_name, proxy, store):
        """One -LEVELS run resolving through the silent server, timed: against
        |modem_name| when given, else the simulator, through |proxy| if any."""
        harness.require_private_network()
        extra = {"MODEMPROBE_TIMEOUT": str(BUDGET_SECONDS)}
        if proxy:
            extra["http_proxy"] = proxy
        env = harness.probe_environment(simulator.host, store, extra)
        if modem_name:
            env[harness.OVERRIDE_VARIABLE] = modem_name
        started = time.monotonic()
        try:
            completed = subprocess.run(self.resolver.command(harness.PROBE, "-LEVELS"), env=env,
                                       stdin=subprocess.DEVNULL, capture_output=True, timeout=GIVE_UP_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError("the probe did not end within %d s" % GIVE_UP_SECONDS) from None
        return harness.ProbeResult(completed.stdout, completed.stderr.decode(errors="replace"),
                                   completed.returncode, time.monotonic() - started)

    def test_a_silent_lookup_ends_within_the_budget_with_the_report(self):
        for name, (modem_name, proxy) in CASES.items():
            for after_good_run in (False, True):
                with self.subTest(name, after_good_run=after_good_run):
                    simulator = self.start_simulator()
                    store = self.new_store()
                    expected = ZEROS
                    if after_good_run:
                        self.assertCleanReport(self.run_probe(simulator, "-LEVELS", store=store), GOOD_LEVELS)
                        # Read moments ago: the stored readings stand in, for
                        # that modem; a modem asked by a name is another one.
                        expected = ZEROS if modem_name else GOOD_LEVELS
                    stored_before = self.stored_values(store)
                    asked_before = len(self.resolver.queries())
                    result = self.run_silent(simulator, modem_name, proxy, store)
                    self.assertCleanReport(result, expected, name)
                    self.assertLess(result.seconds, BUDGET_SECONDS + SLACK_SECONDS,
                                    "%s: %.2f s" % (name, result.seconds))
                    # The name went to the silent server, which is what held
                    # the lookup; a lookup that failed at once proves nothing.
                    asked = self.resolver.queries()[asked_before:]
                    self.assertIn(modem_name or PROXY_NAME, asked)
                    # Nothing went past the proxy to the modem's address.
                    self.assertEqual(simulator.request_paths(), [harness.UPSTREAM_PATH, harness.DOWNSTREAM_PATH]
                                     if after_good_run else [])
                    self.assertEqual(self.stored_values(store), stored_before)
                    simulator.stop()

    @staticmethod
    def stored_values(store):
        """Every stored file's bytes by path."""
        values = {}
        for directory, _, files in os.walk(store):
            for name in files:
                with open(os.path.join(directory, name), "rb") as f:
                    values[os.path.relpath(os.path.join(directory, name), store)] = f.read()
        return values


if __name__ == "__main__":
    harness.main()
