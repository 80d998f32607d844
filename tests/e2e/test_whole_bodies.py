"""Channels and counters come only from a body that arrived whole: a
downstream page cut inside its last counter cell ("<td>123" of
"<td>123456</td>", as a deadline or a reset cuts a slow modem's page) gives
the averages as ever, but no channel, and no counter that a later run could
take for a restart or a burst."""

import json
import urllib.request

import harness

# The last Post RS cell; the cut leaves its first three digits.
COUNTERS = {"post_rs": "0,3,6,9,12,15,18,123456"}
CELL = b"<td>123456</td>"
CUT_INSIDE = len(b"<td>123")


def downstream_body(simulator):
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open("http://%s/cgi-bin/VmRouterStatusDownstreamCfgCgi" % simulator.host, timeout=30) as response:
        return response.read()


class WholeBodyTest(harness.ProbeTestCase):
    def test_a_body_cut_inside_a_counter_cell_gives_no_counters(self):
        whole = self.start_simulator(**COUNTERS)
        body = downstream_body(whole)
        self.assertEqual(body.count(CELL), 1)
        cut_at = body.index(CELL) + CUT_INSIDE
        cut = self.start_simulator(downstream_fault="cut", cut_at_byte=cut_at, **COUNTERS)

        document = json.loads(self.run_probe(whole, "-JSON").stdout)
        result = self.run_probe(cut, "-JSON")
        self.assertEqual((result.code, result.stderr), (0, ""))
        cut_document = json.loads(result.stdout)
        down = cut_document["downstream"]
        # The averages read the cut page as they always did.
        self.assertTrue(down["read"])
        self.assertEqual((down["rx_dbmv"], down["mer_db"]),
                         (document["downstream"]["rx_dbmv"], document["downstream"]["mer_db"]))
        self.assertEqual(down["channels"], [])
        self.assertEqual(cut_document["upstream"]["channels"], document["upstream"]["channels"])

        result = self.run_probe(cut, "-PROMETHEUS")
        text = result.stdout.decode()
        self.assertIn('modem_page_read{page="downstream"} 1', text)
        self.assertNotIn("modem_downstream_channel_post_rs_errors_total{", text)
        self.assertNotIn(" 123\n", text)

        result = self.run_probe(cut, "-VERBOSE")
        self.assertIn("downstream: the body is not whole: no channels taken from it", result.stderr)

        # Whole, cut, whole on one store: no restart, no growth, OK.
        store = self.new_store()
        for simulator in (whole, cut, whole):
            result = self.run_probe(simulator, "-CHECK", store=store)
            line = result.stdout.decode()
            self.assertEqual(result.code, 0, line)
            self.assertNotIn("reset", line)
            self.assertNotIn("post_rs=123c", line)


if __name__ == "__main__":
    harness.main()
