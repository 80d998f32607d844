"""The averages people read (-CHECK, -JSON, -PROMETHEUS, -VERBOSE) are the
mean of the cells as a person computes it; the four-line reports keep their
32-bit arithmetic byte for byte, and so do the readings kept in the store."""

import json

import harness
from harness import levels_report, snr_report

# Eight RX cells summing to 24: 2.9999998 in 32 bits.
RX_CELLS = "3.1,2.9,2.4,3.2,3.1,4.1,3.3,1.9"
# The 32-bit running sum rounds each 1 away: 5592405.5 against 5592406. Far
# from a real level, but the only way a 32-bit error reaches the -LEVELS
# report's thousandths.
TX_CELLS = "16777216,1.0,1.0"
MER_CELLS = ",".join(["38.6"] * 8)


def perfdata(line):
    """label -> value of the performance data of a status line."""
    _, _, data = line.partition(" | ")
    return {item.split("=")[0]: item.split("=")[1].split(";")[0] for item in data.split()}


def prometheus_samples(text):
    return {line.split(" ")[0]: line.split(" ")[1] for line in text.splitlines() if not line.startswith("#")}


class MeanOfCellsTest(harness.ProbeTestCase):
    def run_clean(self, simulator, *arguments, store, code=0):
        result = self.run_probe(simulator, *arguments, store=store)
        self.assertEqual(result.code, code, (arguments, result.stdout, result.stderr))
        if "-VERBOSE" not in arguments:
            self.assertEqual(result.stderr, "", arguments)
        return result

    def test_people_read_the_mean_the_grapher_the_32_bit_average(self):
        store = self.new_store()
        pages = self.start_simulator(tx=TX_CELLS, rx=RX_CELLS, mer=MER_CELLS)
        # The MRTG reports as they always were, before and after the others.
        levels = levels_report("5592405500", "23000")
        self.assertEqual(self.run_clean(pages, "-LEVELS", store=store).stdout, levels)

        # TX is far out of range: CRITICAL, judged on the mean it prints.
        line = self.run_clean(pages, "-CHECK", store=store, code=2).stdout.decode()
        self.assertRegex(line, r"^MODEM CRITICAL - TX 5592406 dBmV \(critical: outside 30:54\), "
                               r"RX 3 dBmV, MER 38\.6 dB[,|]")
        self.assertEqual({k: v for k, v in perfdata(line).items() if k in ("tx", "rx", "mer")},
                         {"tx": "5592406", "rx": "3", "mer": "38.6"})

        text = self.run_clean(pages, "-JSON", store=store).stdout.decode()
        self.assertIn('"rx_dbmv":3,', text)
        document = json.loads(text)
        self.assertEqual((document["upstream"]["tx_dbmv"], document["downstream"]["rx_dbmv"],
                          document["downstream"]["mer_db"]), (5592406, 3, 38.6))

        samples = prometheus_samples(self.run_clean(pages, "-PROMETHEUS", store=store).stdout.decode())
        self.assertEqual((samples["modem_upstream_tx_dbmv"], samples["modem_downstream_rx_dbmv"],
                          samples["modem_downstream_mer_db"]), ("5592406", "3", "38.6"))

        verbose = self.run_clean(pages, "-VERBOSE", store=store).stderr
        self.assertIn("upstream: TX 5592406 dBmV, averaged from 3 cells", verbose)
        self.assertIn("downstream: RX 3 dBmV, averaged from 8 cells", verbose)

        self.assertEqual(self.run_clean(pages, "-LEVELS", store=store).stdout, levels)
        self.assertEqual(self.run_clean(pages, "-SNR", store=store).stdout, snr_report("38600"))
        # Pages gone: the store's 32-bit readings stand in, and are printed
        # as they were kept.
        gone = self.switch(pages, fault="404")
        line = self.run_clean(gone, "-CHECK", store=store, code=2).stdout.decode()
        self.assertRegex(line, r"^MODEM CRITICAL - TX 5592405\.5 dBmV \(stored, .*, "
                               r"RX 2\.9999998 dBmV \(stored, ")
        self.assertEqual(self.run_clean(gone, "-LEVELS", store=store).stdout, levels)


if __name__ == "__main__":
    harness.main()
