"""Line health against the simulator: each channel of a table of pages
through -JSON (jq), -PROMETHEUS (promtool) and -CHECK (Monitoring::Plugin),
with -SNR and -LEVELS still exactly what the averages give; then sequences of
runs on one store, minutes apart on a moved wall clock, judged on how the
error counters grew since the run before; and peak memory on a page of tens
of thousands of cells."""

import importlib.util
import json
import re
import subprocess
from fractions import Fraction

import harness
import measure
from harness import levels_report, snr_report
from test_ages import shifted_clock
from test_check import ask_library

# The probe keeps a counter that fits in 64 bits unsigned, and no other.
COUNTER_LIMIT = 2**64


def simulator_module():
    """tools/modem_sim.py as a module: its default rows are what the pages hold
    where a case leaves a row alone."""
    spec = importlib.util.spec_from_file_location("modem_sim", harness.SIMULATOR)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def cells(options, name, default):
    return options[name].split(",") if name in options else default


def page_rows(options):
    """(upstream rows, downstream rows) by row name, as the simulator writes
    the pages for |options| (its counters at their first request)."""
    sim = simulator_module()
    up_given = {row: options[option].split(",") for option, row in sim.UPSTREAM_OPTIONS.items() if option in options}
    down_given = {row: options[option].split(",") for option, row in sim.DOWNSTREAM_OPTIONS.items()
                  if option in options}
    upstream = sim.upstream_rows(cells(options, "tx", sim.DEFAULT_TX.split(",")), up_given)
    downstream = sim.downstream_rows(cells(options, "rx", sim.DEFAULT_RX.split(",")),
                                     cells(options, "mer", sim.DEFAULT_MER.split(",")), down_given)
    return upstream, downstream


# ---------------------------------------------------------------------------
# What a cell means, written down independently of the probe


def level(cell):
    """A level cell as the averages take it: a decimal of two characters at
    least on a line without "n/a"; None for anything else."""
    if "n/a" in cell.lower() or len(cell) < 2 or not re.fullmatch(r"-?[0-9]+(\.[0-9]+)?", cell):
        return None
    return Fraction(cell)


def count(cell):
    """A counter, channel id or frequency: a whole number within 64 bits."""
    if not re.fullmatch(r"[0-9]+", cell) or int(cell) >= COUNTER_LIMIT:
        return None
    return int(cell)


def column(row, i, read):
    return read(row[i]) if row is not None and i < len(row) else None


def number(value):
    """A level as JSON carries it: a float, or None."""
    return None if value is None else float(value)


def locked(cell):
    """A lock cell: locked when it starts with "Locked" in any case."""
    return cell.strip().lower().startswith("locked")


def keyed(channels):
    """The channels of a page that names them (the simulator's pages always
    have id and frequency rows), keyed by (id, frequency), 0 and missing
    alike: an unused slot (neither) and an unlocked column without a
    frequency (an empty tuner) are no channels; of a key seen twice the first
    stands."""
    kept, keys = [], set()
    for channel in channels:
        key = (channel["channel_id"] or 0, channel["frequency_hz"] or 0)
        if key == (0, 0) or (channel.get("locked") is False and key[1] == 0) or key in keys:
            continue
        keys.add(key)
        kept.append(channel)
    return kept


def expected_channels(options):
    """(upstream, downstream) channel objects as -JSON should hold them."""
    up, down = page_rows(options)
    upstream = []
    for i in range(max(len(r) for r in up.values() if r is not None)):
        channel = {"kind": "sc-qam", "channel_id": column(up["channel_ids"], i, count),
                   "frequency_hz": column(up["frequencies"], i, count)}
        if up["lock"] is not None:
            channel["locked"] = column(up["lock"], i, locked)
        # The simulator writes every upstream channel as 64QAM.
        channel.update({"modulation": "64QAM", "tx_dbmv": number(column(up["tx"], i, level))})
        for t in range(1, 5):
            channel["t%d_timeouts" % t] = column(up["t%d" % t], i, count)
        upstream.append(channel)
    downstream = []
    for i in range(max(len(r) for r in down.values())):
        downstream.append({
            "kind": "sc-qam",
            "channel_id": column(down["channel_ids"], i, count),
            "frequency_hz": column(down["frequencies"], i, count),
            "locked": column(down["lock"], i, locked),
            # The downstream page has no modulation row.
            "modulation": None,
            "rx_dbmv": number(column(down["rx"], i, level)),
            "mer_db": number(column(down["mer"], i, level)),
            "pre_rs_errors": column(down["pre_rs"], i, count),
            "post_rs_errors": column(down["post_rs"], i, count),
        })
    return keyed(upstream), keyed(downstream)


