"""Shared helpers of the end-to-end tests: the network guard, the modem
simulator, and runs of the real probe with a private store.

Each test script is run as
    python3 test_x.py --probe PATH --simulator PATH [unittest arguments]
and must run inside a network namespace whose only interface is loopback.
"""

import argparse
import collections
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

OVERRIDE_VARIABLE = "MODEMPROBE_MODEM"
UPSTREAM_PATH = "/cgi-bin/VmRouterStatusUpstreamCfgCgi"
DOWNSTREAM_PATH = "/cgi-bin/VmRouterStatusDownstreamCfgCgi"
LOOPBACK = "127.0.0.1"

# Sanitizer builds run several times slower; tools/sanitize says how much, and
# the bounds on quick runs stretch by that factor.
SLOWDOWN = float(os.environ.get("MODEMPROBE_TEST_SLOWDOWN", "1"))

PROBE = None
SIMULATOR = None


def require_private_network():
    """Refuses to go on unless this process is in a network namespace whose
    only interface is loopback, and loopback is up.

    The probe's built-in address is a real device on a real network; only an
    empty namespace guarantees that no mistake here can send it a packet.
    /sys/class/net is not used: it shows the namespace sysfs was mounted in,
    not ours.
    """
    names = sorted(name for _, name in socket.if_nameindex())
    if names != ["lo"]:
        sys.stderr.write(
            "REFUSING TO RUN: network interfaces %s are visible; run the end-to-end tests "
            "only inside a private network namespace, e.g.\n"
            "  unshare -n sh -c 'ip link set lo up; ctest ...'\n" % names
        )
        sys.stderr.flush()
        os._exit(3)
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.bind((LOOPBACK, 0))
        probe.listen(1)
        socket.create_connection(probe.getsockname(), timeout=2).close()
    except OSError as error:
        sys.stderr.write("REFUSING TO RUN: loopback is not usable (%s); run 'ip link set lo up' first\n" % error)
        sys.stderr.flush()
        os._exit(3)
    finally:
        probe.close()


# Checked as soon as any test script imports this module.
require_private_network()


def main():
    """Takes --probe and --simulator off the command line, then runs unittest."""
    global PROBE, SIMULATOR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--simulator", required=True)
    known, rest = parser.parse_known_args()
    PROBE = os.path.abspath(known.probe)
    SIMULATOR = os.path.abspath(known.simulator)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def report(*lines):
    """The exact bytes of a report: each line followed by CR LF."""
    return b"".join(line.encode("ascii") + b"\r\n" for line in lines)


def levels_report(tx, rx_line):
    """The LEVELS report from the printed TX and (RX + 20) x 1000; line 1 is
    "0" unless TX is above 10 (every nonzero TX in these tests is)."""
    return report(rx_line if tx != "0" else "0", tx, "0", "0")


def snr_report(mer):
    return report(mer, "0", "0", "0")


def require_program(name, package):
    """The path of the real client |name|; a missing one fails the test with
    the Debian package that brings it."""
    path = shutil.which(name)
    if path is None:
        raise AssertionError("%s is missing: install Debian's %s (tools/install-deps --all)" % (name, package))
    return path


# ---------------------------------------------------------------------------
# The simulator


