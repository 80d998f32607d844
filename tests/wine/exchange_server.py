#!/usr/bin/env python3
"""A loopback HTTP(S) server for tests/wine/run's exchange checks.

Answers every request with a 302 carrying a Location and two Set-Cookie
headers, and appends one JSON line per request (method, path, headers, body)
and per accepted connection to --log. Prints "port N" once it listens on
127.0.0.1, and stops by itself after --max-seconds.
"""
import argparse
import http.server
import json
import ssl
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", help="PEM certificate: speak TLS")
    parser.add_argument("--key", help="PEM key of --cert")
    parser.add_argument("--tls12", action="store_true",
                        help="TLS 1.2 at most, RSA key exchange only (no forward secrecy)")
    parser.add_argument("--max-seconds", type=float, default=120)
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1)

    def record(entry):
        log.write(json.dumps(entry) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("latin-1") if length else ""
            record({"request": self.command, "path": self.path,
                    "headers": [[k, v] for k, v in self.headers.items()], "body": body,
                    "tls": getattr(self.connection, "version", lambda: None)(),
                    "client port": self.client_address[1]})
            page = b"answered"
            if self.command == "HEAD":
                self.send_response(200)
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                return
            self.send_response(302)
            self.send_header("Location", "/landing?from=" + self.path.lstrip("/"))
            self.send_header("Set-Cookie", "credential=abc123; path=/")
            self.send_header("Set-Cookie", "sessionId=; Secure")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        do_GET = answer
        do_POST = answer
        do_HEAD = answer

        def log_message(self, *_):
            pass

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            connection, address = super().get_request()
            record({"connection": address[1]})
            return connection, address

        def handle_error(self, request, client_address):
            record({"connection error": client_address[1]})

    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        if args.tls12:
            context.maximum_version = ssl.TLSVersion.TLSv1_2
            context.set_ciphers("AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA:AES256-SHA")
        # The handshake runs in the request's thread, so that a client that
        # drops it is only a connection error there.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
        original = Handler.setup

        def setup(self):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as error:
                record({"handshake failed": str(error)})
                raise
            original(self)
        Handler.setup = setup
    print("port", server.server_address[1], flush=True)
    threading.Timer(args.max_seconds, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
