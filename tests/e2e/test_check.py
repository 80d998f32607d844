"""-CHECK, the monitoring plugin: status line, performance data and exit code
against the simulator, and what the Monitoring::Plugin library (Debian
libmonitoring-plugin-perl) makes of them: it must parse every performance
item, take the same ranges, and judge each value as the exit code says."""

import json
import os
import re
import subprocess

import harness
from harness import report, snr_report

PLUGIN_LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plugin_library.pl")

# The simulator's default pages: TX 42.25, RX 1.5, MER 38.25.
GOOD_PERFDATA = "tx=42.25;35:51;30:54 rx=1.5;-7:7;-15:15 mer=38.25;33:;30:"
# Its error counters summed over the channels.
GOOD_COUNTERS = " pre_rs=9036c post_rs=84c t3=90c t4=118c"
GOOD_LINE = "MODEM OK - TX 42.25 dBmV, RX 1.5 dBmV, MER 38.25 dB | " + GOOD_PERFDATA + GOOD_COUNTERS

def ask_library(request):
    """Runs plugin_library.pl on |request|; fails plainly when the library
    is not installed."""
    try:
        completed = subprocess.run(
            ["perl", PLUGIN_LIBRARY], input=json.dumps(request).encode(), capture_output=True, timeout=120
        )
    except FileNotFoundError:
        raise AssertionError("perl is missing: install it with tools/install-deps --all") from None
    if b"Can't locate Monitoring/Plugin" in completed.stderr:
        raise AssertionError("libmonitoring-plugin-perl is missing: install it with tools/install-deps --all")
    if completed.returncode != 0:
        raise AssertionError("plugin_library.pl failed: %s" % completed.stderr.decode(errors="replace"))
    return json.loads(completed.stdout)


class CheckTestCase(harness.ProbeTestCase):
    def status_line(self, result, code):
        """The one line the probe wrote, after checking the exit code and
        that nothing went to stderr."""
        self.assertEqual((result.code, result.stderr), (code, ""), result.stdout)
        self.assertTrue(result.stdout.endswith(b"\n"), result.stdout)
        lines = result.stdout.decode("ascii").split("\n")
        self.assertEqual(len(lines), 2, result.stdout)
        return lines[0]

    def check(self, simulator, *arguments, code, store=None):
        return self.status_line(self.run_probe(simulator, "-CHECK", *arguments, store=store), code)


