"""The simulator's per-channel cells and counters, as later tests of line
health rely on them: cells go onto the page verbatim, counters grow with each
request of their page and drop back at a restart."""

import re
import urllib.request

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH

CELL = re.compile(r"<t[dh][^>]*>(.*)</t[dh]>")
# Straight to the simulator, whatever proxy the environment names.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch_rows(simulator, path):
    """The page's table rows: header -> list of cells."""
    with OPENER.open("http://%s%s" % (simulator.host, path), timeout=10) as response:
        lines = [line.strip() for line in response.read().decode("utf-8").splitlines()]
    rows = {}
    cells = None
    for line in lines:
        if line == "<tr>":
            cells = None
            continue
        match = CELL.fullmatch(line)
        if not match:
            continue
        if cells is None:
            cells = rows.setdefault(match.group(1), [])
        else:
            cells.append(match.group(1))
    return rows


class SimulatorChannelsTest(harness.ProbeTestCase):
    def test_cells_go_on_the_page_verbatim(self):
        simulator = self.start_simulator(
            lock="Locked,Not Locked,Locked",
            rx="3.0,N/A,2.5",
            mer="38.0,N/A,37.5",
            pre_rs="10.0,---,",
            post_rs="4294967296,N/A,18446744073709551616",
            downstream_channel_ids="9,10,11",
            downstream_frequencies="331000000,339000000,N/A",
            upstream_lock="Locked,Unlocked",
            t3="96000000000.0,1",
        )
        down = fetch_rows(simulator, DOWNSTREAM_PATH)
        self.assertEqual(down["Lock Status"], ["Locked", "Not Locked", "Locked"])
        self.assertEqual(down["Power Level (dBmV)"], ["3.0", "N/A", "2.5"])
        self.assertEqual(down["RxMER (dB)"], ["38.0", "N/A", "37.5"])
        self.assertEqual(down["Pre RS Errors"], ["10.0", "---", ""])
        self.assertEqual(down["Post RS Errors"], ["4294967296", "N/A", "18446744073709551616"])
        self.assertEqual(down["Channel ID"], ["9", "10", "11"])
        self.assertEqual(down["Frequency (Hz)"], ["331000000", "339000000", "N/A"])
        up = fetch_rows(simulator, UPSTREAM_PATH)
        self.assertEqual(up["Lock Status"], ["Locked", "Unlocked"])
        # A shorter list makes a shorter row; the other rows keep their four.
        self.assertEqual(up["T3 Timeouts"], ["96000000000.0", "1"])
        self.assertEqual(len(up["Power Level (dBmV)"]), 4)

    def test_pages_have_no_upstream_lock_row_unless_asked(self):
        simulator = self.start_simulator()
        self.assertNotIn("Lock Status", fetch_rows(simulator, UPSTREAM_PATH))
        self.assertEqual(fetch_rows(simulator, DOWNSTREAM_PATH)["Lock Status"], ["Locked"] * 8)

    def test_counters_grow_per_request_and_drop_at_a_restart(self):
        simulator = self.start_simulator(
            rx="1.0,2.0,3.0",
            mer="38.0,38.0,38.0",
            post_rs="4294967296,N/A,7",
            post_rs_growth="0,0,50",
            pre_rs="10.0,20.0,30.0",
            pre_rs_growth="5",
            t3="3.0,4.0",
            t3_growth="1",
            t4="0,0",
            t4_growth="0,2",
            restart_after="2",
        )
        seen = []
        for _ in range(4):
            down = fetch_rows(simulator, DOWNSTREAM_PATH)
            up = fetch_rows(simulator, UPSTREAM_PATH)
            seen.append((down["Post RS Errors"], down["Pre RS Errors"], up["T3 Timeouts"], up["T4 Timeouts"]))
        self.assertEqual(
            seen,
            [
                (["4294967296", "N/A", "7"], ["10.0", "20.0", "30.0"], ["3.0", "4.0"], ["0", "0"]),
                (["4294967296", "N/A", "57"], ["15.0", "25.0", "35.0"], ["4.0", "5.0"], ["0", "2"]),
                # The restart: every counter starts again from 0.
                (["0", "N/A", "0"], ["0.0", "0.0", "0.0"], ["0.0", "0.0"], ["0", "0"]),
                (["0", "N/A", "50"], ["5.0", "5.0", "5.0"], ["1.0", "1.0"], ["0", "2"]),
            ],
        )

    def test_bad_counter_options_are_refused(self):
        for options in ({"t3_growth": "-1"}, {"post_rs_growth": "x"}, {"restart_after": "0"}):
            with self.subTest(options=options):
                with self.assertRaises(AssertionError):
                    self.start_simulator(**options)


if __name__ == "__main__":
    harness.main()