def average(row):
    values = [v for v in map(level, row) if v is not None]
    return sum(values) / len(values) if values else Fraction(0)


def whole(value):
    """A report line: |value| must come out whole, so no rounding rule of
    the report's needs restating here."""
    if value.denominator != 1:
        raise AssertionError("choose cells whose report line is whole, not %s" % value)
    return str(value.numerator)


def expected_reports(options):
    """(-LEVELS, -SNR) from the averages of the level cells."""
    up, down = page_rows(options)
    tx, rx, mer = average(up["tx"]), average(down["rx"]), average(down["mer"])
    if tx <= 10:
        raise AssertionError("choose cells whose TX is above 10, so line 1 carries RX")
    return levels_report(whole(tx * 1000), whole((rx + 20) * 1000)), snr_report(whole(mer * 1000))


def plain(value):
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def expected_series(options):
    """Every per-channel sample -PROMETHEUS should hold: series -> value.
    A channel without an id has no series; nothing without a value has a
    sample."""
    upstream, downstream = expected_channels(options)
    samples = {}

    def add(name, channel, value, extra=""):
        if channel["channel_id"] is None or value is None:
            return
        labels = 'channel_id="%d"' % channel["channel_id"]
        if channel["frequency_hz"] is not None:
            labels += ',frequency_hz="%d"' % channel["frequency_hz"]
        samples["%s{%s%s}" % (name, labels, extra)] = plain(value)

    for channel in downstream:
        add("modem_downstream_channel_rx_dbmv", channel, channel["rx_dbmv"])
        add("modem_downstream_channel_mer_db", channel, channel["mer_db"])
        add("modem_downstream_channel_locked", channel, None if channel["locked"] is None else int(channel["locked"]))
        add("modem_downstream_channel_pre_rs_errors_total", channel, channel["pre_rs_errors"])
        add("modem_downstream_channel_post_rs_errors_total", channel, channel["post_rs_errors"])
    for channel in upstream:
        add("modem_upstream_channel_tx_dbmv", channel, channel["tx_dbmv"])
        for t in range(1, 5):
            add("modem_upstream_channel_timeouts_total", channel, channel["t%d_timeouts" % t], ',timeout="t%d"' % t)
    return samples


def expected_counter_perfdata(options):
    """The counter sums the performance data ends with; a sum past 64 bits is
    the largest value, and a counter no channel holds is left out."""
    upstream, downstream = expected_channels(options)
    items = []
    for label, channels, key in (("pre_rs", downstream, "pre_rs_errors"), ("post_rs", downstream, "post_rs_errors"),
                                 ("t3", upstream, "t3_timeouts"), ("t4", upstream, "t4_timeouts")):
        values = [c[key] for c in channels if c[key] is not None]
        if values:
            items.append("%s=%dc" % (label, min(sum(values), COUNTER_LIMIT - 1)))
    return " ".join(items)


# ---------------------------------------------------------------------------
# The pages

EIGHT_LOCKED = ",".join(["Locked"] * 8)
BEYOND_32_BITS = "4294967296"
BEYOND_53_BITS = "9007199254740993"  # 2^53 + 1: a double cannot hold it
LARGEST = "18446744073709551615"  # 2^64 - 1
BEYOND_64_BITS = "18446744073709551616"

