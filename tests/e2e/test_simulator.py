"""The simulator's per-channel cells and counters, as later tests of line
health rely on them: cells go onto the page verbatim, counters grow with each
request of their page and drop back at a restart, and one-off events change a
page at their request and not before."""

import http.client
import re
import urllib.request

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH

CELL = re.compile(r"<t[dh][^>]*>(.*)</t[dh]>")
# Straight to the simulator, whatever proxy the environment names.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch_body(simulator, path):
    """(the body's text, whether it arrived whole)."""
    with OPENER.open("http://%s%s" % (simulator.host, path), timeout=10) as response:
        try:
            return response.read().decode("utf-8"), True
        except http.client.IncompleteRead as cut:
            return cut.partial.decode("utf-8"), False


def fetch_rows(simulator, path):
    """The page's table rows: header -> list of cells."""
    body, _ = fetch_body(simulator, path)
    return table_rows(body)


def table_rows(body):
    lines = [line.strip() for line in body.splitlines()]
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

    def test_one_off_events_change_the_page_at_their_request(self):
        # The default counters: T3 21-24 and T4 28-31 upstream, Pre RS
        # 1000, 1037, ... and Post RS 0, 3, ... downstream. Every event comes
        # at the third request; the rows are those of requests 1 to 4.
        up, down = UPSTREAM_PATH, DOWNSTREAM_PATH
        just_below_2_32 = str(2**32 - 500)
        cases = [
            ({"event": "3:t3"}, up, "T3 Timeouts",
             [["21", "22", "23", "24"]] * 2 + [["22", "22", "23", "24"]] * 2),
            ({"event": "3:t4@3"}, up, "T4 Timeouts",
             [["28", "29", "30", "31"]] * 2 + [["28", "29", "31", "31"]] * 2),
            ({"event": "3:t4=2", "t4_growth": "1", "t4": "5,5"}, up, "T4 Timeouts",
             [["5", "5"], ["6", "6"], ["9", "7"], ["10", "8"]]),
            ({"event": "3:uncorrectable=400", "post_rs": "7,8"}, down, "Post RS Errors",
             [["7", "8"]] * 2 + [["407", "8"]] * 2),
            # A 32-bit counter near 2^32 before, past the wrap from then on;
            # its growth goes on across it.
            ({"event": "3:wrap@2", "pre_rs": "10,20", "pre_rs_growth": "1"}, down, "Pre RS Errors",
             [["10", str(2**32 - 501)], ["11", just_below_2_32], ["12", "501"], ["13", "502"]]),
            ({"event": "3:wrap=t4"}, up, "T4 Timeouts",
             [[str(2**32 - 500), "29", "30", "31"]] * 2 + [["500", "29", "30", "31"]] * 2),
            ({"event": "3:restart", "t4": "5,6", "t4_growth": "1"}, up, "T4 Timeouts",
             [["5", "6"], ["6", "7"], ["0", "0"], ["1", "1"]]),
            ({"event": "3:restart", "post_rs": "7.0,N/A"}, down, "Post RS Errors",
             [["7.0", "N/A"]] * 2 + [["0.0", "N/A"]] * 2),
            # A T4 timeout after a restart counts from 0.
            ({"event": "2:restart,3:t4", "t4": "5"}, up, "T4 Timeouts", [["5"], ["0"], ["1"], ["1"]]),
            ({"event": "3:repeat-row=downstream@2", "rx": "1.0,2.0,3.0", "mer": "38.0,38.5,39.0"}, down,
             "Channel ID", [["1", "2", "3"]] * 2 + [["1", "2", "2", "3"]] * 2),
            ({"event": "3:repeat-row=downstream@2", "rx": "1.0,2.0,3.0", "mer": "38.0,38.5,39.0"}, down,
             "RxMER (dB)", [["38.0", "38.5", "39.0"]] * 2 + [["38.0", "38.5", "38.5", "39.0"]] * 2),
            ({"event": "3:empty-row=upstream", "tx": "41.0,42.0"}, up, "Channel ID",
             [["1", "2"]] * 2 + [["1", "2", "0"]] * 2),
            ({"event": "3:empty-row=upstream", "tx": "41.0,42.0"}, up, "Frequency (Hz)",
             [["35600000", "42000000"]] * 2 + [["35600000", "42000000", "0"]] * 2),
            ({"event": "3:empty-row=downstream@1", "rx": "1.0,2.0", "mer": "38.0,38.5"}, down,
             "Lock Status", [["Locked", "Locked"]] * 2 + [["Locked", "Not Locked", "Locked"]] * 2),
        ]
        for options, path, row, expected in cases:
            with self.subTest(options=options, row=row):
                simulator = self.start_simulator(**options)
                seen = [fetch_rows(simulator, path)[row] for _ in expected]
                self.assertEqual(seen, expected)

    def test_a_cut_inside_a_counter_cell_is_one_request(self):
        simulator = self.start_simulator(post_rs="123456,7", rx="1.0,2.0", mer="38.0,38.5",
                                         event="2:cut-in-counter")
        seen = [fetch_body(simulator, DOWNSTREAM_PATH) for _ in range(3)]
        self.assertEqual([whole for _, whole in seen], [True, False, True])
        self.assertTrue(seen[1][0].endswith("\t<td>Post RS Errors</td>\n\t<td>123"), seen[1][0][-60:])
        self.assertEqual(table_rows(seen[2][0])["Post RS Errors"], ["123456", "7"])
        # The other page is not cut.
        self.assertTrue(fetch_body(simulator, UPSTREAM_PATH)[1])

    def test_bad_counter_options_are_refused(self):
        for options in ({"t3_growth": "-1"}, {"post_rs_growth": "x"}, {"restart_after": "0"},
                        {"event": "0:t4"}, {"event": "3:t5"}, {"event": "3:t4=0"}, {"event": "3:t4@0"},
                        {"event": "3:t4@5"}, {"event": "1:wrap"}, {"event": "3:wrap=frequency"},
                        {"event": "3:wrap,4:wrap"}, {"event": "3:restart@2"}, {"event": "3:repeat-row"},
                        {"event": "3:empty-row=sideways"}, {"event": "t4"}):
            with self.subTest(options=options):
                with self.assertRaises(AssertionError):
                    self.start_simulator(**options)


if __name__ == "__main__":
    harness.main()
