"""-PROMETHEUS with the real clients: promtool lints the exposition of each
kind of run, and node_exporter's textfile collector serves the file that the
cron entry of examples/prometheus writes, and the file its systemd service
writes when run as systemd runs it."""

import os
import re
import shlex
import socket
import subprocess
import tempfile
import time
import urllib.request

import harness
import record_runs
from record_runs import FAILED_CONNECTION, FRESH, FRESH_SECONDS, MER, NO_READINGS, RX, STORED, TX

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "prometheus")
EXAMPLE = os.path.join(EXAMPLES, "modemprobe.cron")
EXAMPLE_SERVICE = os.path.join(EXAMPLES, "modemprobe-textfile.service")
EXAMPLE_TIMER = os.path.join(EXAMPLES, "modemprobe-textfile.timer")
# What the examples name, replaced by the program under test, a directory of
# the test's own and the simulator.
EXAMPLE_PROBE = "/usr/bin/modemprobe"
EXAMPLE_DIRECTORY = "/var/lib/prometheus/node-exporter"
EXAMPLE_MODEM = "MODEMPROBE_MODEM=192.168.100.1"

AGE = "modem_reading_age_seconds"
# The built-in pages' family, named once one of them was read.
INFO = 'modem_info{family="cgi-status"}'
READ_UP = 'modem_page_read{page="upstream"}'
READ_DOWN = 'modem_page_read{page="downstream"}'
AGE_UP = AGE + '{page="upstream"}'
AGE_DOWN = AGE + '{page="downstream"}'
READINGS = {"modem_upstream_tx_dbmv": TX, "modem_downstream_rx_dbmv": RX, "modem_downstream_mer_db": MER}

# The per-channel samples of each page that answers with its table: the
# record_runs pages have two channels, ids 1 and 2, each with the average's
# value; counters as the simulator writes them by default.
CHANNELS = {1: 'channel_id="1",frequency_hz="%d"', 2: 'channel_id="2",frequency_hz="%d"'}
UPSTREAM_CHANNELS = {
    **{"modem_upstream_channel_tx_dbmv{%s}" % (CHANNELS[i] % f): TX for i, f in ((1, 35600000), (2, 42000000))},
}
DOWNSTREAM_CHANNELS = {
    **{"modem_downstream_channel_rx_dbmv{%s}" % (CHANNELS[i] % f): RX for i, f in ((1, 330000000), (2, 338000000))},
    **{"modem_downstream_channel_mer_db{%s}" % (CHANNELS[i] % f): MER for i, f in ((1, 330000000), (2, 338000000))},
    **{"modem_downstream_channel_locked{%s}" % (CHANNELS[i] % f): "1" for i, f in ((1, 330000000), (2, 338000000))},
}

# The samples of each kind of run; the bridged downstream's age is checked on
# its own, as it is the time between two runs.
EXPECTED = {
    FRESH: {**READINGS, INFO: "1", READ_UP: "1", READ_DOWN: "1", AGE_UP: "0", AGE_DOWN: "0"},
    STORED: {**READINGS, INFO: "1", READ_UP: "1", READ_DOWN: "0", AGE_UP: "0"},
    FAILED_CONNECTION: {READ_UP: "0", READ_DOWN: "0"},
    NO_READINGS: {READ_UP: "0", READ_DOWN: "0"},
}

CHANNEL_FAMILIES = ["modem_downstream_channel_rx_dbmv", "modem_downstream_channel_mer_db",
                    "modem_downstream_channel_locked", "modem_downstream_channel_pre_rs_errors_total",
                    "modem_downstream_channel_post_rs_errors_total", "modem_upstream_channel_tx_dbmv",
                    "modem_upstream_channel_timeouts_total"]
FAMILIES = ["modem_upstream_tx_dbmv", "modem_downstream_rx_dbmv", "modem_downstream_mer_db", "modem_info",
            "modem_page_read",
            AGE] + CHANNEL_FAMILIES

SAMPLE = re.compile(r"([a-zA-Z_:][a-zA-Z0-9_:]*(?:\{[^}]*\})?) (\S+)")


def samples(text, prefix):
    """Sample lines whose metric name starts with |prefix|: {name{labels}: value}."""
    found = {}
    for line in text.splitlines():
        if line.startswith("#") or not line.startswith(prefix):
            continue
        match = SAMPLE.fullmatch(line)
        if match is None:
            raise AssertionError("not a sample line: %r" % line)
        found[match.group(1)] = match.group(2)
    return found