# name: (simulator options, exit code of -CHECK, findings its status text names)
PAGES = {
    "healthy": ({}, 0, []),
    "one channel out of range while the averages are fine": (
        # Channel ids that are not the column numbers: the finding names the id.
        {"rx": "3.0,3.0,3.0,3.0,3.0,3.0,3.0,-16", "downstream_channel_ids": "17,18,19,20,21,22,23,24",
         "tx": "41.5,42.0,42.5,52.0"},
        2,
        ["RX 0.625 dBmV, ", "downstream channel 24 RX -16 dBmV (critical: outside -15:15)",
         "upstream channel 4 TX 52 dBmV (warning: outside 35:51)"],
    ),
    "repeated ids, unused slots and an empty tuner": (
        # Ids 0 with frequency 0 are unused rows; id 2 on 338 MHz twice keeps
        # the first (a level out of range in the second is never judged); an
        # unlocked row without a frequency is an empty tuner, no WARNING; id
        # 3 on two frequencies is two channels.
        {"downstream_channel_ids": "1,2,2,0,0,3,3,5",
         "downstream_frequencies": "330000000,338000000,338000000,0,0,354000000,362000000,0",
         "lock": "Locked (QAM256),LOCKED,Locked,Not Locked,,Locked,Locked,Not Locked",
         "rx": "3.0,3.0,-20,N/A,N/A,3.0,3.0,N/A",
         "upstream_channel_ids": "1,1,0,2", "upstream_frequencies": "35600000,35600000,0,42000000",
         "upstream_lock": "Locked,Locked,Not Locked,Locked", "tx": "44.0,44.0,60.0,44.0"},
        0,
        [],
    ),
    "one unlocked with N/A cells": (
        # Its N/A level cells are not judged; the others' are.
        {"lock": "Locked,Locked,Not Locked,Locked", "downstream_frequencies": "330000000,338000000,346000000,354000000",
         "rx": "2.5,3.0,N/A,0.5", "mer": "38.0,39.0,N/A,40.0", "pre_rs": "10,11,N/A,13", "post_rs": "0,1,N/A,3"},
        1,
        ["downstream channel 3 not locked"],
    ),
    "all unlocked": (
        {"lock": ",".join(["Not Locked"] * 8)},
        2,
        ["no downstream channel locked", "downstream channel 1 not locked", "downstream channel 8 not locked"],
    ),
    "counters past 2^32, 2^53 and 2^64": (
        {"post_rs": ",".join([BEYOND_32_BITS, BEYOND_53_BITS, LARGEST, "0"]),
         "pre_rs": ",".join([BEYOND_64_BITS, BEYOND_32_BITS, "99999999999999999999999", "7"]),
         "t3": ",".join([BEYOND_53_BITS, "1", "2", "3"]), "t4": ",".join([LARGEST, "1", "0", "0"]),
         "downstream_frequencies": ",".join(["8589934592"] * 4), "lock": "Locked,Locked,Locked,Locked"},
        0,
        [],
    ),
    "junk cells": (
        # ---, empty, text, one character, signs, exponents and hex: none is a
        # value, and none costs the rest of its row.
        {"tx": "41.5,---,,abc,5,42.5", "rx": "---,2.0,,x1,3.0,N/A", "mer": "38.0,abc,,---,39.0,n/a",
         "downstream_channel_ids": "1,---,abc,,5,-6", "downstream_frequencies": "330000000,abc,N/A,,-1,1.5",
         "post_rs": "-5,abc,---,,N/A," + BEYOND_64_BITS, "pre_rs": "1.5,12abc,0x10,1e3,7,+8",
         "t3": "-1,x,,N/A,---,5"},
        0,
        [],
    ),
}


def per_channel_samples(text):
    return {line.rsplit(" ", 1)[0]: line.rsplit(" ", 1)[1] for line in text.splitlines()
            if re.match(r"modem_(up|down)stream_channel_", line)}


