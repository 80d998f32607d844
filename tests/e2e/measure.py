"""Runs of the probe measured from outside: wall time and peak resident size."""

import os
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