class PrometheusTestCase(harness.ProbeTestCase):
    def assertSamples(self, found, kind):
        """The samples of |kind|, the bridged age within the bridge's window."""
        found = dict(found)
        channels = {name: value for name, value in found.items() if "_channel_" in name}
        for name in channels:
            del found[name]
        levels = {name: value for name, value in channels.items() if not name.split("{")[0].endswith("_total")}
        expected_levels = {FRESH: {**UPSTREAM_CHANNELS, **DOWNSTREAM_CHANNELS}, STORED: UPSTREAM_CHANNELS}
        self.assertEqual(levels, expected_levels.get(kind, {}), kind)
        counters = [name for name in channels if name.split("{")[0].endswith("_total")]
        # Pre RS and Post RS per downstream channel, T1 to T4 per upstream one.
        expected_counters = {FRESH: 2 * 2 + 2 * 4, STORED: 2 * 4}
        self.assertEqual(len(counters), expected_counters.get(kind, 0), "%s: %s" % (kind, counters))
        if kind == STORED:
            age = float(found.pop(AGE_DOWN, "nan"))
            self.assertTrue(0 <= age < FRESH_SECONDS, "%s: bridged age %r" % (kind, age))
        self.assertEqual(found, EXPECTED[kind], kind)


class ExpositionTest(PrometheusTestCase):
    def test_promtool_accepts_every_kind_of_run(self):
        promtool = harness.require_program("promtool", "prometheus")
        for kind, simulator, store in record_runs.each_kind(self):
            with self.subTest(kind):
                result = self.run_probe(simulator, "-PROMETHEUS", store=store)
                self.assertEqual((result.code, result.stderr), (0, ""), kind)
                text = result.stdout.decode("utf-8")
                self.assertTrue(text.endswith("\n"), kind)
                lint = subprocess.run([promtool, "check", "metrics"], input=result.stdout, capture_output=True,
                                      timeout=60)
                self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, b""), "%s:\n%s" % (kind, text))
                # Every family is declared in every run, in the same order.
                declared = [line.split()[2] for line in text.splitlines() if line.startswith("# TYPE ")]
                self.assertEqual(declared, FAMILIES, kind)
                self.assertSamples(samples(text, "modem_"), kind)


