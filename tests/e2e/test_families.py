"""Every family of status pages end to end: the simulator serves a family's
pages (tools/modem_sim.py --family), the probe finds the family by itself,
remembers it, and reads it through every format; logins, the model setting,
and the built-in pages as they always were."""

import decimal
import json
import os
import shutil
import subprocess

import harness
from harness import DOWNSTREAM_PATH, UPSTREAM_PATH

PASSWORD = "s3cret pw"
LOGIN_REFUSED = "login refused (HTTP 401): set MODEMPROBE_PASSWORD"

# family: (requests detection makes, asks for a login, TX, RX, MER as -JSON
# gives them (the mean a person computes), downstream and upstream channels,
# -CHECK's exit code). The averages are over the locked SC-QAM channels of the
# pages under tests/modem/families/pages. The TC4400's empty tuner (not
# locked, at 0 Hz) is no channel: neither listed nor judged.
FAMILIES = {
    "sb6141": (1, False, "48.5", "1.5", "38.5", 4, 2, 0),
    "sb6183": (2, False, "48.05", "-0.43333333333333335", "39.5", 4, 2, 1),
    "sb6190": (3, False, "44.875", "0.9666666666666667", "40.11333333333334", 4, 3, 1),
    "sb8200": (4, False, "41.75", "3.9", "43.06666666666667", 4, 3, 0),
    "cm820b": (5, False, "44.625", "2.64", "37.54666666666667", 4, 2, 1),
    "tc4400": (4, True, "46.75", "0.9", "39.85", 3, 3, 0),
    "cm600": (6, True, "42.75", "4.166666666666667", "40.36666666666667", 3, 2, 0),
    "c3700": (7, True, "53.65", "3.55", "42.1", 4, 3, 2),
}
# The 32-bit TX, RX and MER the four-line reports print, where they are not
# the means above.
FOUR_LINE_READINGS = {
    "sb6183": ("48.05", "-0.4333333", "39.499996"),
    "sb6190": ("44.875", "0.9666667", "40.11333"),
    "sb8200": ("41.75", "3.9000003", "43.066666"),
    "cm820b": ("44.625", "2.64", "37.546665"),
    "cm600": ("42.75", "4.1666665", "40.36667"),
}
DETECTION_PATHS = ["/cmSignalData.htm", "/RgConnect.asp", "/cgi-bin/status", "/cmconnectionstatus.html",
                   "/cgi-bin/status_cgi", "/DocsisStatus.asp", "/DocsisStatus.htm"]


def half_away(value):
    return int(value.to_integral_value(rounding=decimal.ROUND_HALF_UP))


def mean(values):
    return sum(values) / len(values)


def counts_as_locked(channel):
    return channel["kind"] == "sc-qam" and channel.get("locked") is not False


