#!/usr/bin/env python3
"""A small web server for the upload tests, on 127.0.0.1 and a free port.

It prints its port on the first line of standard output, then serves until stdin closes.
  /upload     checks the multipart form and replies with what it found, in pieces
  /empty      200 with an empty body
  /missing    404 with a body
  /redirect   302 to /upload with a body
  /slow       reads the request body very slowly (for aborts)
  /echo...    replies with the length of the request path
A request line with a full URL (as sent to a proxy) is answered with "proxied <url>".
"""
import hashlib
import http.server
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=(), pieces=1):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        step = max(1, len(body) // pieces)
        for start in range(0, len(body), step):
            self.wfile.write(body[start:start + step])
            self.wfile.flush()
            if pieces > 1:
                time.sleep(0.005)

    def read_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def check_form(self, body):
        content_type = self.headers.get("Content-Type", "")
        prefix = "multipart/form-data; boundary="
        if not content_type.startswith(prefix):
            return "bad content type " + content_type
        boundary = b"--" + content_type[len(prefix):].encode()
        parts = body.split(boundary)
        # "", one part, "--\r\n"
        if len(parts) != 3 or parts[2] != b"--\r\n":
            return "expected one part, got %d pieces" % len(parts)
        head, _, content = parts[1].partition(b"\r\n\r\n")
        if not content.endswith(b"\r\n"):
            return "part not ended"
        content = content[:-2]
        lines = head.decode("utf-8").strip().split("\r\n")
        return "ok|%s|%s|%s|%d|%s|expect=%s|accept=%s" % (
            lines[0], lines[1] if len(lines) > 1 else "", self.command, len(content),
            hashlib.md5(content).hexdigest(), self.headers.get("Expect"), self.headers.get("Accept"))

    def do_POST(self):
        if self.path.startswith("http://"):
            self.read_body()
            return self.reply(200, ("proxied " + self.path).encode())
        if self.path == "/slow":
            length = int(self.headers.get("Content-Length", "0"))
            while length > 0:
                chunk = self.rfile.read(min(length, 4096))
                if not chunk:
                    return
                length -= len(chunk)
                time.sleep(0.05)
            return self.reply(200, b"slow done")
        body = self.read_body()
        if self.path == "/upload":
            return self.reply(200, (self.check_form(body) + "|" + "x" * 200000).encode("utf-8"), pieces=20)
        if self.path == "/empty":
            return self.reply(200, b"", [("Content-Length", "0")])
        if self.path == "/missing":
            return self.reply(404, "no such page \u00e9".encode("utf-8"))
        if self.path == "/redirect":
            return self.reply(302, b"moved", [("Location", "/upload")])
        if self.path.startswith("/echo"):
            return self.reply(200, str(len(self.path)).encode())
        return self.reply(500, b"unknown path")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