class NodeExporter:
    """prometheus-node-exporter serving the textfile collector alone from
    |directory| on a free loopback port."""

    START_SECONDS = 30 * harness.SLOWDOWN

    def __init__(self, directory):
        program = harness.require_program("prometheus-node-exporter", "prometheus-node-exporter")
        with socket.socket() as probe:
            probe.bind((harness.LOOPBACK, 0))
            self.port = probe.getsockname()[1]
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [program, "--collector.disable-defaults", "--collector.textfile",
             "--collector.textfile.directory=" + directory,
             "--web.listen-address=%s:%d" % (harness.LOOPBACK, self.port)],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        # No proxy from the environment may come between the test and it.
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        self._wait_until_serving()

    def _wait_until_serving(self):
        deadline = time.monotonic() + self.START_SECONDS
        while True:
            if self.process.poll() is not None:
                raise AssertionError("node_exporter exited %d: %s" % (self.process.returncode, self.output()))
            try:
                socket.create_connection((harness.LOOPBACK, self.port), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise AssertionError("node_exporter did not listen within %d s" % self.START_SECONDS)
                time.sleep(0.05)

    def scrape(self):
        url = "http://%s:%d/metrics" % (harness.LOOPBACK, self.port)
        with self.opener.open(url, timeout=30) as response:
            return response.read().decode("utf-8")

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        harness.stop_process(self.process)
        self.log.close()


class TextfileCollectorTest(PrometheusTestCase):
    def for_test(self, text, directory, simulator):
        """|text| of an example, on the program under test, writing into
        |directory| and pointed at |simulator| instead of a modem."""
        for name in (EXAMPLE_PROBE, EXAMPLE_DIRECTORY, EXAMPLE_MODEM):
            self.assertIn(name, text)
        return (text.replace(EXAMPLE_PROBE, shlex.quote(harness.PROBE))
                .replace(EXAMPLE_DIRECTORY, shlex.quote(directory))
                .replace(EXAMPLE_MODEM, "MODEMPROBE_MODEM=" + simulator.host))

    def cron_entry(self, directory, simulator):
        """The example's one cron entry: its command and the variables the
        file sets for it, as cron reads them."""
        with open(EXAMPLE, encoding="utf-8") as f:
            text = self.for_test(f.read(), directory, simulator)
        lines = [line for line in text.splitlines() if line.strip() and not line.startswith("#")]
        variables = [line for line in lines if re.match(r"[A-Za-z_][A-Za-z0-9_]*\s*=", line)]
        entries = [line for line in lines if line not in variables]
        self.assertEqual(len(entries), 1, "the example should hold one cron entry: %r" % entries)
        # /etc/cron.d: minute hour day month weekday user command
        fields = entries[0].split(None, 6)
        self.assertEqual(len(fields), 7, entries[0])
        self.assertEqual(fields[5], "root")
        return fields[6], dict(line.split("=", 1) for line in variables)

    def service_command(self, directory, simulator):
        """The example service's ExecStart, as systemd hands it to the
        program, and its Environment= settings."""
        with open(EXAMPLE_SERVICE, encoding="utf-8") as f:
            text = self.for_test(f.read(), directory, simulator)
        settings = [line.split("=", 1) for line in text.splitlines() if re.match(r"[A-Za-z]+=", line)]
        commands = [shlex.split(value.replace("$$", "$")) for key, value in settings if key == "ExecStart"]
        self.assertEqual(len(commands), 1, text)
        environment = dict(value.split("=", 1) for key, value in settings if key == "Environment")
        return commands[0], environment

    def test_example_units_pass_systemd_analyze(self):
        run = subprocess.run(["systemd-analyze", "verify", "--man=no", EXAMPLE_SERVICE, EXAMPLE_TIMER],
                             capture_output=True, timeout=60)
        self.assertEqual((run.returncode, run.stderr), (0, b""))

    def test_example_cron_entry_and_service_feed_node_exporter(self):
        directory = tempfile.mkdtemp(prefix="e2e-textfile.")
        self.addCleanup(harness.shutil.rmtree, directory, True)
        exporter = NodeExporter(directory)
        self.addCleanup(exporter.stop)
        # The environment holds a port nobody listens on: the example's own
        # setting must be the one that points the probe at the simulator.
        unused = socket.socket()
        unused.bind((harness.LOOPBACK, 0))
        self.addCleanup(unused.close)
        nowhere = "%s:%d" % (harness.LOOPBACK, unused.getsockname()[1])
        for example in ("cron", "service"):
            for kind, simulator, store in record_runs.each_kind(self):
                with self.subTest(example=example, kind=kind):
                    harness.require_private_network()
                    environment = harness.probe_environment(nowhere, store)
                    if example == "cron":
                        # As cron runs it: /bin/sh -c, no terminal.
                        command, variables = self.cron_entry(directory, simulator)
                        command = ["/bin/sh", "-c", command]
                    else:
                        command, variables = self.service_command(directory, simulator)
                    environment.update(variables)
                    run = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                         timeout=150)
                    self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""), kind)
                    self.assertEqual(os.listdir(directory), ["modem.prom"], "%s: the temporary file is left" % kind)
                    served = exporter.scrape()
                    self.assertEqual(samples(served, "node_textfile_scrape_error"),
                                     {"node_textfile_scrape_error": "0"}, "%s: %s" % (kind, exporter.output()))
                    self.assertSamples(samples(served, "modem_"), kind)

    def test_repeated_ids_and_empty_slots_reach_prometheus_whole(self):
        """A page with unused rows (id 0, frequency 0), a repeated id and an
        empty tuner: every series the probe writes is served, none twice,
        and node_exporter logs nothing."""
        promtool = harness.require_program("promtool", "prometheus")
        directory = tempfile.mkdtemp(prefix="e2e-textfile.")
        self.addCleanup(harness.shutil.rmtree, directory, True)
        exporter = NodeExporter(directory)
        self.addCleanup(exporter.stop)
        simulator = self.start_simulator(
            downstream_channel_ids="1,2,2,0,0,3,3,5",
            downstream_frequencies="330000000,338000000,338000000,0,0,354000000,362000000,0",
            lock="Locked,Locked,Locked,Not Locked,,Locked,Locked,Not Locked",
            upstream_channel_ids="1,1,0,2", upstream_frequencies="35600000,35600000,0,42000000")
        command, variables = self.cron_entry(directory, simulator)
        environment = harness.probe_environment(simulator.host, self.new_store())
        environment.update(variables)
        harness.require_private_network()
        run = subprocess.run(["/bin/sh", "-c", command], env=environment, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=150)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
        with open(os.path.join(directory, "modem.prom"), "rb") as f:
            written = f.read()
        lint = subprocess.run([promtool, "check", "metrics"], input=written, capture_output=True, timeout=60)
        self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, b""), written.decode())
        series = [line.split(" ")[0] for line in written.decode().splitlines()
                  if line.startswith("modem_") and "_channel_" in line]
        self.assertEqual(len(series), len(set(series)), "a series written twice")
        # Downstream: (1, 330), (2, 338), (3, 354), (3, 362); upstream: (1, 35.6), (2, 42).
        locked = sorted(name for name in series if name.startswith("modem_downstream_channel_locked{"))
        self.assertEqual(locked, sorted('modem_downstream_channel_locked{channel_id="%d",frequency_hz="%d"}' % key
                                        for key in ((1, 330000000), (2, 338000000), (3, 354000000),
                                                    (3, 362000000))))
        tx = sorted(name for name in series if name.startswith("modem_upstream_channel_tx_dbmv{"))
        self.assertEqual(tx, ['modem_upstream_channel_tx_dbmv{channel_id="1",frequency_hz="35600000"}',
                              'modem_upstream_channel_tx_dbmv{channel_id="2",frequency_hz="42000000"}'])

        served = exporter.scrape()
        self.assertEqual(samples(served, "node_textfile_scrape_error"), {"node_textfile_scrape_error": "0"},
                         exporter.output())
        self.assertEqual(sorted(samples(served, "modem_").keys()),
                         sorted(line.split(" ")[0] for line in written.decode().splitlines()
                                if line.startswith("modem_")))
        log = exporter.output()
        for word in ("error", "duplicate", "collected before"):
            self.assertNotIn(word, log.lower())


if __name__ == "__main__":
    harness.main()