class FamiliesTest(harness.ProbeTestCase):
    def family_simulator(self, family, **options):
        if FAMILIES[family][1]:
            options.setdefault("password", PASSWORD)
        return self.start_simulator(family=family, **options)

    def test_each_family_found_remembered_and_read(self):
        promtool = harness.require_program("promtool", "prometheus")
        for family, (detecting, login, tx, rx, mer, downs, ups, check_code) in FAMILIES.items():
            with self.subTest(family=family):
                simulator = self.family_simulator(family)
                store = self.new_store()
                env = {"MODEMPROBE_PASSWORD": PASSWORD}

                # Found with no setting: the built-in pages, then each
                # family's path in turn, then (for a login) its page again
                # with the credentials.
                result = self.run_probe(simulator, "-JSON", store=store, extra_env=env)
                self.assertEqual(result.code, 0, result.stderr)
                document = json.loads(result.stdout)
                self.assertEqual(document["family"], family)
                paths = [UPSTREAM_PATH, DOWNSTREAM_PATH] + DETECTION_PATHS[:detecting]
                if login:
                    paths.append(paths[-1])
                self.assertEqual(simulator.request_paths(), paths)
                # No credentials before the family was known.
                requests = simulator.requests()
                for request in requests[:-1] if login else requests:
                    self.assertNotIn("authorization", request["headers"])

                up, down = document["upstream"], document["downstream"]
                self.assertEqual((up["tx_dbmv"], down["rx_dbmv"], down["mer_db"]),
                                 tuple(float(v) for v in (tx, rx, mer)))
                self.assertEqual((len(down["channels"]), len(up["channels"])), (downs, ups))
                # The averages are those of the locked SC-QAM channels.
                locked_down = [c for c in down["channels"] if counts_as_locked(c)]
                locked_up = [c for c in up["channels"] if counts_as_locked(c)]
                self.assertAlmostEqual(down["rx_dbmv"], mean([c["rx_dbmv"] for c in locked_down]), places=5)
                self.assertAlmostEqual(down["mer_db"], mean([c["mer_db"] for c in locked_down]), places=4)
                self.assertAlmostEqual(up["tx_dbmv"], mean([c["tx_dbmv"] for c in locked_up]), places=5)
                for channel in down["channels"] + up["channels"]:
                    self.assertIn(channel["kind"], ("sc-qam", "ofdm", "ofdma"))
                    # An empty tuner (not locked, no frequency) is no channel.
                    self.assertFalse(channel.get("locked") is False and not channel["frequency_hz"], channel)

                # Later runs go straight to the family's page.
                before = len(simulator.requests())
                result = self.run_probe(simulator, "-LEVELS", store=store, extra_env=env)
                self.assertEqual(len(simulator.requests()), before + 1)
                self.assertEqual(simulator.request_paths()[-1], paths[-1])
                tx, rx, mer = FOUR_LINE_READINGS.get(family, (tx, rx, mer))
                tx_line = str(half_away(decimal.Decimal(tx) * 1000))
                rx_line = str(half_away((decimal.Decimal(rx) + 20) * 1000))
                self.assertCleanReport(result, harness.levels_report(tx_line, rx_line))
                result = self.run_probe(simulator, "-SNR", store=store, extra_env=env)
                self.assertCleanReport(result, harness.snr_report(str(half_away(decimal.Decimal(mer) * 1000))))

                result = self.run_probe(simulator, "-PROMETHEUS", store=store, extra_env=env)
                self.assertEqual(result.code, 0, result.stderr)
                text = result.stdout.decode()
                self.assertIn('modem_info{family="%s"} 1\n' % family, text)
                series = [line.rsplit(" ", 1)[0] for line in text.splitlines() if not line.startswith("#")]
                self.assertEqual(len(series), len(set(series)), "a series twice")
                lint = subprocess.run([promtool, "check", "metrics"], input=result.stdout, capture_output=True,
                                      timeout=60)
                self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)

                result = self.run_probe(simulator, "-CHECK", store=store, extra_env=env)
                self.assertEqual(result.code, check_code, result.stdout)
                if any(c.get("locked") is False for c in down["channels"]):
                    self.assertIn(b" not locked", result.stdout)

    def test_a_basic_login_that_wants_the_cookie_of_its_challenge(self):
        # The C7000v2: each 401 sets an XSRF_TOKEN cookie, and credentials
        # without one are refused. The 401 of the credentialed request sets
        # one too: it goes back with the credentials, once.
        simulator = self.family_simulator("c3700", xsrf_cookie=True)
        store = self.new_store()
        env = {"MODEMPROBE_PASSWORD": PASSWORD}
        result = self.run_probe(simulator, "-JSON", store=store, extra_env=env)
        document = json.loads(result.stdout)
        self.assertEqual((document["family"], document["downstream"]["error"]), ("c3700", None), result.stderr)
        self.assertEqual(document["downstream"]["rx_dbmv"], float(FAMILIES["c3700"][3]))
        paths = simulator.request_paths()
        self.assertEqual(paths, [UPSTREAM_PATH, DOWNSTREAM_PATH] + DETECTION_PATHS + ["/DocsisStatus.htm"] * 2)
        last = simulator.requests()[-1]
        self.assertIn("cookie", last["headers"])
        self.assertIn("authorization", last["headers"])
        # Remembered: the page with the credentials, then with its cookie.
        before = len(simulator.requests())
        result = self.run_probe(simulator, "-CHECK", store=store, extra_env=env)
        self.assertEqual(result.code, FAMILIES["c3700"][7], result.stdout)
        self.assertEqual(len(simulator.requests()), before + 2)

    def test_a_cm1200_whose_http_port_sends_everything_to_https(self):
        # HTTP Basic over HTTPS, with the cookie of its challenge: found,
        # named, read, remembered at its HTTPS origin; the model setting
        # reads it too. The credentials never go over plain HTTP.
        simulator = self.family_simulator("c3700", xsrf_cookie=True, https_redirect=True)
        env = {"MODEMPROBE_PASSWORD": PASSWORD}
        store = self.new_store()
        result = self.run_probe(simulator, "-JSON", store=store, extra_env=env)
        document = json.loads(result.stdout)
        self.assertEqual((document["family"], document["downstream"]["error"]), ("c3700", None), result.stderr)
        self.assertEqual(document["downstream"]["rx_dbmv"], float(FAMILIES["c3700"][3]))
        https = [r for r in simulator.requests() if r["scheme"] == "https"]
        self.assertEqual(https[-1]["target"], "/DocsisStatus.htm")
        self.assertIn("authorization", https[-1]["headers"])
        before = len(simulator.requests())
        result = self.run_probe(simulator, "-CHECK", store=store, extra_env=env)
        self.assertEqual(result.code, FAMILIES["c3700"][7], result.stdout)
        later = simulator.requests()[before:]
        self.assertEqual([r["scheme"] for r in later], ["https", "https"])
        for model in ("cm1200", "CM1200"):
            with self.subTest(model=model):
                result = self.run_probe(simulator, "-JSON", extra_env=dict(env, MODEMPROBE_MODEL=model))
                document = json.loads(result.stdout)
                self.assertEqual(document["downstream"]["rx_dbmv"], float(FAMILIES["c3700"][3]), result.stderr)
        for request in simulator.requests():
            self.assertFalse(request.get("password_over_plain_http"), request)
            if request["scheme"] == "http":
                self.assertNotIn("authorization", request["headers"])

    def test_a_refused_login_is_no_outage(self):
        simulator = self.family_simulator("cm600")
        for env in ({}, {"MODEMPROBE_PASSWORD": "wrong"}):
            with self.subTest(env=env):
                store = self.new_store()
                result = self.run_probe(simulator, "-CHECK", store=store, extra_env=env)
                self.assertEqual((result.code, result.stdout.decode()), (3, "MODEM UNKNOWN - %s\n" % LOGIN_REFUSED))
                document = json.loads(self.run_probe(simulator, "-JSON", store=store, extra_env=env).stdout)
                self.assertEqual(document["family"], "cm600")
                self.assertEqual(document["upstream"]["error"], LOGIN_REFUSED)
                self.assertEqual(document["downstream"]["error"], LOGIN_REFUSED)
                verbose = self.run_probe(simulator, "-VERBOSE", store=store, extra_env=env)
                self.assertIn(LOGIN_REFUSED, verbose.stderr)
                self.assertNotIn("wrong", verbose.stderr)
                # The MRTG reports bridge as for any page not read: nothing
                # stored here, so zeros.
                result = self.run_probe(simulator, "-LEVELS", store=store, extra_env=env)
                self.assertCleanReport(result, harness.report("0", "0", "0", "0"))

        # A good run, then a refused login: the stored readings stand in.
        store = self.new_store()
        good = self.run_probe(simulator, "-LEVELS", store=store, extra_env={"MODEMPROBE_PASSWORD": PASSWORD})
        refused = self.run_probe(simulator, "-LEVELS", store=store, extra_env={"MODEMPROBE_PASSWORD": "wrong"})
        self.assertCleanReport(refused, good.stdout)

    def test_the_password_from_a_file(self):
        simulator = self.family_simulator("tc4400")
        store = self.new_store()
        password_file = os.path.join(store, "password")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")
        result = self.run_probe(simulator, "-JSON", store=store,
                                extra_env={"MODEMPROBE_PASSWORD_FILE": password_file})
        self.assertEqual(json.loads(result.stdout)["upstream"]["error"], None, result.stderr)
        both = self.run_probe(simulator, "-CHECK", store=store,
                              extra_env={"MODEMPROBE_PASSWORD_FILE": password_file, "MODEMPROBE_PASSWORD": "x"})
        self.assertEqual(both.code, 3)
        self.assertNotIn(PASSWORD, both.stdout.decode() + both.stderr)

    def test_the_model_setting(self):
        simulator = self.family_simulator("sb6183")
        # Right: straight to the family's page, in any case, nothing else.
        result = self.run_probe(simulator, "-JSON", extra_env={"MODEMPROBE_MODEL": "SB6183"})
        self.assertEqual(json.loads(result.stdout)["downstream"]["rx_dbmv"], float(FAMILIES["sb6183"][3]))
        self.assertEqual(simulator.request_paths(), ["/RgConnect.asp"])
        # Wrong: that family's page only, which is not there.
        result = self.run_probe(simulator, "-CHECK", extra_env={"MODEMPROBE_MODEL": "sb8200"})
        self.assertEqual(result.code, 2, result.stdout)
        self.assertEqual(simulator.request_paths()[1:], ["/cmconnectionstatus.html"])
        # Unknown: an error naming the known ones, no request, no store.
        for arguments, code, stdout in (((), 1, b""), (("-CHECK",), 3, None)):
            with self.subTest(arguments=arguments):
                store = self.new_store()
                shutil.rmtree(store)
                result = self.run_probe(simulator, *arguments, store=store, extra_env={"MODEMPROBE_MODEL": "sb9999"})
                self.assertEqual(result.code, code)
                if stdout is not None:
                    self.assertEqual(result.stdout, stdout)
                else:
                    self.assertEqual(result.stdout.decode().splitlines()[0][:15], "MODEM UNKNOWN -")
                self.assertIn("sb9999", result.stderr)
                for name in ["cgi-status", *FAMILIES, "TC4400AM", "C7000v2"]:
                    self.assertIn(name, result.stderr)
                self.assertFalse(os.path.exists(store))
                self.assertEqual(len(simulator.requests()), 2)

    def test_the_built_in_pages_as_they_always_were(self):
        simulator = self.start_simulator()
        store = self.new_store()
        levels = self.run_probe(simulator, "-LEVELS", store=store)
        self.assertEqual(simulator.request_paths(), [UPSTREAM_PATH, DOWNSTREAM_PATH])
        # Named, the built-in family reads the same two pages the same way.
        named = self.run_probe(simulator, "-LEVELS", extra_env={"MODEMPROBE_MODEL": "cgi-status"})
        self.assertCleanReport(named, levels.stdout)
        self.assertEqual(simulator.request_paths()[2:], [UPSTREAM_PATH, DOWNSTREAM_PATH])
        # Nothing is remembered: the next run reads them first again.
        self.run_probe(simulator, "-SNR", store=store)
        self.assertEqual(simulator.request_paths()[4:], [UPSTREAM_PATH, DOWNSTREAM_PATH])
        document = json.loads(self.run_probe(simulator, "-JSON", store=store).stdout)
        self.assertEqual(document["family"], "cgi-status")
        # A modem that does not answer sees no detection either.
        simulator.stop()
        silent = self.run_probe(simulator, "-CHECK", store=self.new_store())
        self.assertEqual(silent.code, 2)

    def test_a_remembered_family_that_is_gone_is_looked_for_again(self):
        first = self.family_simulator("sb8200")
        store = self.new_store()
        self.assertEqual(json.loads(self.run_probe(first, "-JSON", store=store).stdout)["family"], "sb8200")
        port = first.port
        first.stop()
        # Another modem at the same address: the remembered page is now
        # another family's page.
        second = self.family_simulator("tc4400", port=port)
        result = self.run_probe(second, "-VERBOSE", "-JSON", store=store, extra_env={"MODEMPROBE_PASSWORD": PASSWORD})
        self.assertEqual(json.loads(result.stdout)["family"], "tc4400")
        self.assertIn("sb8200 was remembered for this address, but its page is no longer its page", result.stderr)
        # Its page's answer, a challenge, tells the family without another request.
        self.assertRegex(result.stderr, r"detect: /cmconnectionstatus.html as fetched above: HTTP 401, .*"
                                        r"asks for a login \(HTTP Basic\), as tc4400 does")
        self.assertIn("tc4400, found this run and remembered", result.stderr)
        self.assertEqual(second.request_paths(), ["/cmconnectionstatus.html", UPSTREAM_PATH, DOWNSTREAM_PATH,
                                                  "/cmconnectionstatus.html"])


if __name__ == "__main__":
    harness.main()