class PageTableTest(harness.ProbeTestCase):
    def jq(self, document, program):
        jq = harness.require_program("jq", "jq")
        run = subprocess.run([jq, "-e", program], input=document, capture_output=True, timeout=60)
        self.assertEqual((run.returncode, run.stderr), (0, b""), "jq -e %r on %r" % (program, document))

    def test_every_format_on_every_page(self):
        promtool = harness.require_program("promtool", "prometheus")
        perfdata = []
        for name, (options, state, findings) in PAGES.items():
            with self.subTest(name):
                simulator = self.start_simulator(**options)
                upstream, downstream = expected_channels(options)

                result = self.run_probe(simulator, "-JSON")
                self.assertEqual((result.code, result.stderr), (0, ""))
                document = json.loads(result.stdout)  # exact for integers of any size
                self.assertEqual(document["upstream"]["channels"], upstream)
                self.assertEqual(document["downstream"]["channels"], downstream)
                # jq itself takes the document, channels and nulls alike (jq
                # 1.6 keeps numbers as doubles, so exactness is checked on the
                # text below).
                nulls = [(page, i, key) for page, channels in (("upstream", upstream), ("downstream", downstream))
                         for i, channel in enumerate(channels) for key, value in channel.items() if value is None]
                self.jq(result.stdout, " and ".join(
                    ["(.upstream.channels | length) == %d" % len(upstream),
                     "(.downstream.channels | length) == %d" % len(downstream)]
                    + ['(.%s.channels[%d] | has("%s") and .%s == null)' % (page, i, key, key)
                       for page, i, key in nulls]))
                text = result.stdout.decode()
                for channel in upstream + downstream:
                    for key, value in channel.items():
                        if isinstance(value, int) and not isinstance(value, bool) and value >= 2**32:
                            self.assertRegex(text, '"%s":%d[,}]' % (key, value))

                result = self.run_probe(simulator, "-PROMETHEUS")
                self.assertEqual((result.code, result.stderr), (0, ""))
                lint = subprocess.run([promtool, "check", "metrics"], input=result.stdout, capture_output=True,
                                      timeout=60)
                self.assertEqual((lint.returncode, lint.stdout, lint.stderr), (0, b"", b""), result.stdout)
                self.assertEqual(per_channel_samples(result.stdout.decode()), expected_series(options))

                result = self.run_probe(simulator, "-CHECK")
                self.assertEqual((result.code, result.stderr), (state, ""), result.stdout)
                line = result.stdout.decode().rstrip("\n")
                status, data = line.split(" | ")
                for finding in findings:
                    self.assertIn(finding, status)
                # Nagios rewrites a ';' of the status text to ':'.
                self.assertNotIn(";", status)
                self.assertTrue(data.endswith(" " + expected_counter_perfdata(options)), data)
                perfdata.append(data)

                levels, snr = expected_reports(options)
                self.assertCleanReport(self.run_probe(simulator, "-LEVELS"), levels)
                self.assertCleanReport(self.run_probe(simulator, "-SNR"), snr)
                simulator.stop()

        # Monitoring::Plugin takes every item, counters with their unit c.
        parsed = ask_library({"perfdata": perfdata})["perfdata"]
        self.assertEqual(len(parsed), len(PAGES))
        for text, items in zip(perfdata, parsed):
            with self.subTest(perfdata=text):
                written = [re.fullmatch(r"(\w+)=([-\d.]+)(c?)(;.*)?", item).groups()[:3] for item in text.split(" ")]
                self.assertEqual([(i["label"], i["value"], i["uom"]) for i in items],
                                 [(label, int(value) if value.isdigit() else float(value), uom)
                                  for label, value, uom in written])


# ---------------------------------------------------------------------------
# Runs on one store, minutes apart


def uncorrectable(note, channels="1, 2, 3, 4, 5, 6, 7, 8", minutes=5):
    return re.compile(r", uncorrectable codewords [0-9.]+ a minute on downstream channels? %s in the last %s min \(%s\)"
                      % (re.escape(channels), re.escape(str(minutes)), re.escape(note)))


def run(minutes, simulator, state, *texts, rate=None, arguments=()):
    """A run of -CHECK |minutes| after the first, against |simulator|: its
    exit code, texts (or patterns) in its status line, and the Post RS rate in its
    performance data (None: no rate at all)."""
    return {"minutes": minutes, "simulator": simulator, "state": state, "texts": texts, "rate": rate,
            "arguments": arguments}