def stop_process(process):
    """Ends |process| politely, or not, and reaps it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Simulator:
    """tools/modem_sim.py on a free loopback port. Keyword options become
    command-line options: Simulator(upstream_fault="hang", tx="41.5,42");
    True is a flag alone: Simulator(https=True)."""

    START_SECONDS = 30

    def __init__(self, max_seconds=150, **options):
        self.directory = tempfile.mkdtemp(prefix="e2e-sim.")
        self.log_path = os.path.join(self.directory, "requests.log")
        command = [sys.executable, SIMULATOR, "--port", "0", "--log", self.log_path, "--max-seconds", str(max_seconds)]
        for name, value in options.items():
            if value is True:
                command.append("--" + name.replace("_", "-"))
                continue
            # One word, so values such as "-3.5,-4.5" are not taken for options.
            command.append("--%s=%s" % (name.replace("_", "-"), value))
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.port = self._read_port()

    def _read_port(self):
        deadline = time.monotonic() + self.START_SECONDS
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, left))
            if not ready:
                self.stop()
                raise AssertionError("the simulator did not start within %d s" % self.START_SECONDS)
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                error = self.process.stderr.read().decode(errors="replace")
                self.stop()
                raise AssertionError("the simulator exited before listening: %s" % error)
            line += byte
        words = line.decode().split()
        if len(words) != 2 or words[0] != "port":
            self.stop()
            raise AssertionError("unexpected first line from the simulator: %r" % line)
        return int(words[1])

    @property
    def host(self):
        return "%s:%d" % (LOOPBACK, self.port)

    def events(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def requests(self):
        return [e for e in self.events() if e["event"] == "request"]

    def listening(self, scheme):
        """The listen entry of the port speaking |scheme|: its port and, for
        https, the certificate's certificate_sha256."""
        return next(e for e in self.events() if e["event"] == "listen" and e["scheme"] == scheme)

    @property
    def tls_port(self):
        return self.listening("https")["port"]

    @property
    def certificate_sha256(self):
        return self.listening("https")["certificate_sha256"]

    def connections(self):
        return [e for e in self.events() if e["event"] == "connect"]

    def request_paths(self):
        return [r["target"].split("?", 1)[0] for r in self.requests()]

    def stop(self):
        stop_process(self.process)
        self.process.stdout.close()
        self.process.stderr.close()
        shutil.rmtree(self.directory, ignore_errors=True)


# ---------------------------------------------------------------------------
# Probe runs

ProbeResult = collections.namedtuple("ProbeResult", "stdout stderr code seconds")


def probe_environment(host, store, extra=None):
    """A clean environment: no proxy settings from outside, C locale, the store
    under |store| (both ways the store may look for its home)."""
    if not host.startswith(LOOPBACK + ":"):
        raise AssertionError("refusing to run the probe against %r: only %s:<port>" % (host, LOOPBACK))
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C",
        "HOME": store,
        "XDG_STATE_HOME": os.path.join(store, "state"),
        OVERRIDE_VARIABLE: host,
    }
    env.update(extra or {})
    return env


def run_probe(host, *arguments, store, stdout=subprocess.PIPE, timeout=150, extra_env=None, preexec_fn=None):
    """Runs the probe once against |host| ("127.0.0.1:N") with |store| as its
    home. stdout is captured unless another target is given (then
    ProbeResult.stdout is None)."""
    require_private_network()
    env = probe_environment(host, store, extra_env)
    started = time.monotonic()
    try:
        completed = subprocess.run(
            [PROBE, *arguments],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=stdout,
            stderr=subprocess.PIPE,
            timeout=timeout,
            preexec_fn=preexec_fn,
        )
    except subprocess.TimeoutExpired:
        raise AssertionError("the probe did not end within %d s" % timeout) from None
    seconds = time.monotonic() - started
    return ProbeResult(completed.stdout, completed.stderr.decode(errors="replace"), completed.returncode, seconds)


class ProbeTestCase(unittest.TestCase):
    """Starts simulators that stop with the test, and gives each probe run a
    fresh store unless one is passed."""

    maxDiff = None

    def start_simulator(self, **options):
        simulator = Simulator(**options)
        self.addCleanup(simulator.stop)
        return simulator

    def switch(self, simulator, **options):
        """The modem at |simulator|'s address served anew with |options|:
        the same modem as far as the store knows, behaving otherwise from now
        on. |simulator| stops."""
        port = simulator.port
        simulator.stop()
        return self.start_simulator(port=port, **options)

    def new_store(self):
        store = tempfile.mkdtemp(prefix="e2e-store.")
        self.addCleanup(shutil.rmtree, store, True)
        return store

    def run_probe(self, simulator_or_host, *arguments, store=None, **options):
        host = simulator_or_host if isinstance(simulator_or_host, str) else simulator_or_host.host
        return run_probe(host, *arguments, store=store or self.new_store(), **options)

    def assertCleanReport(self, result, expected, what=""):
        """Exit 0, nothing on stderr, exactly |expected| on stdout."""
        self.assertEqual((result.code, result.stdout, result.stderr), (0, expected, ""), what)

    def assertOneErrorLine(self, result, what=""):
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, "%s: stderr %r" % (what, result.stderr))
        self.assertTrue(result.stderr.endswith("\n"), "%s: stderr %r" % (what, result.stderr))
        return lines[0]