class CheckReportTest(CheckTestCase):
    def test_status_line_for_good_stored_and_missing_readings(self):
        store = self.new_store()
        good = self.start_simulator()
        # From the second run on, the counters' growth is judged; moments
        # after the first there is no minute of samples for a rate yet.
        again = GOOD_LINE.replace(" | ", ", less than a minute of downstream samples in the last 15 min: "
                                  "uncorrectable codewords not judged | ")
        for switch, expected in (("-CHECK", GOOD_LINE), ("/check", again), ("-Check", again)):
            with self.subTest(switch=switch):
                result = self.run_probe(good, switch, store=store)
                self.assertEqual(self.status_line(result, 0), expected)
        # Moments later the pages are gone: the stored readings stand in and
        # are judged by their values.
        failing = self.switch(good, fault="404")
        line = self.check(failing, code=0, store=store)
        stored = r" \(stored, last good page \d+ s ago\)"
        self.assertRegex(
            line,
            r"^MODEM OK - TX 42\.25 dBmV%s, RX 1\.5 dBmV%s, MER 38\.25 dB%s, "
            # The modem's own counter history, seconds long so far.
            r"less than a minute of downstream samples in the last 15 min: uncorrectable codewords not judged, "
            r"upstream page not read: no readings in the page \(HTTP 404\), "
            r"downstream page not read: no readings in the page \(HTTP 404\) \| " % (stored, stored, stored)
            + re.escape(GOOD_PERFDATA)
            + "$",
        )
        # Only the downstream page fails: its stored readings stand in.
        downstream_failing = self.switch(failing, downstream_fault="404")
        line = self.check(downstream_failing, code=0, store=store)
        self.assertRegex(
            line,
            r"^MODEM OK - TX 42\.25 dBmV, RX 1\.5 dBmV%s, MER 38\.25 dB%s, "
            r"less than a minute of downstream samples in the last 15 min: uncorrectable codewords not judged, "
            r"downstream page not read: no readings in the page \(HTTP 404\) \| " % (stored, stored)
            + re.escape(GOOD_PERFDATA + " t3=90c t4=118c")
            + "$",
        )
        downstream_failing.stop()

        # With nothing stored, a modem that does not answer is CRITICAL.
        refusing = self.start_simulator(fault="refuse")
        line = self.check(refusing, code=2)
        self.assertRegex(
            line,
            r"^MODEM CRITICAL - TX missing, RX missing, MER missing, "
            r"upstream page not read: no response: [^|]+, downstream page not read: no response: [^|]+$",
        )

    def test_readings_out_of_range(self):
        simulator = self.start_simulator(tx="52.5", rx="-16,-15", mer="32,33")
        line = self.check(simulator, code=2)
        self.assertEqual(
            line,
            "MODEM CRITICAL - TX 52.5 dBmV (warning: outside 35:51), RX -15.5 dBmV (critical: outside -15:15), "
            "MER 32.5 dB (warning: below 33), downstream channel 1 RX -16 dBmV (critical: outside -15:15), "
            "upstream channel 1 TX 52.5 dBmV (warning: outside 35:51), downstream channel 1 MER 32 dB "
            "(warning: below 33), downstream channel 2 RX -15 dBmV (warning: outside -7:7) | "
            "tx=52.5;35:51;30:54 rx=-15.5;-7:7;-15:15 mer=32.5;33:;30: pre_rs=2037c post_rs=3c t3=21c t4=28c",
        )
        line = self.check(simulator, "-RXCRIT=-16:", "/rxwarn=-15.5:", code=1)
        self.assertIn("RX -15.5 dBmV, ", line)
        self.assertIn(" rx=-15.5;-15.5:;-16: ", line)

    def test_threshold_parameters_leave_the_other_reports_alone(self):
        simulator = self.start_simulator()
        cases = [
            (["-SNR", "-RXWARN=-7:7", "-MERCRIT=40:"], snr_report("38250")),
            (["-CHECK", "-SNR", "-MERCRIT=40:"], snr_report("38250")),
            (["-RXWARN=-7:7"], b""),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertCleanReport(self.run_probe(simulator, *arguments), expected)
        # What is no threshold outside a check is an unknown switch: named,
        # and the report as it was.
        result = self.run_probe(simulator, "-LEVELS", "-TXWARNING=nonsense", "-TXCRIT")
        self.assertEqual((result.code, result.stdout), (0, report("21500", "42250", "0", "0")))
        self.assertEqual(result.stderr.splitlines(), ["modemprobe: unknown switch -TXWARNING=nonsense ignored",
                                                      "modemprobe: unknown switch -TXCRIT ignored"])


class CheckTroubleTest(CheckTestCase):
    def test_bad_thresholds_are_unknown_before_any_fetch(self):
        simulator = self.start_simulator()
        store = self.new_store()
        cases = [
            ("-TXWARN=abc", "-TXWARN=abc: not a range"),
            ("-RXCRIT=15:-15", "-RXCRIT=15:-15: the start is above the end"),
            ("-MERWARN=", "-MERWARN=: empty range"),
            ("/mercrit", "/mercrit: a threshold needs =range"),
            ("-TXWARNING=35:51", "-TXWARNING=35:51: no such threshold"),
            ("-RXWARN=1|2", "-RXWARN=1/2: not a range"),
        ]
        for parameter, start in cases:
            with self.subTest(parameter=parameter):
                line = self.check(simulator, "-TXWARN=36:50", parameter, code=3, store=store)
                self.assertTrue(line.startswith("MODEM UNKNOWN - " + start), line)
        self.assertEqual(simulator.events(), [])
        self.assertEqual(os.listdir(store), [])

    def test_malformed_override_is_unknown(self):
        simulator = self.start_simulator()
        line = self.check(simulator.host + "/x", code=3)
        self.assertTrue(line.startswith("MODEM UNKNOWN - MODEMPROBE_MODEM must be"), line)
        self.assertEqual(simulator.events(), [])

    def test_output_that_cannot_be_written_is_unknown(self):
        simulator = self.start_simulator()
        with open("/dev/full", "wb") as full:
            result = self.run_probe(simulator, "-CHECK", stdout=full)
        self.assertEqual(result.code, 3, result.stderr)
        self.assertIn("cannot write to standard output", self.assertOneErrorLine(result))


class PluginLibraryTest(CheckTestCase):
    def test_performance_data_parses_whole(self):
        good = self.start_simulator(rx="-3.5,-4", mer="38.6")
        store = self.new_store()
        outputs = [
            self.check(good, code=0, store=store),
            self.check(good, "-TXWARN=~:51", "-RXWARN=-7.5:", "-RXCRIT=:0", "-MERCRIT=+0.5:1e3", code=2),
        ]
        failing = self.switch(good, fault="500")
        outputs.append(self.check(failing, code=0, store=store))  # stored
        failing.stop()
        failing = self.start_simulator(downstream_fault="500")
        outputs.append(self.check(failing, code=2))  # missing
        perfdata = [line.split(" | ", 1)[1] for line in outputs]
        # The pages' error counters, summed over the channels, with the unit c.
        upstream_counters = " t3=90c t4=118c"
        counters = " pre_rs=2037c post_rs=3c" + upstream_counters
        self.assertEqual(perfdata[0], perfdata[2] + counters)
        self.assertEqual(perfdata[3], "tx=42.25;35:51;30:54" + upstream_counters)
        self.assertIn("mer=38.6;33:;0.5:1000", perfdata[1])

        parsed = ask_library({"perfdata": perfdata})["perfdata"]
        for text, items in zip(perfdata, parsed):
            with self.subTest(perfdata=text):
                written = [re.fullmatch(r"(\w+)=([-\d.]+)(c?)(?:;([^;]*);([^;]*))?", item).groups()
                           for item in text.split(" ")]
                self.assertEqual(
                    [(i["label"], i["value"], i["uom"], i["warning"], i["critical"]) for i in items],
                    [(label, float(value), uom, warning, critical)
                     for label, value, uom, warning, critical in written],
                )

    def test_ranges_taken_as_the_library_takes_them(self):
        simulator = self.start_simulator()
        same = ["35:51", "-7:7", "33:", "~:54", "10", "@10:20", "@~:0", ":5", "~:", "+5:1e1", "5:5", ".5:1.",
                "", "abc", "~", "@", ":", "5:~", "10:5", "-5", "1:2:3", "0x10", "inf", "@@1:2"]
        # Stricter than the library: it drops blanks, and takes any run of
        # digits and points as a number.
        stricter = [" 5", "1.2.3", "3..4:5"]
        # Looser: an upper-case exponent is a number as a lower-case one is.
        looser = ["1E1", "1E1:2E1"]
        taken = ask_library({"ranges": same + stricter + looser})["ranges"]
        self.assertEqual(taken[len(same):], [True] * len(stricter) + [False] * len(looser))
        for text, library_takes in zip(same + stricter + looser, taken):
            with self.subTest(range=text):
                result = self.run_probe(simulator, "-CHECK", "-TXWARN=" + text)
                probe_takes = result.code != 3
                expected = (library_takes and text not in stricter) or text in looser
                self.assertEqual(probe_takes, expected, result.stdout)

    def test_states_agree_with_the_library(self):
        # Each value is the average the simulator's cells give, judged as
        # printed; each run gives three of the range pairs to TX, RX and MER.
        # The line notes the state of each reading, the exit code the worst.
        ranges = [
            ("35:51", "30:54"),
            ("-7:7", "-15:15"),
            ("33:", "30:"),
            ("~:7", "~:15"),
            ("7", "15"),
            ("@-1:1", "@-0.5:0.5"),
            ("@~:-7", "@~:-15"),
            ("33.1:", "~:"),
            ("-7.1:7.1", "-15:15.25"),
        ]
        names = ["TX", "RX", "MER"]
        values = ["-15.5", "-15", "-7.1", "-7", "0", "0.5", "7", "7.1", "15.25", "30", "33.1", "35", "51", "54.5"]
        runs = []
        for value in values:
            # A cell needs two characters at least.
            cell = value if len(value) > 1 else value + ".0"
            simulator = self.start_simulator(tx=cell, rx=cell, mer=cell)
            for first in range(0, len(ranges), len(names)):
                chosen = list(zip(names, ranges[first : first + len(names)]))
                arguments = ["-%sWARN=%s" % (name, warning) for name, (warning, _) in chosen]
                arguments += ["-%sCRIT=%s" % (name, critical) for name, (_, critical) in chosen]
                result = self.run_probe(simulator, "-CHECK", *arguments)
                line = self.status_line(result, result.code)
                states = {}
                for name, _ in chosen:
                    match = re.search(r"\b%s (\S+) dB(?:mV)?(?: \((\w+):)?" % name, line)
                    self.assertEqual(match.group(1), value, line)
                    states[name] = {None: 0, "warning": 1, "critical": 2}[match.group(2)]
                runs.append((value, chosen, states, result.code))
            simulator.stop()

        judged = iter(
            ask_library(
                {
                    "states": [
                        {"warning": warning, "critical": critical, "value": float(value)}
                        for value, chosen, _, _ in runs
                        for _, (warning, critical) in chosen
                    ]
                }
            )["states"]
        )
        for value, chosen, states, code in runs:
            library = {name: next(judged) for name, _ in chosen}
            with self.subTest(value=value, ranges=chosen):
                self.assertEqual(states, library)
                self.assertEqual(code, max(library.values()))


if __name__ == "__main__":
    harness.main()
