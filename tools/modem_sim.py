#!/usr/bin/env python3
"""A stand-in for the cable modem's web server, on loopback only.

Serves the upstream and downstream status pages the way the modem writes them
(one table cell per line) with readings chosen on the command line, and can
misbehave in the ways a real modem or network does, so the probe can be tested
without ever touching the real device.

Each channel's cells can be chosen too: lock status, channel ids, frequencies
and the error counters (verbatim, so N/A, --- and values past 2^32 go in as
they are). Counters can grow with every request of their page and drop back
at a modem restart, so that a monitor sees the line get worse between runs.

The first line on stdout is "port N" once the server listens. With --log each
accepted connection and each request is appended to a file as one JSON line.
"""

import argparse
import json
import os
import re
import signal
import socket
import struct
import sys
import tempfile
import threading
import time

# Beside this file, whether run as a program or loaded as a module.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_families  # noqa: E402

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


def counter_cell(cell, growth, request, restart_after):
    """What a counter cell shows at its page's |request|-th request (0 is the
    first): the value written plus |growth| per request; from the
    |restart_after|-th request on, the modem has restarted and shows only the
    growth since. A cell that is not a whole number stays as written."""
    match = COUNTER_CELL.fullmatch(cell)
    if not match:
        return cell
    if restart_after is not None and request >= restart_after:
        value = (request - restart_after) * growth
    else:
        value = int(match.group(1)) + request * growth
    return str(value) + (match.group(2) or "")


def counters_at(rows, counters, growths, request, restart_after):
    """|rows| with the counter rows as their page's |request|-th request shows
    them. |growths| maps a counter's name to its growth per channel."""
    rows = dict(rows)
    for name in counters:
        growth = growths.get(name, [0])
        if len(growth) == 1:
            growth = growth * len(rows[name])
        rows[name] = [
            counter_cell(cell, growth[i] if i < len(growth) else 0, request, restart_after)
            for i, cell in enumerate(rows[name])
        ]
    return rows


class Page:
    """A page's bytes, and where to cut them for the cut-off faults."""

    def __init__(self, lines, level_row, cut_after_cells, eol, bom):
        mark, codec = BOMS[bom]
        text = "".join(line + eol for line in lines)
        self.codec = codec
        self.body = mark + text.encode(codec)
        # Cut right after the chosen number of cells of the level row.
        prefix = "".join(line + eol for line in lines[: level_row + 1 + cut_after_cells])
        self.cut_at = len(mark) + len(prefix.encode(codec))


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
        self.requests_lock = threading.Lock()
        # The pages of the first request; later ones differ only where
        # counters grow or the modem restarts.
        self.pages = {path: self.page(path, 0) for path in self.rows}
        self.faults = {UPSTREAM_PATH: args.upstream_fault, DOWNSTREAM_PATH: args.downstream_fault}
        self.listener = None
        self.port = None
        self.port_holder = None
        self.temp_dir = None
        self.family = (sim_families.FamilyPages(args.family, args.user, args.password)
                       if args.family else None)
        if "redirect-scheme" in self.faults.values() and not args.redirect_target:
            self.write_page_files()

    # -- pages

    def page(self, path, request):
        """The page at path as its |request|-th request (0 first) gets it."""
        args = self.args
        upstream = path == UPSTREAM_PATH
        counters = UPSTREAM_COUNTERS if upstream else DOWNSTREAM_COUNTERS
        rows = counters_at(self.rows[path], counters, args.growths, request, args.restart_after)
        lines, level_row = upstream_lines(rows) if upstream else downstream_lines(rows)
        cut_after = args.cut_after_cells[0 if upstream else 1]
        page = Page(lines, level_row, cut_after, EOLS[args.eol], args.bom)
        if args.cut_at_byte is not None:
            page.cut_at = args.cut_at_byte
        return page

    def next_page(self, path):
        with self.requests_lock:
            request = self.requests[path]
            self.requests[path] += 1
        if request == 0 or not (self.args.growths or self.args.restart_after is not None):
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
        listener.bind((LOOPBACK, self.args.port))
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
        listener.settimeout(0.2)
        self.listener = listener
        announce(port)
        handlers = []
        while self.listener is not None and self.remaining() > 0:
            try:
                conn, peer = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            self.log(event="connect", peer="%s:%d" % peer)
            handler = threading.Thread(target=self.handle, args=(conn,), daemon=True)
            handler.start()
            handlers.append(handler)
        self.stop_listening()
        # Answers in progress still go out when listening stopped early.
        for handler in handlers:
            handler.join(self.remaining())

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
            holder.bind((LOOPBACK, self.port))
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
            s.connect_ex((LOOPBACK, port))
            fillers.append(s)
        time.sleep(0.2)
        announce(port)
        time.sleep(self.remaining())

    # -- one connection

    def handle(self, conn):
        try:
            conn.settimeout(min(10.0, self.remaining() + 0.1))
            request = read_request(conn)
            if request is None:
                self.log(event="no-request")
                return
            # A good answer with --connection=keep-alive leaves the connection
            # open for the next request, until the client hangs up.
            while self.answer(conn, *request) and self.args.connection == "keep-alive":
                request = read_request(conn)
                if request is None:
                    return
        except OSError:
            pass
        finally:
            conn.close()

    def answer(self, conn, method, target, headers):
        """Answers one request; True when it was a good page."""
        self.log(event="request", method=method, target=target, headers=headers)
        path = target.split("?", 1)[0]
        if "://" in path:
            # Asked as a proxy: "GET http://host:port/path HTTP/1.1".
            path = "/" + path.split("://", 1)[1].partition("/")[2]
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
        if path == UPSTREAM_PATH and self.faults[DOWNSTREAM_PATH] == "refuse":
            # Nobody listens once the upstream page is asked for, so the
            # downstream request that follows is refused.
            self.stop_listening()
        self.respond(conn, path, target, page, fault)
        return fault == "none"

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


def read_request(conn):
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
    return parts[0], parts[1], headers


def response_head(code, reason, length, chunked=False, extra=(), keep_alive=False):
    connection = "Connection: keep-alive" if keep_alive else "Connection: close"
    lines = ["HTTP/1.1 %d %s" % (code, reason), "Content-Type: text/html", connection, *extra]
    if chunked:
        lines.append("Transfer-Encoding: chunked")
    elif length is not None:
        lines.append("Content-Length: %d" % length)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("ascii")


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
    p.add_argument("--bind", default=LOOPBACK, help="listen address; only %s is allowed" % LOOPBACK)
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
    p.add_argument("--connection", choices=("close", "keep-alive"), default="close",
                   help="keep-alive serves further requests on a connection after a good page")
    p.add_argument("--max-seconds", type=float, default=120.0, help="the simulator stops after this long")
    p.add_argument("--log", help="append one JSON line per connection and request to this file")
    family = p.add_argument_group("another family's pages (tools/sim_families.py)")
    family.add_argument("--family", choices=sim_families.family_names(),
                        help="serve this family's pages instead of the built-in ones")
    family.add_argument("--user", default="admin", help="the user a family with a login accepts")
    family.add_argument("--password", help="the password a family with a login accepts")
    args = p.parse_args(argv)
    if args.family in sim_families.BASIC_REALMS and args.password is None:
        p.error("--family %s asks for a login: give --password" % args.family)

    if args.bind != LOOPBACK:
        p.error("refusing to listen on %s: the simulator binds %s only" % (args.bind, LOOPBACK))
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
