"""Runs of the probe measured from outside: wall time and peak resident size.

Also a command that measures one run against the simulator, inside a private
network namespace:
    python3 measure.py --probe PATH --simulator PATH [--switch=-SNR] [--timeout S] [simulator options]
e.g. --fault hang, --upstream-fault endless, --fault endless --filler newlines,
--slow-pieces 3 --slow-interval 2. --timeout sets MODEMPROBE_TIMEOUT.
"""

import argparse
import os
import shutil
import sys
import subprocess
import tempfile
import time

import harness


# Counts the peak resident size of the probe alone. A child of this Python
# process would start its count with the interpreter's own memory (the kernel
# carries the peak over exec), which is larger than the probe's; GNU time is a
# small parent whose child starts from next to nothing.
TIME = "/usr/bin/time"


def run_measured(host, *arguments, store, timeout=150, extra_env=None):
    """Runs the probe like harness.run_probe and returns (ProbeResult, peak
    resident size in KiB) as the kernel accounted it for the probe alone."""
    harness.require_private_network()
    env = harness.probe_environment(host, store, extra_env)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode="r") as peak:
        started = time.monotonic()
        process = subprocess.Popen([TIME, "-f", "%M", "-o", peak.name, harness.PROBE, *arguments], env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise AssertionError("the probe did not end within %d s" % timeout) from None
        seconds = time.monotonic() - started
        out.seek(0)
        err.seek(0)
        result = harness.ProbeResult(out.read(), err.read().decode(errors="replace"), process.returncode, seconds)
        # GNU time notes a child killed by a signal before the figure.
        peak_kib = int(peak.read().split()[-1])
    return result, peak_kib


def main():
    parser = argparse.ArgumentParser(description="Measures one run of the probe against the simulator.")
    parser.add_argument("--probe", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--switch", default="-LEVELS")
    parser.add_argument("--timeout", help="MODEMPROBE_TIMEOUT for the run (default: unset)")
    known, rest = parser.parse_known_args()
    if len(rest) % 2 or not all(option.startswith("--") for option in rest[::2]):
        parser.error("simulator options come as --name value pairs")
    harness.PROBE = os.path.abspath(known.probe)
    harness.SIMULATOR = os.path.abspath(known.simulator)
    options = {name[2:].replace("-", "_"): value for name, value in zip(rest[::2], rest[1::2])}
    simulator = harness.Simulator(**options)
    store = tempfile.mkdtemp(prefix="measure-store.")
    try:
        extra = {"MODEMPROBE_TIMEOUT": known.timeout} if known.timeout else None
        result, peak_kib = run_measured(simulator.host, known.switch, store=store, extra_env=extra)
    finally:
        simulator.stop()
        shutil.rmtree(store, ignore_errors=True)
    report = (result.stdout or b"").decode("ascii", "replace").replace("\r\n", " ").strip()
    print("exit %d, report [%s], %.1f s, peak resident size %d KiB" % (result.code, report, result.seconds, peak_kib))
    if result.stderr:
        sys.stdout.write("stderr: " + result.stderr)


if __name__ == "__main__":
    main()
