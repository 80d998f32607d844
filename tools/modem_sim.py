#!/usr/bin/env python3
"""A stand-in for the cable modem's web server, on loopback only.

Serves the upstream and downstream status pages the way the modem writes them
(one table cell per line) with readings chosen on the command line, and can
misbehave in the ways a real modem or network does, so the probe can be tested
without ever touching the real device.

Each channel's cells can be chosen too: lock status, channel ids, frequencies
and the error counters (verbatim, so N/A, --- and values past 2^32 go in as
they are). Counters can grow with every request of their page and drop back
at a modem restart, so that a monitor sees the line get worse between runs;
one-off events change a page at a chosen request: a timeout, a burst of
errors, a counter wrapping at 2^32, a restart, a repeated or empty channel
row, a body cut inside a counter cell.

Other families' pages come from tools/sim_families.py, and the modems behind
a login (form logins, a URL token, HNAP) from tools/sim_logins.py, each with
the failures its login can answer. --https speaks TLS with a self-signed
certificate made at start (tools/sim_tls.py); --https-redirect speaks TLS and
plain HTTP on one port, plain HTTP answering with redirects to HTTPS there.
--redirect-all sends every request elsewhere. --every-path serves one file
on every path: something that is no modem at the modem's address.

The first line on stdout is "port N" once the server listens; with TLS the
lines "https-port N" and "certificate-sha256 HEX" follow. With --log each
accepted connection and each request is appended to a file as one JSON line;
a request's line says its scheme, what step of a login it was, and whether it
carried the password (never the password itself).
"""

import argparse
import json
import os
import re
import select
import signal
import socket
import ssl
import struct
import sys
import tempfile
import threading
import time

# Beside this file, whether run as a program or loaded as a module.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_families  # noqa: E402
import sim_logins  # noqa: E402
import sim_tls  # noqa: E402

UPSTREAM_PATH = "/cgi-bin/VmRouterStatusUpstreamCfgCgi"
DOWNSTREAM_PATH = "/cgi-bin/VmRouterStatusDownstreamCfgCgi"
# A followed redirect lands here and gets the page without the fault.
MOVED_PREFIX = "/moved"

LOOPBACK = "127.0.0.1"

FAULTS = (
    "none",
    "404",
    "500",
    "refuse",  # nobody listens: connections are refused
    "blackhole",  # the listen queue is full: connections never complete
    "empty",  # 200 with a 0-byte body
    "cut",  # Content-Length promises the page, the body stops early, then FIN
    "hang",  # the request is read and never answered
    "chunked",  # chunked transfer in odd-sized pieces
    "slow",  # the page in pieces with pauses well under the stall limit
    "reset-before-headers",  # the request is read, then RST
    "reset-mid-body",  # headers and part of the body, then RST
    "garbage",  # bytes that are not HTTP, then close
    "endless",  # the page, then filler without end (see --filler)
    "stall-after-headers",  # the response head, then silence
    "drip",  # the response head, then the page a byte at a time (see --drip-interval)
    "redirect",  # one redirect to the same page elsewhere on this server
    "redirect-scheme",  # redirect to a non-HTTP URL
    "redirect-loop",  # every answer redirects again
)
# Faults that act on the listening socket rather than on one request.
LISTENER_FAULTS = ("refuse", "blackhole")

EOLS = {"lf": "\n", "crlf": "\r\n", "cr": "\r", "lfcr": "\n\r"}
BOMS = {
    "none": (b"", "utf-8"),
    "utf8": (b"\xef\xbb\xbf", "utf-8"),
    "utf16le": (b"\xff\xfe", "utf-16-le"),
    "utf16be": (b"\xfe\xff", "utf-16-be"),
}

# What follows the page in an endless body, repeated.
FILLERS = {
    "html": "<!-- padding padding padding padding padding padding padding -->\n",
    "newlines": "\n" * 64,  # millions of empty lines
    "one-line": "x" * 64,  # one line without end
}

DEFAULT_TX = "41.5,42.0,42.5,43.0"
DEFAULT_RX = "2.5,3.0,-1.5,0.25,1.75,-0.5,4.0,2.5"
DEFAULT_MER = "38.5,38.25,37.75,38.0,39.0,38.5,37.5,38.5"


# ---------------------------------------------------------------------------
# Pages


def _menu_lines():
    # Real status pages carry kilobytes of navigation and script before the
    # table; it pushes the readings past the first transfer chunk.
    lines = ['<div id="menu">', "<ul>"]
    for section in ("Status", "Connection", "Security", "Event Log", "Diagnostics"):
        for item in range(1, 9):
            lines.append(
                '<li><a href="/cgi-bin/Vm%sPage%d" class="menuitem">%s page %d</a></li>'
                % (section.replace(" ", ""), item, section, item)
            )
    lines += ["</ul>", "</div>"]
    return lines


def _head_lines(title):
    lines = [
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">',
        "<title>%s</title>" % title,
        '<script type="text/javascript">',
    ]
    for n in range(40):
        lines.append("  function showTab%d() { document.getElementById('tab%d').style.display = 'block'; }"
                     % (n, n))
    lines += ["</script>", "</head>", "<body>"]
    return lines + _menu_lines()


def _foot_lines():
    footer = '<p class="footer">\u00a9 Kabelnetz Status \u2013 alle Rechte vorbehalten</p>'
    return [footer, "</body>", "</html>"]


def _table_start(caption, channels):
    caption_cell = '\t<th colspan="%d">%s</th>' % (channels + 1, caption)
    return ['<table class="status" border="1">', "<tr>", caption_cell, "</tr>"]


def _row(header, cells):
    return ["<tr>", "\t<td>%s</td>" % header] + ["\t<td>%s</td>" % c for c in cells] + ["</tr>"]


# The counter rows of each page, by option name: --NAME sets a row's cells,
# --NAME-growth how much they grow per request of the page.
UPSTREAM_COUNTERS = {"t1": "T1 Timeouts", "t2": "T2 Timeouts", "t3": "T3 Timeouts", "t4": "T4 Timeouts"}
DOWNSTREAM_COUNTERS = {"pre_rs": "Pre RS Errors", "post_rs": "Post RS Errors"}

# A counter cell that grows: a whole number, maybe written "12.0".
COUNTER_CELL = re.compile(r"([0-9]+)(\.0*)?")


def _channel_count(*rows):
    return max(len(cells) for cells in rows if cells is not None)


def upstream_rows(tx, given=None):
    """Every row of the upstream page by name: the cells |given| (a dict of
    lists), the defaults for the rest. No Lock Status row unless given."""
    given = given or {}
    n = _channel_count(tx, *given.values())
    rows = {
        "channel_ids": [str(i + 1) for i in range(n)],
        "frequencies": [str(35600000 + 6400000 * i) for i in range(n)],
        "lock": None,
        "tx": tx,
    }
    for t in range(1, 5):
        rows["t%d" % t] = [str(7 * t + i) for i in range(n)]
    rows.update(given)
    return rows


