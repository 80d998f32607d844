"""-JSON with a real client: jq parses the line of each kind of run and
extracts the values a script would use."""

import json
import subprocess

import harness
import record_runs
from record_runs import FAILED_CONNECTION, FRESH, FRESH_SECONDS, MER, NO_READINGS, RX, STORED, TX

# What jq extracts, one line each: how many values the output holds (-s takes
# them all in, so anything after the object counts), the upstream's fields,
# the downstream's, both ages, both errors.
EXTRACT = (
    "length,"
    " (.[0].upstream | [.read, .source, .tx_dbmv]),"
    " (.[0].downstream | [.read, .source, .rx_dbmv, .mer_db]),"
    " (.[0] | [.upstream.age_seconds, .downstream.age_seconds]),"
    " (.[0] | [.upstream.error, .downstream.error])"
)

# The HTTP client's words after this vary with its version.
NO_RESPONSE = "no response: "
NOT_FOUND = "no readings in the page (HTTP 404)"

# Per kind: upstream, downstream, ages (None for the bridged age, checked
# against the bridge's window) and errors (NO_RESPONSE: text starting so).
EXPECTED = {
    FRESH: ([True, "page", float(TX)], [True, "page", float(RX), float(MER)], [0, 0], [None, None]),
    STORED: ([True, "page", float(TX)], [False, "stored", float(RX), float(MER)], [0, None],
             [None, "no readings in the page (HTTP 500)"]),
    FAILED_CONNECTION: ([False, "none", None], [False, "none", None, None], [None, None],
                        [NO_RESPONSE, NO_RESPONSE]),
    NO_READINGS: ([False, "none", None], [False, "none", None, None], [None, None], [NOT_FOUND, NOT_FOUND]),
}


class JsonTest(harness.ProbeTestCase):
    def jq(self, document, *arguments):
        """jq -e on |document|: its output, after checking that it parsed."""
        jq = harness.require_program("jq", "jq")
        run = subprocess.run([jq, "-e", *arguments], input=document, capture_output=True, timeout=60)
        self.assertEqual((run.returncode, run.stderr), (0, b""), "jq %s on %r" % (" ".join(arguments), document))
        return run.stdout.decode("utf-8")

    def run_json(self, simulator, store, what):
        result = self.run_probe(simulator, "-JSON", store=store)
        self.assertEqual((result.code, result.stderr), (0, ""), what)
        self.assertTrue(result.stdout.endswith(b"}\n") and result.stdout.count(b"\n") == 1,
                        "%s: not one line: %r" % (what, result.stdout))
        return result.stdout

    def test_jq_reads_every_kind_of_run(self):
        for kind, simulator, store in record_runs.each_kind(self):
            with self.subTest(kind):
                document = self.run_json(simulator, store, kind)
                lines = self.jq(document, "-s", "-c", EXTRACT).splitlines()
                self.assertEqual(lines[0], "1", "%s: one value in the output" % kind)
                upstream, downstream, ages, errors = (json.loads(line) for line in lines[1:])
                if kind == STORED:
                    self.assertTrue(0 <= ages[1] < FRESH_SECONDS, "%s: bridged age %r" % (kind, ages[1]))
                    ages[1] = None
                errors = [NO_RESPONSE if e and e.startswith(NO_RESPONSE) else e for e in errors]
                self.assertEqual((upstream, downstream, ages, errors), EXPECTED[kind], kind)

    def test_quotes_in_the_clients_error_reach_jq_intact(self):
        # The HTTP client names the refused scheme of a redirect in quotes.
        simulator = self.start_simulator(upstream_fault="redirect-scheme",
                                         redirect_target="ftp://127.0.0.1:{port}/pages/status")
        document = self.run_json(simulator, self.new_store(), "redirect to ftp")
        error = self.jq(document, "-r", ".upstream.error")
        self.assertTrue(error.startswith("no readings in the page (HTTP 302, "), error)
        self.assertIn('"ftp"', error)
        self.assertEqual(self.jq(document, "-c", "[.downstream.rx_dbmv, .downstream.mer_db]"), "[1.5,38.25]\n")


if __name__ == "__main__":
    harness.main()