# The simulator's default pages hold 8 downstream and 4 upstream channels;
# growth is per request of a page, one request per run. Each rate is the
# growth over the samples of the last 15 minutes (5 or 10 minutes here); the
# real time between runs only lowers it a little.
# A sequence whose simulators are one modem at one address, started in turn.
ONE_ADDRESS = "one address"

SEQUENCES = {
    "no growth": ({"modem": {}}, [run(0, "modem", 0), run(5, "modem", 0, rate=0), run(10, "modem", 0, rate=0)]),
    "Post RS at the warning rate is still OK": (
        {"modem": {"post_rs_growth": "50,0"}}, [run(0, "modem", 0), run(5, "modem", 0, rate=10)]),
    "Post RS past the warning rate": (
        {"modem": {"post_rs_growth": "51,0"}},
        [run(0, "modem", 0), run(5, "modem", 1, uncorrectable("warning: above 10", channels="1"),
                                  rate=10.2)]),
    "Post RS at the critical rate is a warning": (
        {"modem": {"post_rs_growth": "500,0"}}, [run(0, "modem", 0), run(5, "modem", 1, rate=100)]),
    "Post RS past the critical rate": (
        {"modem": {"post_rs_growth": "100"}},
        [run(0, "modem", 0), run(5, "modem", 2, uncorrectable("critical: above 100"),
                                  rate=160)]),
    "Post RS thresholds given": (
        {"modem": {"post_rs_growth": "100"}},
        [run(0, "modem", 0), run(5, "modem", 1, uncorrectable("warning: above 150"), rate=160,
                                  arguments=("-UNCORRCRIT=200", "-UNCORRWARN=150"))]),
    "a restart": (
        # The modem restarts before the second run: the counters drop to 0,
        # and the third run's growth is judged from there, over the ten
        # minutes of the window, the restart's step adding none.
        {"modem": {"post_rs_growth": "1000", "restart_after": "1"}},
        [run(0, "modem", 0),
         run(5, "modem", 0, "the modem restarted in the last 15 min", rate=0),
         run(10, "modem", 2, uncorrectable("critical: above 100", minutes=10),
             "the modem restarted in the last 15 min", rate=800)]),
    "T3 timeouts grow": (
        {"modem": {"t3_growth": "1"}},
        [run(0, "modem", 0), run(5, "modem", 1, "T3 timeouts +4 on upstream channels 1, 2, 3, 4 in the last 15 min (warning: above 0)",
                                  rate=0)]),
    "T3 growth within a threshold given": (
        {"modem": {"t3_growth": "1"}}, [run(0, "modem", 0), run(5, "modem", 0, rate=0, arguments=("-T3WARN=4",))]),
    "T4 timeouts grow": (
        {"modem": {"t4_growth": "0,0,0,1"}},
        [run(0, "modem", 0), run(5, "modem", 2, "T4 timeouts +1 on upstream channel 4 in the last 15 min (critical: above 0)",
                                  rate=0)]),
    "T4 growth within thresholds given": (
        {"modem": {"t4_growth": "1"}},
        [run(0, "modem", 0),
         run(5, "modem", 1, "T4 timeouts +4 on upstream channels 1, 2, 3, 4 in the last 15 min (warning: above 3)", rate=0,
             arguments=("-T4CRIT=10", "-T4WARN=3"))]),
    "a failed page between two good ones": (
        # 800 codewords over the 10 minutes since the last good page: 80 a
        # minute, a warning. A history lost would judge nothing; one taken
        # at the failed run would make it 160, critical.
        # One modem at one address, served in turn by three simulators: the
        # last one's counters go on from where the first left them (its
        # growth and 100 more each from its first request).
        {"modem": {"post_rs_growth": "100"}, "failing": {"downstream_fault": "500"},
         "modem again": {"post_rs_growth": "100",
                         "event": ",".join("1:uncorrectable=100@%d" % n for n in range(1, 9))},
         ONE_ADDRESS: True},
        [run(0, "modem", 0), run(5, "failing", 0, "downstream page not read"),
         run(10, "modem again", 1, uncorrectable("warning: above 10", minutes=10), rate=80)]),
}


