"""The kinds of run every per-page report format is driven through: both
pages read; the downstream failing while the stored readings are fresh; no
connection with nothing stored; error pages with nothing taken."""

# Readings that are not exact in binary: a format printing more digits than
# the 32-bit reading holds (44.700001) shows. Two equal cells average to the
# same float.
PAGES = {"tx": "44.7,44.7", "rx": "-2.3,-2.3", "mer": "38.6,38.6"}
TX, RX, MER = "44.7", "-2.3", "38.6"

FRESH = "fresh"
STORED = "stored"
FAILED_CONNECTION = "failed connection"
NO_READINGS = "no readings"

# The bridge's window: a stored reading older than this never stands in.
FRESH_SECONDS = 11 * 60


def each_kind(test):
    """Yields (kind, simulator, store) for each kind of run, the store made
    ready for it. |test| is a harness.ProbeTestCase."""
    good = test.start_simulator(**PAGES)
    yield FRESH, good, test.new_store()

    store = test.new_store()
    test.assertCleanReport(test.run_probe(good, store=store), b"", "the good run before the failing one")
    # The same modem, its downstream page failing now.
    yield STORED, test.switch(good, downstream_fault="500", **PAGES), store

    yield FAILED_CONNECTION, test.start_simulator(fault="refuse"), test.new_store()
    yield NO_READINGS, test.start_simulator(fault="404"), test.new_store()
