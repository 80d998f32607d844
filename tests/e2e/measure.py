"""Runs of the probe measured from outside: wall time and peak resident size.

Also a command that measures one run against the simulator, inside a private
network namespace:
    python3 measure.py --probe PATH --simulator PATH [--switch=-SNR] [simulator options]
e.g. --fault hang, --upstream-fault endless, --slow-pieces 3 --slow-interval 2.
"""

import argparse
import os
import shutil
import sys
import subprocess
import tempfile
import time

import harness


def run_measured(host, *arguments, store, timeout=150):
    """Runs the probe like harness.run_probe and returns (ProbeResult, peak
    resident size in KiB) as the kernel accounted it for the probe alone."""
    harness.require_private_network()
    env = harness.probe_environment(host, store)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.monotonic()
        process = subprocess.Popen([harness.PROBE, *arguments], env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        deadline = started + timeout
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                process.kill()
                os.wait4(process.pid, 0)
                process.returncode = -9
                raise AssertionError("the probe did not end within %d s" % timeout)
            time.sleep(0.01)
        seconds = time.monotonic() - started
        process.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        out.seek(0)
        err.seek(0)
        result = harness.ProbeResult(out.read(), err.read().decode(errors="replace"), process.returncode, seconds)
    return result, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description="Measures one run of the probe against the simulator.")
    parser.add_argument("--probe", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--switch", default="-LEVELS")
    known, rest = parser.parse_known_args()
    if len(rest) % 2 or not all(option.startswith("--") for option in rest[::2]):
        parser.error("simulator options come as --name value pairs")
    harness.PROBE = os.path.abspath(known.probe)
    harness.SIMULATOR = os.path.abspath(known.simulator)
    options = {name[2:].replace("-", "_"): value for name, value in zip(rest[::2], rest[1::2])}
    simulator = harness.Simulator(**options)
    store = tempfile.mkdtemp(prefix="measure-store.")
    try:
        result, peak_kib = run_measured(simulator.host, known.switch, store=store)
    finally:
        simulator.stop()
        shutil.rmtree(store, ignore_errors=True)
    report = (result.stdout or b"").decode("ascii", "replace").replace("\r\n", " ").strip()
    print("exit %d, report [%s], %.1f s, peak resident size %d KiB" % (result.code, report, result.seconds, peak_kib))
    if result.stderr:
        sys.stdout.write("stderr: " + result.stderr)


if __name__ == "__main__":
    main()