def rate_of(line):
    match = re.search(r" uncorrectable_per_minute=([0-9.]+);", line)
    return None if match is None else float(match.group(1))


class RunSequenceTest(harness.ProbeTestCase):
    def test_growth_in_the_window(self):
        for name, (simulators, runs) in SEQUENCES.items():
            with self.subTest(name):
                simulators = dict(simulators)
                one_address = simulators.pop(ONE_ADDRESS, False)
                started = {} if one_address else {key: self.start_simulator(**options)
                                                  for key, options in simulators.items()}
                store = self.new_store()
                current = None
                for step in runs:
                    if one_address and step["simulator"] not in started:
                        options = simulators[step["simulator"]]
                        current = self.start_simulator(**options) if current is None else self.switch(current, **options)
                        started[step["simulator"]] = current
                    result = self.run_probe(started[step["simulator"]], "-CHECK", *step["arguments"], store=store,
                                            extra_env=shifted_clock("+%dm" % step["minutes"]))
                    line = result.stdout.decode()
                    what = "%d minutes: %s" % (step["minutes"], line)
                    self.assertEqual((result.code, result.stderr), (step["state"], ""), what)
                    for text in step["texts"]:
                        if isinstance(text, str):
                            self.assertIn(text, line, what)
                        else:
                            self.assertRegex(line, text, what)
                    if step["rate"] is None:
                        self.assertIsNone(rate_of(line), what)
                    else:
                        self.assertLessEqual(rate_of(line), step["rate"], what)
                        self.assertGreaterEqual(rate_of(line), step["rate"] * 0.99, what)
                for simulator in started.values():
                    simulator.stop()


# ---------------------------------------------------------------------------
# Memory on a hostile page

# What the probe promises for any page: peak resident size within 16 MiB.
PEAK_BOUND_KIB = 16 * 1024
# Sanitizer builds keep far more; they are held to a normal run's peak plus
# what the endless bodies are allowed.
SANITIZED_GROWTH_KIB = 8 * 1024 * harness.SLOWDOWN


class HostilePageTest(harness.ProbeTestCase):
    def test_tens_of_thousands_of_cells_stay_within_the_bound(self):
        good = self.start_simulator()
        _, baseline_kib = measure.run_measured(good.host, "-LEVELS", store=self.new_store())
        bound = PEAK_BOUND_KIB if harness.SLOWDOWN == 1 else baseline_kib + SANITIZED_GROWTH_KIB
        good.stop()
        print()
        # 8,000 channels: the downstream page (56,000 cells) is read whole,
        # as the averages of all its level cells show; the upstream page is
        # cut at the 1 MiB body cap after its level row, so its channels are
        # not taken. 40,000 channels: both pages are cut inside their first
        # rows.
        cases = ((8000, levels_report("42250", "21500"), 0, ["downstream"]),
                 (40000, harness.report("0", "0", "0", "0"), 2, []))
        for channels, levels, state, whole_pages in cases:
            with self.subTest(channels=channels):
                hostile = self.start_simulator(channels=str(channels))
                for switch in ("-LEVELS", "-JSON", "-PROMETHEUS", "-CHECK"):
                    result, peak_kib = measure.run_measured(hostile.host, switch, "-VERBOSE", store=self.new_store())
                    print("%d channels, %s: peak resident size %d KiB (normal pages: %d KiB)"
                          % (channels, switch, peak_kib, baseline_kib))
                    self.assertLessEqual(peak_kib, bound, "%s: peak %d KiB" % (switch, peak_kib))
                    self.assertEqual(result.code, state if switch == "-CHECK" else 0, result.stderr[-2000:])
                    if switch == "-LEVELS":
                        self.assertEqual(result.stdout, levels)
                    dropped = [line for line in result.stderr.splitlines() if "dropped" in line]
                    self.assertEqual(dropped, ["modemprobe: %s: %d columns past the first 128 dropped"
                                               % (page, channels - 128) for page in whole_pages],
                                     switch)
                hostile.stop()


if __name__ == "__main__":
    harness.main()
