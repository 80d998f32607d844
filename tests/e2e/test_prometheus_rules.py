"""The example alerts of examples/prometheus on a day-long one-page outage:
the downstream page answers 500 from the fifth minute on while the upstream
page reads. The probe runs through the day on one store under a moved wall
clock; what each run writes is the input of `promtool test rules`, held until
the next run as the textfile collector serves it. The MRTG reports keep
bridging on the good upstream page all day; Prometheus drops the stored
downstream readings after 11 minutes of their own page's age, so the alerts
fire and stay firing."""

import os
import subprocess
import tempfile

import harness
from test_ages import shifted_clock
from test_prometheus import samples

RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "prometheus",
                     "modemprobe.rules.yml")
DAY_MINUTES = 24 * 60
OUTAGE_STARTS = 5
# Every 5 minutes for the first hour, then hourly.
RUN_MINUTES = list(range(0, 60, 5)) + list(range(60, DAY_MINUTES + 1, 60))


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


class ExampleAlertsTest(harness.ProbeTestCase):
    def run_day(self):
        """minute -> {series: value} of each run."""
        simulator = self.start_simulator()
        simulator.failing = False
        store = self.new_store()
        runs = {}
        first_line_1 = None
        for minute in RUN_MINUTES:
            if minute >= OUTAGE_STARTS and not simulator.failing:
                # The same modem, its downstream page failing from now on.
                simulator = self.switch(simulator, downstream_fault="500")
                simulator.failing = True
            result = self.run_probe(simulator, "-PROMETHEUS", store=store, extra_env=shifted_clock("+%dm" % minute))
            self.assertEqual((result.code, result.stderr), (0, ""), minute)
            runs[minute] = samples(result.stdout.decode(), "modem_")
            levels = self.run_probe(simulator, "-LEVELS", store=store, extra_env=shifted_clock("+%dm" % minute))
            # The bridge: the good upstream page keeps the stored RX in line 1
            # all day, as it was read at the start.
            line_1 = levels.stdout.split(b"\r\n")[0]
            first_line_1 = first_line_1 if minute else line_1
            self.assertNotEqual(line_1, b"0", minute)
            self.assertEqual(line_1, first_line_1, minute)
        return runs

    def test_example_alerts_fire_through_a_day_long_outage(self):
        promtool = harness.require_program("promtool", "prometheus")
        runs = self.run_day()
        self.assertIn("modem_downstream_mer_db", runs[10], "stored readings 10 minutes old are current")
        self.assertNotIn("modem_downstream_mer_db", runs[15])
        self.assertNotIn("modem_downstream_rx_dbmv", runs[DAY_MINUTES])
        # The real time the runs took adds a little to the moved clock.
        self.assertAlmostEqual(float(runs[DAY_MINUTES]['modem_reading_age_seconds{page="downstream"}']),
                               DAY_MINUTES * 60.0, delta=60)

        series = sorted(set().union(*runs.values()))
        lines = ["rule_files:", "  - " + quoted(os.path.abspath(RULES)), "evaluation_interval: 1m", "tests:",
                 "  - interval: 1m", "    input_series:"]
        for name in series:
            values, last = [], None
            for minute in range(DAY_MINUTES + 1):
                if minute in runs:
                    last = runs[minute]
                values.append(last.get(name, "_"))
            lines += ["      - series: " + quoted(name), "        values: " + quoted(" ".join(values))]
        lines.append("    alert_rule_test:")
        down = '{page: downstream}'
        expected = [
            # Ten minutes in, the stored readings are current and nothing fires.
            (10, "ModemPageNotRead", []), (10, "ModemReadingsOld", []), (10, "ModemMerMissing", []),
            (60, "ModemPageNotRead", [down]), (60, "ModemReadingsOld", [down]), (60, "ModemMerMissing", ["{}"]),
            (DAY_MINUTES, "ModemPageNotRead", [down]), (DAY_MINUTES, "ModemReadingsOld", [down]),
            (DAY_MINUTES, "ModemMerMissing", ["{}"]),
            (DAY_MINUTES, "ModemChannelNotLocked", []), (DAY_MINUTES, "ModemT4Timeouts", []),
        ]
        for minute, alert, labels in expected:
            lines += ["      - eval_time: %dm" % minute, "        alertname: " + alert]
            if labels:
                lines.append("        exp_alerts:")
                lines += ["          - exp_labels: " + label for label in labels]
            else:
                lines.append("        exp_alerts: []")
        directory = tempfile.mkdtemp(prefix="e2e-rules.")
        self.addCleanup(harness.shutil.rmtree, directory, True)
        test_file = os.path.join(directory, "outage.test.yml")
        with open(test_file, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([promtool, "test", "rules", test_file], capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, (run.stdout + run.stderr).decode(errors="replace")[-4000:])


if __name__ == "__main__":
    harness.main()
