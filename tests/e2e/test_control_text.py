"""Control characters a page sends in its text: C1 controls (U+0080 to
U+009F, which some terminals take as ESC sequences: U+009B starts one) never
reach the terminal through -VERBOSE, and -JSON stays valid JSON with them
escaped."""

import json
import os
import re
import shutil
import subprocess
import tempfile

import harness

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modem", "families", "pages")

FAMILY = "sb6141"
PAGE = "cmSignalData.htm"
# CSI as an entity, NEL raw in UTF-8, then CSI raw in UTF-8; the cell is
# otherwise the page's own.
MODULATION = "QAM&#155;31m\u0085X\u009b2J256"
# What a reader of the JSON gets back for that cell.
DECODED = "QAM\u009b31m\u0085X\u009b2J256"
C1_BYTES = re.compile(rb"\xc2[\x80-\x9f]")


class ControlTextTest(harness.ProbeTestCase):
    def pages_with_controls(self):
        pages = tempfile.mkdtemp(prefix="e2e-pages.")
        self.addCleanup(shutil.rmtree, pages, True)
        shutil.copytree(os.path.join(PAGES, FAMILY), os.path.join(pages, FAMILY))
        path = os.path.join(pages, FAMILY, PAGE)
        with open(path, "rb") as page:
            body = page.read()
        cell = b"QAM256&nbsp;"
        self.assertIn(cell, body)
        body = body.replace(cell, MODULATION.replace("256", "256&nbsp;").encode("utf-8"), 1)
        with open(path, "wb") as page:
            page.write(body)
        return pages

    def test_c1_controls_escaped_in_verbose_and_json(self):
        simulator = self.start_simulator(family=FAMILY, pages_dir=self.pages_with_controls())
        store = self.new_store()
        env = {"MODEMPROBE_MODEL": FAMILY}

        result = self.run_probe(simulator, "-JSON", store=store, extra_env=env)
        self.assertEqual(result.code, 0, result.stderr)
        self.assertIsNone(C1_BYTES.search(result.stdout), result.stdout)
        document = json.loads(result.stdout.decode("utf-8"))
        modulations = [channel["modulation"] for channel in document["downstream"]["channels"]]
        self.assertIn(DECODED, modulations)
        self.assertIn(b"QAM\\u009b31m\\u0085X\\u009b2J256", result.stdout)
        jq = harness.require_program("jq", "jq")
        parsed = subprocess.run([jq, "-e", "-r", ".downstream.channels[].modulation"], input=result.stdout,
                                capture_output=True, timeout=60)
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        self.assertIn(DECODED.encode("utf-8"), parsed.stdout)

        result = self.run_probe(simulator, "-VERBOSE", store=store, extra_env=env)
        self.assertEqual(result.code, 0, result.stderr)
        self.assertNotRegex(result.stderr, "[\u0080-\u009f]")
        self.assertIn("QAM\\x9b31m\\x85X\\x9b2J256", result.stderr)


if __name__ == "__main__":
    harness.main()