def downstream_rows(rx, mer, given=None):
    """Every row of the downstream page by name, as upstream_rows."""
    given = given or {}
    n = _channel_count(rx, mer, *given.values())
    rows = {
        "channel_ids": [str(i + 1) for i in range(n)],
        "frequencies": [str(330000000 + 8000000 * i) for i in range(n)],
        "lock": ["Locked"] * n,
        "rx": rx,
        "mer": mer,
        "pre_rs": [str(1000 + 37 * i) for i in range(n)],
        "post_rs": [str(3 * i) for i in range(n)],
    }
    rows.update(given)
    return rows


def upstream_lines(rows):
    """The upstream page and the index of its level row's header line."""
    n = _channel_count(*rows.values())
    lines = _head_lines("Cable Modem Status \u2013 Upstream")
    lines += _table_start("Upstream Channels", n)
    lines += _row("Channel ID", rows["channel_ids"])
    lines += _row("Frequency (Hz)", rows["frequencies"])
    if rows["lock"] is not None:
        lines += _row("Lock Status", rows["lock"])
    level_row = len(lines) + 1
    lines += _row("Power Level (dBmV)", rows["tx"])
    # Cells between the level row and "T1 Timeouts" carry units, as the modem
    # writes them, so they are not numbers.
    lines += _row("Symbol Rate (ksps)", ["5120 kSym/s"] * n)
    lines += _row("Modulation", ["64QAM"] * n)
    lines += _row("Channel Type", ["ATDMA"] * n)
    for name, header in UPSTREAM_COUNTERS.items():
        lines += _row(header, rows[name])
    lines += ["</table>"] + _foot_lines()
    return lines, level_row


def downstream_lines(rows):
    n = _channel_count(*rows.values())
    lines = _head_lines("Cable Modem Status \u2013 Downstream")
    lines += _table_start("Downstream Channels", n)
    lines += _row("Channel ID", rows["channel_ids"])
    lines += _row("Frequency (Hz)", rows["frequencies"])
    lines += _row("Lock Status", rows["lock"])
    level_row = len(lines) + 1
    lines += _row("Power Level (dBmV)", rows["rx"])
    lines += _row("RxMER (dB)", rows["mer"])
    for name, header in DOWNSTREAM_COUNTERS.items():
        lines += _row(header, rows[name])
    lines += ["</table>"] + _foot_lines()
    return lines, level_row


# What one-off events can name: a counter by its event name, and the page
# that carries it.
EVENT_COUNTERS = {"t1": "t1", "t2": "t2", "t3": "t3", "t4": "t4", "corrected": "pre_rs", "uncorrectable": "post_rs"}
PAGES = ("upstream", "downstream")
EVENT_KINDS = (*EVENT_COUNTERS, "wrap", "restart", "repeat-row", "empty-row", "cut-in-counter")

# A wrapping counter stands this far below 2^32 the request before its wrap
# and grows by twice as much at the wrap, so it reads this much after it.
WRAP_MARGIN = 500
COUNTER_MODULUS = 2**32


class Event:
    """One --event: at the |request|-th request (from 1) of its page."""

    def __init__(self, request, kind, counter=None, page=None, amount=0, channel=None):
        self.request = request
        self.kind = kind
        self.counter = counter  # a counter row's name, for counter events, wrap and cut
        self.page = page  # "upstream" or "downstream"
        self.amount = amount
        self.channel = channel  # a channel's place in page order, from 1; None: the kind's default

    @property
    def index(self):
        """The request as the pages count them, from 0."""
        return self.request - 1


def counter_page(counter):
    return "upstream" if counter in UPSTREAM_COUNTERS else "downstream"


def counter_value(start, growth, request, restarts, bumps):
    """A counter at its page's |request|-th request (0 is the first): |start|
    plus |growth| a request plus the |bumps| (request, amount) so far; from the
    last of |restarts| (requests) on, only what came since, from 0."""
    since = max((k for k in restarts if k <= request), default=None)
    value = start + request * growth if since is None else (request - since) * growth
    return value + sum(amount for at, amount in bumps if at <= request and (since is None or at >= since))


def counter_cell(cell, growth, request, restarts=(), bumps=(), wrap_at=None):
    """What a counter cell shows at its page's |request|-th request, as
    counter_value has it. A counter that wraps at request |wrap_at| is a 32-bit
    counter standing just below 2^32 before it, until a restart. A cell that is
    not a whole number stays as written."""
    match = COUNTER_CELL.fullmatch(cell)
    if not match:
        return cell
    start = int(match.group(1))
    value = counter_value(start, growth, request, restarts, bumps)
    since = max((k for k in restarts if k <= request), default=None)
    if wrap_at is not None and (since is None or since < wrap_at):
        before = counter_value(start, growth, wrap_at - 1, restarts, bumps)
        value = (value + COUNTER_MODULUS - WRAP_MARGIN - before) % COUNTER_MODULUS
    return str(value) + (match.group(2) or "")


def counters_at(rows, counters, growths, request, restarts=(), events=()):
    """|rows| with the counter rows as their page's |request|-th request shows
    them. |growths| maps a counter's name to its growth per channel; |restarts|
    are the requests the modem restarted at; |events| the page's counter and
    wrap events."""
    rows = dict(rows)
    for name in counters:
        growth = growths.get(name, [0])
        if len(growth) == 1:
            growth = growth * len(rows[name])
        cells = []
        for i, cell in enumerate(rows[name]):
            mine = [e for e in events if e.counter == name and e.channel - 1 == i]
            bumps = [(e.index, e.amount) for e in mine]
            wrap_at = next((e.index for e in mine if e.kind == "wrap"), None)
            cells.append(counter_cell(cell, growth[i] if i < len(growth) else 0, request, restarts, bumps, wrap_at))
        rows[name] = cells
    return rows


def empty_slot_cell(row):
    # An unused tuner slot as modems list it: id 0, frequency 0, nothing
    # locked, and a single-character 0 where a reading would be.
    return "Not Locked" if row == "lock" else "0"


def rows_with_slots(rows, events):
    """|rows| with the repeated and empty channel rows of |events| in place:
    a repeated channel right after itself, an empty slot right after the
    channel named (by default after the last). Rows too short for the place
    stay as they are."""
    rows = dict(rows)
    # From the last place to the first, so each place still names the
    # channel it named on the page as written.
    for event in sorted(events, key=lambda e: -(e.channel or 10**9)):
        for name, cells in rows.items():
            if cells is None:
                continue
            place = len(cells) if event.channel is None else event.channel
            if place > len(cells):
                continue
            cell = cells[place - 1] if event.kind == "repeat-row" else empty_slot_cell(name)
            rows[name] = cells[:place] + [cell] + cells[place:]
    return rows


