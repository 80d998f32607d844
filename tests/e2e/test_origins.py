"""A password goes only to the modem: never where a redirect points (another
host dressed up as the modem's with a user name, another port of the same
host), and nothing of such a place is remembered. A modem that does not
answer is asked nothing over HTTPS, unless its family is named (or
remembered) and speaks only HTTPS."""

import json
import os

import harness

PASSWORD = "s3cret Pass/+\u00e9"


class OriginTest(harness.ProbeTestCase):
    def run_with_password(self, simulator, *arguments, store, **env):
        return self.run_probe(simulator, *arguments, store=store,
                              extra_env=dict(env, MODEMPROBE_PASSWORD=PASSWORD))

    def test_a_redirect_elsewhere_never_gets_the_login(self):
        cases = [
            # The decoy's address and port (0: any), and where the modem
            # sends every request: the decoy's own origin behind a user name
            # and password that read as the modem's host and port.
            ("127.0.0.2", 80, lambda port: "http://127.0.0.1:{port}@127.0.0.2"),
            ("127.0.0.1", 0, lambda port: "http://127.0.0.1:%d" % port),
        ]
        for address, port, location in cases:
            with self.subTest(decoy=address, port=port):
                # An MB7621 that would take the password, where the modem
                # redirects everything.
                decoy = self.start_simulator(family="mb7621", password=PASSWORD, bind=address, port=port)
                modem = self.start_simulator(redirect_all=location(decoy.port))
                store = self.new_store()
                results = [self.run_with_password(modem, "-JSON", store=store) for _ in range(2)]
                # The plain GETs followed the redirects: the decoy was seen,
                # and its login page told the family.
                self.assertTrue(decoy.requests())
                self.assertEqual([r for r in decoy.requests() if r["password_seen"]], [])
                self.assertNotIn("POST", [r["method"] for r in decoy.requests()])
                for result in results:
                    self.assertEqual(result.code, 0, result.stderr)
                    document = json.loads(result.stdout)
                    if "login" in document:
                        self.assertEqual(document["login"]["origin"], "http://" + modem.host)
                # Nothing of the decoy's address is kept in the store.
                for directory, _, files in os.walk(store):
                    for name in files:
                        with open(os.path.join(directory, name), "rb") as f:
                            kept = f.read()
                        self.assertNotIn(b"@", kept, name)
                        self.assertNotIn(b"127.0.0.2", kept, name)
                        self.assertNotIn(b"127.0.0.1:%d" % decoy.port, kept, name)

    def test_a_modem_that_does_not_answer_is_asked_nothing_over_https(self):
        # A port that speaks only TLS: plain HTTP gets no answer.
        simulator = self.start_simulator(family="mb8611", password=PASSWORD, https=True)
        store = self.new_store()
        result = self.run_with_password(simulator, "-JSON", store=store)
        self.assertEqual(result.code, 0, result.stderr)
        self.assertEqual(simulator.requests(), [])
        self.assertFalse(json.loads(result.stdout)["downstream"]["read"])

        # Named, a family that speaks only HTTPS is asked there.
        named = self.run_with_password(simulator, "-JSON", store=store, MODEMPROBE_MODEL="mb8611")
        self.assertEqual(named.code, 0, named.stderr)
        document = json.loads(named.stdout)
        self.assertTrue(document["downstream"]["read"], named.stdout)
        self.assertEqual({r["scheme"] for r in simulator.requests()}, {"https"})


if __name__ == "__main__":
    harness.main()
