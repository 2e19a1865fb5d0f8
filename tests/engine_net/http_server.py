#!/usr/bin/env python3
"""A local HTTP and HTTPS server for the network tests, on 127.0.0.1 only.

    http_server.py [--tls-dir DIR] [--answers FILE] [--log FILE]

With --tls-dir it makes a CA and a server certificate for the address 127.0.0.1 (openssl) in
DIR, and serves HTTPS beside HTTP. Prints "ready HTTP_PORT HTTPS_PORT" (0 without TLS) once both
listen, and runs until its standard input closes, so it never outlives the test that started it.

--answers FILE: a JSON object of recorded answers, keyed "METHOD /path" (the query is not part of
the key), each {"status": 200, "headers": [[name, value], ...], "body": text} or with
"body_file": a file's path (relative to the answers file) instead of "body", or {"slow": true}
for a body that trickles like /slow. A key may hold a list of answers instead: the first whose
"when" text occurs in the raw query or the body (or that has no "when") is served. "{http}" and "{https}" in header values and bodies become
this server's own base addresses. Recorded answers come before the fixed paths below.
--log FILE: appends one JSON line per request: method, path, raw query, whether it came over TLS,
the headers in the order they came, and the body.

Paths:
  /hello              200 "hello"
  /missing            404 "not here"
  /redirect           302 to /hello
  /redirect-ftp       302 to an ftp:// address
  /agent              the request's User-Agent as the body
  /echo               JSON of the method, path, query, chosen headers and the request's body
  /cookies            200 with two Set-Cookie headers
  /bytes?n=N          N bytes with a Content-Length
  /stream?n=N         N bytes without a length (the connection closes at the end)
  /slow               a body that trickles one byte every 0.2 s for 60 s
  /stall?n=N          N bytes, then nothing for 60 s, then the rest
"""
import json
import os
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


def pattern(n):
    block = bytes(range(256))
    return (block * (n // 256 + 1))[:n]


def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Loopback Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


ANSWERS = {}
ANSWERS_DIR = "."
LOG_FILE = None
LOG_LOCK = threading.Lock()
BASES = {}


def fill(text):
    return text.replace("{http}", BASES.get("http", "")).replace("{https}", BASES.get("https", ""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self, url, body):
        if LOG_FILE is None:
            return
        entry = {"method": self.command, "path": url.path, "query": url.query,
                 "tls": isinstance(self.connection, ssl.SSLSocket),
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("utf-8", "replace")}
        with LOG_LOCK, open(LOG_FILE, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def recorded(self, url, body):
        answer = ANSWERS.get(self.command + " " + url.path)
        if isinstance(answer, list):
            text = url.query + "\n" + body.decode("utf-8", "replace")
            answer = next((a for a in answer if a.get("when", "") in text), None)
        if answer is None:
            return False
        if answer.get("slow"):
            self.trickle([b"x", 0.2] * 300)
            return True
        if "body_file" in answer:
            with open(os.path.join(ANSWERS_DIR, answer["body_file"]), "rb") as f:
                data = f.read()
        else:
            data = fill(answer.get("body", "")).encode()
        headers = [(k, fill(v)) for k, v in answer.get("headers", [])]
        self.reply(answer.get("status", 200), data, headers)
        return True

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=(), length=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def trickle(self, chunks):
        """Sends a body without a length; each item is bytes to send or a pause in seconds."""
        self.send_response(200)
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        for item in chunks:
            if isinstance(item, (int, float)):
                time.sleep(item)
            else:
                self.wfile.write(item)
                self.wfile.flush()

    def handle_any(self, body):
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        n = int(query.get("n", ["0"])[0]) if query.get("n", ["0"])[0].isdigit() else 0
        self.record(url, body)
        try:
            if self.recorded(url, body):
                pass
            elif url.path == "/hello":
                self.reply(200, b"hello")
            elif url.path == "/missing":
                self.reply(404, b"not here")
            elif url.path == "/redirect":
                self.reply(302, b"moved", [("Location", "/hello")])
            elif url.path == "/redirect-ftp":
                self.reply(302, b"moved", [("Location", "ftp://127.0.0.1/file")])
            elif url.path == "/agent":
                self.reply(200, (self.headers.get("User-Agent") or "").encode())
            elif url.path == "/echo":
                data = {
                    "method": self.command, "path": url.path, "query": url.query,
                    "user_agent": self.headers.get("User-Agent"),
                    "cookie": self.headers.get("Cookie"),
                    "content_type": self.headers.get("Content-Type"),
                    "referer": self.headers.get("Referer"),
                    "x_test": self.headers.get("X-Test"),
                    "body": body.decode("utf-8", "replace"),
                }
                self.reply(200, json.dumps(data).encode(), [("Content-Type", "application/json")])
            elif url.path == "/cookies":
                self.reply(200, b"cookies", [("Set-Cookie", "a=1; Path=/"), ("Set-Cookie", "b=2; Path=/")])
            elif url.path == "/bytes":
                self.reply(200, pattern(n))
            elif url.path == "/stream":
                self.reply(200, pattern(n), length=False)
            elif url.path == "/slow":
                self.trickle([b"x", 0.2] * 300)
            elif url.path == "/stall":
                self.trickle([pattern(n), 60, b"late"])
            else:
                self.reply(404, b"unknown path")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length))


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass   # clients of the tests hang up on purpose (time limits, stops, refused certificates)


def main():
    global ANSWERS, ANSWERS_DIR, LOG_FILE
    tls_dir = None
    args = sys.argv[1:]
    while len(args) >= 2:
        if args[0] == "--tls-dir":
            tls_dir = args[1]
        elif args[0] == "--answers":
            with open(args[1]) as f:
                ANSWERS = json.load(f)
            ANSWERS_DIR = os.path.dirname(os.path.abspath(args[1]))
        elif args[0] == "--log":
            LOG_FILE = args[1]
        args = args[2:]
    plain = Server(("127.0.0.1", 0), Handler)
    servers = [plain]
    secure_port = 0
    if tls_dir:
        make_certificates(tls_dir)
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(tls_dir, "server.pem"), os.path.join(tls_dir, "server.key"))
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        secure_port = secure.server_address[1]
        servers.append(secure)
    BASES["http"] = "http://127.0.0.1:%d" % plain.server_address[1]
    if secure_port:
        BASES["https"] = "https://127.0.0.1:%d" % secure_port
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("ready %d %d" % (plain.server_address[1], secure_port), flush=True)
    sys.stdin.read()    # until the test closes our input or ends


if __name__ == "__main__":
    main()