CELL_TEXT = re.compile(r"\t<td>(.*)</td>")


def counter_cut(lines, counter, channel):
    """(line, characters) of a cut inside |channel|'s cell of the |counter|
    row: after half its text, one character at least."""
    header = "\t<td>%s</td>" % {**UPSTREAM_COUNTERS, **DOWNSTREAM_COUNTERS}[counter]
    line = lines.index(header) + channel
    text = CELL_TEXT.fullmatch(lines[line]).group(1)
    return line, len("\t<td>") + max(1, len(text) // 2)


class Page:
    """A page's bytes, and where to cut them for the cut-off faults: after
    |cut_chars| characters of line |cut_line|. |cut_now| says this request is
    cut there whatever the page's fault."""

    def __init__(self, lines, cut_line, cut_chars, eol, bom, cut_now=False):
        mark, codec = BOMS[bom]
        text = "".join(line + eol for line in lines)
        self.codec = codec
        self.body = mark + text.encode(codec)
        prefix = "".join(line + eol for line in lines[:cut_line]) + lines[cut_line][:cut_chars]
        self.cut_at = len(mark) + len(prefix.encode(codec))
        self.cut_now = cut_now


def error_body(code, reason):
    return (
        "<html><head><title>%d %s</title></head>\n<body>\n<h1>%s</h1>\n"
        "<p>The requested page could not be delivered.</p>\n</body></html>\n" % (code, reason, reason)
    ).encode("ascii")


# ---------------------------------------------------------------------------
# Server


class Simulator:
    def __init__(self, args):
        self.args = args
        self.deadline = time.monotonic() + args.max_seconds
        self.log_lock = threading.Lock()
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None
        cells = _comma_cells if args.separator == "comma" else _values
        self.rows = {
            UPSTREAM_PATH: upstream_rows(cells(args.tx), _given(args, UPSTREAM_OPTIONS)),
            DOWNSTREAM_PATH: downstream_rows(cells(args.rx), cells(args.mer),
                                             _given(args, DOWNSTREAM_OPTIONS)),
        }
        self.requests = {UPSTREAM_PATH: 0, DOWNSTREAM_PATH: 0}
        # The requests (from 0) at which the modem restarts, on both pages.
        self.restarts = sorted({e.index for e in args.events if e.kind == "restart"}
                               | ({args.restart_after} if args.restart_after is not None else set()))
        self.check_event_channels()
        self.requests_lock = threading.Lock()
        # The pages of the first request; later ones differ only where
        # counters grow or the modem restarts.
        self.pages = {path: self.page(path, 0) for path in self.rows}
        self.faults = {UPSTREAM_PATH: args.upstream_fault, DOWNSTREAM_PATH: args.downstream_fault}
        self.listener = None
        self.port = None
        self.port_holder = None
        self.temp_dir = None
        self.family = None
        self.login = None
        if args.family in sim_logins.FAMILIES:
            pages = sim_families.read_pages(sim_logins.pages_folder(args.family), args.pages_dir)
            self.login = sim_logins.make(args.family, pages, args.user, args.password, args.login_answer,
                                         args.timing_line, args.hmac_unnamed)
        elif args.family:
            self.family = sim_families.FamilyPages(args.family, args.user, args.password, args.pages_dir,
                                                   args.xsrf_cookie)
        # Something else at the modem's address: one body on every path.
        self.every_path = None
        if args.every_path:
            with open(args.every_path, "rb") as f:
                self.every_path = f.read()
        self.password_forms = (sim_logins.password_forms(args.user, args.password)
                               if args.password else set())
        self.tls_context = None
        self.tls_listener = None
        self.tls_port = None
        self.certificate_dir = None
        if "redirect-scheme" in self.faults.values() and not args.redirect_target:
            self.write_page_files()

    # -- pages

    def check_event_channels(self):
        for event in self.args.events:
            if event.channel is None:
                continue
            rows = self.rows[UPSTREAM_PATH if event.page == "upstream" else DOWNSTREAM_PATH]
            cells = rows[event.counter] if event.counter else rows["channel_ids"]
            if event.channel > len(cells):
                sys.exit("modem_sim: --event %d:%s@%d: the %s page has %d channels there"
                         % (event.request, event.kind, event.channel, event.page, len(cells)))

    def page(self, path, request):
        """The page at path as its |request|-th request (0 first) gets it."""
        args = self.args
        upstream = path == UPSTREAM_PATH
        name = "upstream" if upstream else "downstream"
        counters = UPSTREAM_COUNTERS if upstream else DOWNSTREAM_COUNTERS
        # A wrap shows before its request too: the counter stands near 2^32.
        rows = counters_at(self.rows[path], counters, args.growths, request, self.restarts,
                           [e for e in args.events if e.counter in counters and e.kind != "cut-in-counter"])
        events = [e for e in args.events if e.index <= request]
        rows = rows_with_slots(rows, [e for e in events if e.kind in ("repeat-row", "empty-row") and e.page == name])
        lines, level_row = upstream_lines(rows) if upstream else downstream_lines(rows)
        # Cut right after the chosen number of cells of the level row, or
        # inside a counter cell when an event cuts this request.
        cut = next((e for e in events if e.kind == "cut-in-counter" and e.page == name and e.index == request), None)
        if cut is not None:
            line, chars = counter_cut(lines, cut.counter, cut.channel)
            return Page(lines, line, chars, EOLS[args.eol], args.bom, cut_now=True)
        cut_after = args.cut_after_cells[0 if upstream else 1]
        page = Page(lines, level_row + 1 + cut_after, 0, EOLS[args.eol], args.bom)
        if args.cut_at_byte is not None:
            page.cut_at = args.cut_at_byte
        return page

    def next_page(self, path):
        with self.requests_lock:
            request = self.requests[path]
            self.requests[path] += 1
        if request == 0 or not (self.args.growths or self.restarts or self.args.events):
            return self.pages[path]
        return self.page(path, request)

    # -- bookkeeping

    def log(self, **entry):
        if not self.log_file:
            return
        with self.log_lock:
            self.log_file.write(json.dumps(entry) + "\n")
            self.log_file.flush()

    def remaining(self):
        return max(0.0, self.deadline - time.monotonic())

    def redirect_target(self, path):
        if self.args.redirect_target:
            return self.args.redirect_target.replace("{port}", str(self.port))
        return "file://" + self.page_file(path)

    def page_file(self, path):
        return os.path.join(self.temp_dir.name, path.rsplit("/", 1)[-1])

    def write_page_files(self):
        # By default a redirect to another scheme points at a file holding the
        # good page: a probe that followed it would show readings where there
        # should be none.
        self.temp_dir = tempfile.TemporaryDirectory(prefix="modem_sim.")
        for path, page in self.pages.items():
            with open(self.page_file(path), "wb") as f:
                f.write(page.body)

    # -- the listening side

    def serve(self):
        up, down = self.faults[UPSTREAM_PATH], self.faults[DOWNSTREAM_PATH]
        fault_of_both = up if up == down else None
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((self.args.bind, self.args.port))
        port = self.port = listener.getsockname()[1]

        if fault_of_both == "refuse":
            # Bound but not listening: connections are refused, and no other
            # server can take the port meanwhile.
            announce(port)
            time.sleep(self.remaining())
            return
        if fault_of_both == "blackhole":
            self.blackhole(listener, port)
            return

        listener.listen(16)
        self.listener = listener
        fingerprint = self.start_tls()
        schemes = {listener: "https" if self.args.https else "http"}
        if self.tls_listener is not None:
            schemes[self.tls_listener] = "https"
        # With TLS, the log says which port speaks what (a plain run's log
        # stays empty until a client comes); with --https-redirect one port
        # speaks both.
        listens = [(scheme, sock.getsockname()[1]) for sock, scheme in schemes.items()]
        if self.args.https_redirect:
            listens.append(("https", port))
        for scheme, listen_port in listens if fingerprint is not None else ():
            entry = {"event": "listen", "scheme": scheme, "port": listen_port}
            if scheme == "https":
                entry["certificate_sha256"] = fingerprint
            self.log(**entry)
        announce(port)
        if self.tls_port is not None:
            print("https-port %d\ncertificate-sha256 %s" % (self.tls_port, fingerprint), flush=True)
        handlers = []
        while self.listener is not None and self.remaining() > 0:
            listening = [sock for sock in (self.listener, self.tls_listener) if sock is not None]
            try:
                ready, _, _ = select.select(listening, [], [], 0.2)
                accepted = [(sock, *sock.accept()) for sock in ready]
            except (OSError, ValueError):
                break
            for sock, conn, peer in accepted:
                scheme = schemes[sock]
                self.log(event="connect", peer="%s:%d" % peer, scheme=scheme)
                handler = threading.Thread(target=self.handle, args=(conn, peer[0], scheme), daemon=True)
                handler.start()
                handlers.append(handler)
        self.stop_listening()
        if self.tls_listener is not None:
            self.tls_listener.close()
        # Answers in progress still go out when listening stopped early.
        for handler in handlers:
            handler.join(self.remaining())

    def start_tls(self):
        """With --https or --https-redirect: the certificate (made now unless
        --certificate-dir holds one) and the TLS context, spoken on the
        announced port (beside plain HTTP with --https-redirect). The
        certificate's fingerprint."""
        args = self.args
        if not (args.https or args.https_redirect):
            return None
        directory = args.certificate_dir
        if directory is None:
            self.certificate_dir = tempfile.TemporaryDirectory(prefix="modem_sim-tls.")
            directory = self.certificate_dir.name
        certificate, key = sim_tls.make_certificate(directory)
        self.tls_context = sim_tls.server_context(certificate, key, legacy_only=args.tls_legacy)
        fingerprint = sim_tls.fingerprint(certificate)
        if args.fingerprint_file:
            with open(args.fingerprint_file, "w", encoding="ascii") as f:
                f.write(fingerprint + "\n")
        # A modem moves plain HTTP to HTTPS on the port it was asked on (80
        # to 443 is the same rule for a modem with no port given).
        self.tls_port = self.port
        return fingerprint

    def stop_listening(self):
        listener, self.listener = self.listener, None
        if listener is None:
            return
        # Shutting a listening socket down stops it at once, even while the
        # accept loop still holds it.
        try:
            listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        listener.close()
        # Keep the port bound, not listening, so later connections are
        # refused rather than reaching some other server given the port.
        holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            holder.bind((self.args.bind, self.port))
            self.port_holder = holder
        except OSError:
            holder.close()

    def blackhole(self, listener, port):
        # Backlog 0 holds one pending connection; fill it ourselves and never
        # accept, so the kernel drops every further SYN.
        listener.listen(0)
        fillers = []
        for _ in range(2):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex((self.args.bind, port))
            fillers.append(s)
        time.sleep(0.2)
        announce(port)
        time.sleep(self.remaining())

    # -- one connection

    def handle(self, conn, peer, scheme):
        raw = conn
        try:
            conn.settimeout(min(10.0, self.remaining() + 0.1))
            if self.args.https_redirect and speaks_tls(conn):
                scheme = "https"
            if scheme == "https":
                try:
                    conn = self.tls_context.wrap_socket(raw, server_side=True)
                except (ssl.SSLError, OSError) as error:
                    # A client that refuses the certificate ends here, before
                    # it sent any request.
                    self.log(event="tls-failed", reason=str(error))
                    return
            request = read_request(conn)
            if request is None:
                self.log(event="no-request", scheme=scheme)
                return
            # A good answer with --connection=keep-alive leaves the connection
            # open for the next request, until the client hangs up.
            while self.answer(conn, *request, scheme=scheme, peer=peer) and self.args.connection == "keep-alive":
                request = read_request(conn)
                if request is None:
                    return
        except OSError:
            pass
        finally:
            if conn is not raw:
                # The TLS close alert, so a body read to the end of the
                # connection ends cleanly.
                try:
                    conn.settimeout(1.0)
                    conn.unwrap()
                except (OSError, ValueError):
                    pass
            conn.close()
            raw.close()

    def answer(self, conn, method, target, headers, body=b"", scheme="http", peer=LOOPBACK):
        """Answers one request; True when it was a good page."""
        request = sim_logins.Request(scheme, method, target, headers, body, peer)
        if self.args.redirect_all:
            return self.answer_redirect_all(conn, request)
        if scheme == "http" and self.args.https_redirect:
            return self.answer_redirect(conn, request)
        if self.login is not None:
            return self.answer_login(conn, request)
        self.log_request(request)
        path = target.split("?", 1)[0]
        if "://" in path:
            # Asked as a proxy: "GET http://host:port/path HTTP/1.1".
            path = "/" + path.split("://", 1)[1].partition("/")[2]
        if self.every_path is not None:
            send_all(conn, response_head(200, "OK", len(self.every_path)) + self.every_path)
            return False
        if self.family is not None:
            code, reason, extra, body = self.family.answer(path, headers)
            if body is None:
                send_error(conn, code, reason)
                return False
            keep_alive = code == 200 and self.args.connection == "keep-alive"
            send_all(conn, response_head(code, reason, len(body), extra=extra, keep_alive=keep_alive) + body)
            return keep_alive
        moved = path.startswith(MOVED_PREFIX + "/")
        if moved:
            path = path[len(MOVED_PREFIX):]
        if path not in self.pages:
            send_error(conn, 404, "Not Found")
            return False
        page = self.next_page(path)
        fault = "none" if moved else self.faults[path]
        if page.cut_now and fault == "none":
            fault = "cut"
        if path == UPSTREAM_PATH and self.faults[DOWNSTREAM_PATH] == "refuse":
            # Nobody listens once the upstream page is asked for, so the
            # downstream request that follows is refused.
            self.stop_listening()
        self.respond(conn, path, target, page, fault)
        return fault == "none"

    def answer_login(self, conn, request):
        reply = self.login.reply(request)
        self.log_request(request, reply.status, reply.step, reply.action)
        send_all(conn, reply.to_bytes())
        return False

    def answer_redirect_all(self, conn, request):
        """--redirect-all: every request moves elsewhere, its target kept."""
        location = self.args.redirect_all.replace("{port}", str(self.port)) + request.target
        self.log_request(request, 302, "redirect")
        body = b"<html><body>Moved</body></html>\n"
        send_all(conn, response_head(302, "Found", len(body), extra=["Location: " + location]) + body)
        return False

    def answer_redirect(self, conn, request):
        """Plain HTTP on the TLS port: everything moves to HTTPS there. The
        S33 goes to its login page over plain HTTP first."""
        location = "https://%s:%d%s" % (LOOPBACK, self.tls_port, request.target)
        status, reason = 301, "Moved Permanently"
        if request.path == "/" and getattr(self.login, "s33_like", False):
            location = "http://%s:%d/Login.html" % (LOOPBACK, self.port)
            status, reason = 302, "Found"
        self.log_request(request, status, "redirect")
        body = b"<html><body>Moved</body></html>\n"
        send_all(conn, response_head(status, reason, len(body), extra=["Location: " + location]) + body)
        return False

    def carries_password(self, request):
        if self.login is not None:
            return self.login.carries_password(request)
        return bool(self.password_forms) and sim_logins.carries_password(self.password_forms, request)

    def log_request(self, request, status=None, step=None, action=None):
        """One request's line: never a password, a cookie's or an
        authorization's value; whether the password came, and how."""
        seen = self.carries_password(request)
        entry = {"event": "request", "scheme": request.scheme, "method": request.method,
                 "target": self.hide_password(request.target), "headers": hidden_headers(request.headers),
                 "client": request.peer, "password_seen": seen}
        if status is not None:
            entry["status"] = status
        if step is not None:
            entry["step"] = step
        if action is not None:
            entry["action"] = action
        if request.headers.get("content-type", "").startswith("application/x-www-form-urlencoded"):
            entry["form_fields"] = request.form_fields()
        https_family = self.login is not None and self.login.https
        if seen and request.scheme == "http" and (https_family or self.args.https_redirect):
            entry["password_over_plain_http"] = True
            sys.stderr.write("modem_sim: PASSWORD OVER PLAIN HTTP: %s %s\n"
                             % (request.method, entry["target"]))
            sys.stderr.flush()
        self.log(**entry)

    def hide_password(self, text):
        for form in sorted(self.password_forms, key=len, reverse=True):
            text = text.replace(form, "(password)")
        return text

    def respond(self, conn, path, target, page, fault):
        body = page.body
        if fault == "none":
            keep_alive = self.args.connection == "keep-alive"
            send_all(conn, response_head(200, "OK", len(body), keep_alive=keep_alive) + body)
        elif fault == "404":
            send_error(conn, 404, "Not Found")
        elif fault == "500":
            send_error(conn, 500, "Internal Server Error")
        elif fault == "empty":
            send_all(conn, response_head(200, "OK", 0))
        elif fault == "cut":
            send_all(conn, response_head(200, "OK", len(body)) + body[: page.cut_at])
            conn.shutdown(socket.SHUT_WR)
            drain(conn)
        elif fault == "reset-mid-body":
            send_all(conn, response_head(200, "OK", len(body)) + body[: page.cut_at])
            time.sleep(0.2)  # let the bytes leave before the reset overtakes them
            reset(conn)
        elif fault == "reset-before-headers":
            reset(conn)
        elif fault == "hang":
            time.sleep(self.remaining())
        elif fault == "chunked":
            send_all(conn, response_head(200, "OK", None, chunked=True))
            pieces = [997, 1, 4096, 3, 2048, 1500]
            offset = 0
            index = 0
            while offset < len(body):
                piece = body[offset : offset + pieces[index % len(pieces)]]
                send_all(conn, b"%x\r\n" % len(piece) + piece + b"\r\n")
                offset += len(piece)
                index += 1
                time.sleep(0.01)
            send_all(conn, b"0\r\n\r\n")
        elif fault == "slow":
            send_all(conn, response_head(200, "OK", len(body)))
            step = max(1, -(-len(body) // self.args.slow_pieces))
            for offset in range(0, len(body), step):
                time.sleep(self.args.slow_interval)
                send_all(conn, body[offset : offset + step])
        elif fault == "garbage":
            send_all(conn, b"SSH-2.0-dropbear\r\n\x00\x01\x02\xff\xfe garbage \x7f\r\n\r\n")
            drain(conn)
        elif fault == "endless":
            send_all(conn, response_head(200, "OK", None) + body)
            filler = (FILLERS[self.args.filler] * 1024).encode(page.codec)
            while self.remaining() > 0:
                send_all(conn, filler)
        elif fault == "stall-after-headers":
            send_all(conn, response_head(200, "OK", len(body)))
            time.sleep(self.remaining())
        elif fault == "drip":
            send_all(conn, response_head(200, "OK", len(body)))
            for offset in range(len(body)):
                if self.remaining() <= 0:
                    break
                time.sleep(self.args.drip_interval)
                send_all(conn, body[offset : offset + 1])
        elif fault == "redirect":
            send_redirect(conn, MOVED_PREFIX + path)
        elif fault == "redirect-scheme":
            send_redirect(conn, self.redirect_target(path))
        elif fault == "redirect-loop":
            hop = target.split("?hop=", 1)[1] if "?hop=" in target else "0"
            send_redirect(conn, "%s?hop=%d" % (path, int(hop) + 1))
        else:
            raise ValueError(fault)


# ---------------------------------------------------------------------------
# Socket helpers


def announce(port):
    print("port %d" % port, flush=True)


# Bodies past this are not requests a modem's pages make.
MAX_BODY = 1 << 20


def hidden_headers(headers):
    """|headers| with the values of credentials and cookies hidden, the
    cookies' names kept."""
    shown = dict(headers)
    for name in ("authorization", "hnap_auth"):
        if name in shown:
            shown[name] = "(hidden)"
    if "cookie" in shown:
        names = [part.strip().partition("=")[0] for part in shown["cookie"].split(";") if part.strip()]
        shown["cookie"] = "; ".join("%s=(hidden)" % name for name in names)
    return shown


def read_request(conn):
    """(method, target, headers, body) of one request, or None."""
    data = b""
    while b"\r\n\r\n" not in data:
        if len(data) > 65536:
            return None
        try:
            chunk = conn.recv(4096)
        except OSError:
            return None
        if not chunk:
            return None
        data += chunk
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    request_line, *header_lines = head.split("\r\n")
    parts = request_line.split(" ")
    if len(parts) != 3:
        return None
    headers = {}
    for line in header_lines:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    body = data.split(b"\r\n\r\n", 1)[1]
    try:
        length = int(headers.get("content-length", "0"))
    except ValueError:
        return None
    if not 0 <= length <= MAX_BODY:
        return None
    while len(body) < length:
        try:
            chunk = conn.recv(min(65536, length - len(body)))
        except OSError:
            return None
        if not chunk:
            return None
        body += chunk
    return parts[0], parts[1], headers, body[:length]


def response_head(code, reason, length, chunked=False, extra=(), keep_alive=False):
    connection = "Connection: keep-alive" if keep_alive else "Connection: close"
    lines = ["HTTP/1.1 %d %s" % (code, reason), "Content-Type: text/html", connection, *extra]
    if chunked:
        lines.append("Transfer-Encoding: chunked")
    elif length is not None:
        lines.append("Content-Length: %d" % length)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("ascii")


def is_loopback_address(address):
    """127.x.y.z, in four decimal parts."""
    parts = address.split(".")
    return (len(parts) == 4 and parts[0] == "127"
            and all(part.isdigit() and len(part) <= 3 and int(part) <= 255 for part in parts))


def speaks_tls(conn):
    """Whether the client's first byte opens a TLS handshake (a record of
    type 22), peeked so that either side reads it again."""
    try:
        return conn.recv(1, socket.MSG_PEEK) == b"\x16"
    except OSError:
        return False


def send_redirect(conn, location):
    body = b"<html><body>Moved</body></html>\n"
    send_all(conn, response_head(302, "Found", len(body), extra=["Location: " + location]) + body)


def send_error(conn, code, reason):
    body = error_body(code, reason)
    send_all(conn, response_head(code, reason, len(body)) + body)


def send_all(conn, data):
    conn.sendall(data)


def drain(conn):
    # Wait for the client to hang up, so our close cannot turn into a reset.
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


# ---------------------------------------------------------------------------
# Command line


def _values(text):
    return [v for v in text.split(",")] if text else []


def _comma_cells(text):
    return [v.replace(".", ",") for v in _values(text)]


def _growths(text):
    """One whole number for every channel, or one per channel."""
    try:
        growths = [int(v) for v in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError("growth takes whole numbers: N or N,N,...") from None
    if any(g < 0 for g in growths):
        raise argparse.ArgumentTypeError("counters only grow: no negative growth")
    return growths


EVENT = re.compile(r"([0-9]+):([a-z0-9-]+)(?:=([a-z0-9]+))?(?:@([0-9]+))?")


def _event(text):
    """One event, N:KIND[=ARG][@CHANNEL], as --help tells."""
    match = EVENT.fullmatch(text.strip())
    if not match:
        raise argparse.ArgumentTypeError("%r is not N:KIND[=ARG][@CHANNEL]" % text)
    request, kind, arg, channel = int(match.group(1)), match.group(2), match.group(3), match.group(4)
    channel = int(channel) if channel is not None else None
    if kind not in EVENT_KINDS:
        raise argparse.ArgumentTypeError("%r: no event %s (events: %s)" % (text, kind, ", ".join(EVENT_KINDS)))
    if request < 1 or channel == 0:
        raise argparse.ArgumentTypeError("%r: requests and channels count from 1" % text)

    def counter(default):
        name = arg or default
        if name not in EVENT_COUNTERS:
            raise argparse.ArgumentTypeError("%r: %s names a counter: %s" % (text, kind, ", ".join(EVENT_COUNTERS)))
        return EVENT_COUNTERS[name]

    if kind in EVENT_COUNTERS:
        if arg is not None and (not arg.isdigit() or int(arg) < 1):
            raise argparse.ArgumentTypeError("%r: %s=K adds K from 1 on" % (text, kind))
        name = EVENT_COUNTERS[kind]
        return Event(request, kind, name, counter_page(name), int(arg or 1), channel or 1)
    if kind == "wrap":
        if request < 2:
            raise argparse.ArgumentTypeError("%r: a wrap comes at the second request or later, after the "
                                             "counter was seen just below 2^32" % text)
        name = counter("corrected")
        return Event(request, kind, name, counter_page(name), 2 * WRAP_MARGIN, channel or 1)
    if kind == "cut-in-counter":
        name = counter("uncorrectable")
        return Event(request, kind, name, counter_page(name), 0, channel or 1)
    if kind == "restart":
        if arg is not None or channel is not None:
            raise argparse.ArgumentTypeError("%r: a restart takes no argument and no channel" % text)
        return Event(request, kind)
    if arg not in PAGES:
        raise argparse.ArgumentTypeError("%r: %s=PAGE names the page: upstream or downstream" % (text, kind))
    return Event(request, kind, page=arg, channel=channel if channel is not None or kind == "empty-row" else 1)


def _events(text):
    """Events separated by commas."""
    return [_event(part) for part in text.split(",")]


# Per-channel rows each page takes from the command line: option dest -> row.
UPSTREAM_OPTIONS = {
    "upstream_channel_ids": "channel_ids",
    "upstream_frequencies": "frequencies",
    "upstream_lock": "lock",
    **{name: name for name in UPSTREAM_COUNTERS},
}
DOWNSTREAM_OPTIONS = {
    "downstream_channel_ids": "channel_ids",
    "downstream_frequencies": "frequencies",
    "lock": "lock",
    **{name: name for name in DOWNSTREAM_COUNTERS},
}


def _given(args, options):
    """The rows the command line gives, by row name."""
    return {row: _values(getattr(args, dest)) for dest, row in options.items()
            if getattr(args, dest) is not None}


def _cut_counts(text):
    up, _, down = text.partition(",")
    return int(up), int(down or up)


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bind", default=LOOPBACK,
                   help="listen address: %s (default) or another loopback address 127.x.y.z" % LOOPBACK)
    p.add_argument("--port", type=int, default=0, help="0 picks a free port")
    p.add_argument("--tx", default=DEFAULT_TX,
                   help="upstream power level cells, comma separated, verbatim (N/A and the like too)")
    p.add_argument("--rx", default=DEFAULT_RX, help="downstream power level cells")
    p.add_argument("--mer", default=DEFAULT_MER, help="downstream RxMER cells")
    p.add_argument("--channels", type=int, metavar="N",
                   help="channels of a page whose --tx, --rx and --mer are left at their defaults: the "
                   "default cells repeated to N per row, so a page can hold tens of thousands of cells")
    p.add_argument("--separator", choices=("point", "comma"), default="point",
                   help="decimal separator the --tx, --rx and --mer cells are written with: comma makes "
                   "41.5 41,5")
    channels = p.add_argument_group(
        "channels",
        "Cells of each channel, comma separated and verbatim (N/A, ---, empty, values past 2^32), "
        "one per channel in page order. The page has as many channels as its longest list; a "
        "shorter list gives a shorter row. Unset rows take defaults.")
    channels.add_argument("--lock", metavar="CELLS",
                          help="downstream Lock Status cells, e.g. 'Locked,Not Locked' "
                          "(default: Locked for every channel)")
    channels.add_argument("--upstream-lock", metavar="CELLS",
                          help="adds a Lock Status row to the upstream page, which has none by default")
    for page in ("upstream", "downstream"):
        channels.add_argument("--%s-channel-ids" % page, metavar="CELLS",
                              help="%s Channel ID cells (default 1, 2, ...)" % page)
        channels.add_argument("--%s-frequencies" % page, metavar="CELLS",
                              help="%s Frequency (Hz) cells" % page)
    channels.add_argument("--pre-rs", metavar="CELLS", help="downstream Pre RS Errors cells (corrected)")
    channels.add_argument("--post-rs", metavar="CELLS",
                          help="downstream Post RS Errors cells (uncorrectable)")
    for t in range(1, 5):
        channels.add_argument("--t%d" % t, metavar="CELLS", help="upstream T%d Timeouts cells" % t)
    counters = p.add_argument_group(
        "growing counters",
        "Counter cells that are whole numbers (12 or 12.0) grow with every request of their page; "
        "other cells stay as written. N is one growth for every channel, or N,N,... one per channel "
        "(channels past the list do not grow).")
    for name, header in {**DOWNSTREAM_COUNTERS, **UPSTREAM_COUNTERS}.items():
        counters.add_argument("--%s-growth" % name.replace("_", "-"), type=_growths, metavar="N",
                              help="added to the %s cells at each request" % header)
    counters.add_argument("--restart-after", type=int, metavar="K",
                          help="the modem restarts after K requests of a page: from the K+1st on "
                          "every counter shows only its growth since, starting from 0")
    events = p.add_argument_group(
        "one-off events",
        "--event N:KIND[=ARG][@CHANNEL] changes a page at its Nth request: each page counts its own "
        "requests from 1, and a probe run reads each page once, so N is the run. CHANNEL is a "
        "channel's place in the page's order, from 1 (default 1). Events keep their effect from their "
        "request on (a T4 timeout at request 5 leaves the T4 counter one higher from then on), but for "
        "the cut, which acts on its request alone. They add to the growth, restarts and faults above; "
        "only counter cells that are whole numbers take them.")
    events.add_argument("--event", type=_events, action="append", default=[], metavar="N:KIND[=ARG][@CHANNEL]",
                        help="one event; repeat the option or separate events by commas. KIND: "
                        "t1, t2, t3, t4 [=K]: K (default 1) more T1-T4 timeouts on an upstream channel; "
                        "corrected, uncorrectable [=K]: K more Pre RS or Post RS errors on a downstream channel; "
                        "wrap[=COUNTER]: the counter (default corrected) is a 32-bit one: it stands %d below "
                        "2^32 at request N-1 and grows by %d across 2^32 at N, so it reads %d (plus its growth) "
                        "from then on; "
                        "restart: the modem restarts, every counter of both pages starts again from 0 (and "
                        "grows from there); "
                        "repeat-row=PAGE: the upstream or downstream channel is listed twice, its copy right "
                        "after it (same id, frequency and cells); "
                        "empty-row=PAGE: an unused slot (id 0, frequency 0, not locked, every other cell 0) "
                        "right after the channel, by default after the last; "
                        "cut-in-counter[=COUNTER]: that request's body stops inside the channel's cell of the "
                        "counter (default uncorrectable, the downstream page's last row), after half its "
                        "text, and the connection closes (<td>123 of <td>123456</td>). COUNTER: t1, t2, t3, "
                        "t4, corrected, uncorrectable. Example: --event 5:t4@3 --event 3:uncorrectable=400"
                        % (WRAP_MARGIN, 2 * WRAP_MARGIN, WRAP_MARGIN))
    p.add_argument("--fault", choices=FAULTS, metavar="MODE", help="misbehaviour on both pages: " + ", ".join(FAULTS))
    p.add_argument("--upstream-fault", choices=FAULTS, metavar="MODE", default="none")
    p.add_argument("--downstream-fault", choices=FAULTS, metavar="MODE", default="none")
    p.add_argument("--bom", choices=sorted(BOMS), default="none", help="byte-order mark and encoding of pages")
    p.add_argument("--eol", choices=sorted(EOLS), default="lf", help="line ending of the pages")
    p.add_argument("--cut-after-cells", type=_cut_counts, default=(2, 3), metavar="UP[,DOWN]",
                   help="cells of the level row sent before a cut or reset (default 2,3)")
    p.add_argument("--cut-at-byte", type=int, metavar="N",
                   help="a cut or reset sends the first N bytes of the body instead (inside a counter cell, say)")
    p.add_argument("--slow-pieces", type=int, default=5, help="pieces of a slow page")
    p.add_argument("--slow-interval", type=float, default=1.0, help="seconds between pieces of a slow page")
    p.add_argument("--filler", choices=sorted(FILLERS), default="html",
                   help="what follows the page in an endless body, in the page's encoding")
    p.add_argument("--drip-interval", type=float, default=1.0, help="seconds between the bytes of a drip")
    p.add_argument("--redirect-target", help="Location for redirect-scheme; {port} becomes the listening port "
                   "(default: a file:// URL of the good page)")
    p.add_argument("--redirect-all", metavar="URL",
                   help="answer every request with a 302 to URL followed by the request's target; {port} "
                   "becomes the listening port (a modem that sends its clients elsewhere)")
    p.add_argument("--connection", choices=("close", "keep-alive"), default="close",
                   help="keep-alive serves further requests on a connection after a good page")
    p.add_argument("--max-seconds", type=float, default=120.0, help="the simulator stops after this long")
    p.add_argument("--log", help="append one JSON line per connection and request to this file")
    family = p.add_argument_group("another family's pages (tools/sim_families.py, tools/sim_logins.py)")
    family.add_argument("--family", metavar="NAME",
                        help="serve this family's pages instead of the built-in ones: a folder under "
                        "--pages-dir, or a family behind a login: %s" % ", ".join(sim_logins.FAMILIES))
    family.add_argument("--pages-dir", default=sim_families.PAGES, metavar="DIR",
                        help="the folder of the families' page folders (default: the test fixtures)")
    family.add_argument("--every-path", metavar="FILE",
                        help="answer every request, whatever its path, with this file's bytes (HTTP 200): "
                        "a landing page, or a body made to cost a reader the most")
    family.add_argument("--user", default="admin", help="the user a family with a login accepts")
    family.add_argument("--password", help="the password a family with a login accepts")
    family.add_argument("--login-answer", choices=sim_logins.ANSWERS, default="ok", metavar="ANSWER",
                        help="how a family behind a login answers a login with the right password: ok "
                        "(default) or refused for each; session-taken for mb7621 and sb8200-token; "
                        "expired-token for sb8200-token; lockup, reboot and ok-changed for mb8611, s33 and s34 "
                        "(tools/sim_logins.py tells each)")
    family.add_argument("--hmac-unnamed", action="store_true",
                        help="S33, S34: the login scripts name no HMAC; only the firmware version of the "
                        "status answered before login tells it")
    family.add_argument("--xsrf-cookie", action="store_true",
                        help="a family behind HTTP Basic: each 401 sets an XSRF_TOKEN cookie, and credentials "
                        "without a token it set are refused (C7000v2, CM1200)")
    family.add_argument("--timing-line", action="store_true",
                        help="S33, S34: a line of debug timing text that is no header right after the "
                        "status line, as AT01 firmware sends")
    tls = p.add_argument_group("HTTPS (tools/sim_tls.py)")
    tls.add_argument("--https", action="store_true",
                     help="speak TLS on the announced port, with a self-signed certificate made at start")
    tls.add_argument("--https-redirect", action="store_true",
                     help="the announced port speaks both: plain HTTP answers every request with a 301 to "
                     "the same path over HTTPS on the same port (stdout: https-port N, the same)")
    tls.add_argument("--certificate-dir", metavar="DIR",
                     help="keep the certificate and key here: made once, reused by later runs given the same "
                     "DIR (another DIR: another certificate)")
    tls.add_argument("--fingerprint-file", metavar="PATH",
                     help="write the certificate's SHA-256 (lower-case hex of its DER bytes) here before "
                     "listening")
    tls.add_argument("--tls-legacy", action="store_true",
                     help="TLS 1.2 with RSA key exchange (AES128-SHA) only, as the oldest modem firmware")
    args = p.parse_args(argv)
    if args.family is not None:
        folder = sim_logins.pages_folder(args.family) if args.family in sim_logins.FAMILIES else args.family
        if folder not in sim_families.family_names(args.pages_dir):
            p.error("--family %s: no pages in %s" % (args.family, os.path.join(args.pages_dir, folder)))
    needs_login = args.family in sim_families.BASIC_REALMS or args.family in sim_logins.FAMILIES
    if needs_login and args.password is None:
        p.error("--family %s asks for a login: give --password" % args.family)
    known_answers = sim_logins.answers_of(args.family) if args.family in sim_logins.FAMILIES else ("ok",)
    if args.login_answer not in known_answers:
        p.error("--login-answer %s: %s answers %s" % (args.login_answer, args.family or "the built-in modem",
                                                      ", ".join(known_answers)))
    if args.hmac_unnamed and args.family not in ("s33", "s34"):
        p.error("--hmac-unnamed goes with --family s33 or s34")
    if args.xsrf_cookie and args.family not in sim_families.BASIC_REALMS:
        p.error("--xsrf-cookie goes with a family behind HTTP Basic: %s" % ", ".join(sim_families.BASIC_REALMS))
    if args.https and args.https_redirect:
        p.error("--https and --https-redirect: one or the other")
    if not (args.https or args.https_redirect) and (args.certificate_dir or args.fingerprint_file
                                                    or args.tls_legacy):
        p.error("--certificate-dir, --fingerprint-file and --tls-legacy go with --https or --https-redirect")

    if not is_loopback_address(args.bind):
        p.error("refusing to listen on %s: the simulator binds loopback addresses (127.x.y.z) only" % args.bind)
    if not 0 <= args.port <= 65535:
        p.error("--port must be 0 to 65535")
    if args.channels is not None:
        if args.channels < 1:
            p.error("--channels takes a number of channels from 1 on")
        # Whole rounds of the defaults keep their averages.
        for name, default in (("tx", DEFAULT_TX), ("rx", DEFAULT_RX), ("mer", DEFAULT_MER)):
            if getattr(args, name) == default:
                cells = default.split(",")
                setattr(args, name, ",".join(cells[i % len(cells)] for i in range(args.channels)))
    if args.fault:
        args.upstream_fault = args.downstream_fault = args.fault
    args.growths = {name: getattr(args, name + "_growth")
                    for name in (*DOWNSTREAM_COUNTERS, *UPSTREAM_COUNTERS)
                    if getattr(args, name + "_growth") is not None}
    args.events = [event for given in args.event for event in given]
    wraps = [(e.counter, e.channel) for e in args.events if e.kind == "wrap"]
    if len(wraps) != len(set(wraps)):
        p.error("a counter wraps once: one wrap event per counter and channel")
    if args.restart_after is not None and args.restart_after < 1:
        p.error("--restart-after takes a number of requests from 1 on")
    for name in LISTENER_FAULTS:
        if args.upstream_fault == name and args.downstream_fault != name:
            p.error("%s acts on the listening socket: use it for both pages%s"
                    % (name, " or the downstream page only" if name == "refuse" else ""))
        if name == "blackhole" and args.downstream_fault == name and args.upstream_fault != name:
            p.error("blackhole acts on the listening socket: use it for both pages")
    if args.slow_pieces < 1 or args.slow_interval < 0 or args.drip_interval < 0 or args.max_seconds <= 0:
        p.error("--slow-pieces, --slow-interval and --max-seconds must be positive")
    return args


def main(argv):
    args = parse_args(argv)
    # Stop cleanly (temporary files removed) when the test is done with us.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    simulator = Simulator(args)
    try:
        simulator.serve()
    finally:
        if simulator.temp_dir is not None:
            simulator.temp_dir.cleanup()
        if simulator.certificate_dir is not None:
            simulator.certificate_dir.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
