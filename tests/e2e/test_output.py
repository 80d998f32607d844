"""Where the report goes: a terminal, and outputs that fail (closed, full, a
pipe nobody reads). A failed output ends the probe with exit 1 and one line on
stderr, never a signal, and the readings already stored stay stored."""

import os
import pty
import select
import signal
import termios
import tty

import harness
from harness import levels_report

GOOD_LEVELS = levels_report("42250", "21500")


def close_stdout():
    os.close(1)


class OutputFailureTest(harness.ProbeTestCase):
    def failing_outputs(self):
        """(name, stdout target for the run, preexec_fn)."""
        read_end, write_end = os.pipe()
        os.close(read_end)  # the reader is gone before the probe writes
        self.addCleanup(os.close, write_end)
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        return [
            ("stdout closed", None, close_stdout),
            ("/dev/full", full, None),
            ("pipe without reader", write_end, None),
        ]

    def test_failed_output_exits_1_with_one_line(self):
        simulator = self.start_simulator()
        for name, target, preexec_fn in self.failing_outputs():
            for switch in ("-LEVELS", "-SNR"):
                with self.subTest(output=name, switch=switch):
                    result = self.run_probe(simulator, switch, stdout=target, preexec_fn=preexec_fn)
                    self.assertNotEqual(result.code, -signal.SIGPIPE, "killed by SIGPIPE")
                    self.assertEqual(result.code, 1, result.stderr)
                    self.assertOneErrorLine(result, name)

    def test_without_switch_a_failing_output_does_not_matter(self):
        simulator = self.start_simulator()
        for name, target, preexec_fn in self.failing_outputs():
            with self.subTest(output=name):
                result = self.run_probe(simulator, stdout=target, preexec_fn=preexec_fn)
                self.assertEqual((result.code, result.stderr), (0, ""))

    def test_readings_are_stored_even_when_output_fails(self):
        store = self.new_store()
        good = self.start_simulator()
        with open("/dev/full", "wb") as full:
            result = self.run_probe(good, "-LEVELS", store=store, stdout=full)
        self.assertEqual(result.code, 1)
        # Moments later the modem is gone: the stored readings stand in.
        gone = self.switch(good, fault="refuse")
        self.assertCleanReport(self.run_probe(gone, "-LEVELS", store=store), GOOD_LEVELS)


class TerminalOutputTest(harness.ProbeTestCase):
    def test_report_on_a_terminal_is_the_same_bytes(self):
        simulator = self.start_simulator()
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        # Raw mode: the terminal must not turn LF into CR LF on the way.
        tty.setraw(terminal, termios.TCSANOW)
        try:
            result = self.run_probe(simulator, "-LEVELS", stdout=terminal)
        finally:
            os.close(terminal)
        output = b""
        while select.select([controller], [], [], 1)[0]:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # EIO once the last writer has gone
                break
            if not chunk:
                break
            output += chunk
        self.assertEqual((result.code, output, result.stderr), (0, GOOD_LEVELS, ""))


if __name__ == "__main__":
    harness.main()
