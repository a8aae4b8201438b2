#!/ usr / bin / env python3
"""A scripted HTTP(S) server for the tests. Replies by path:
  /bytes/<n>          n bytes (pattern "0123456789...") with Content-Length
  /slow/<n>           the same in 4,096-byte pieces, 5 ms apart
  /chunked/<n>        n bytes in chunked encoding
  /nolength/<n>       n bytes, no Content-Length, connection closed after them
  /status/<code>      that status with a short body
  /stall/<ms>         headers announcing 100 bytes, 10 bytes, then silence for ms
  /header404          200 whose headers mention 404
  /echo               the request's method, headers and body as JSON
  /endless            a body without end at full speed
  /trickle/<ms>       a body without end, one byte every ms
  /huge/<n>           Content-Length n, then a body at full speed until the client goes
  /deep/<n>           200 with n "[" and nothing else
  /headers            header lines without end
  /account/<code>/... an account service reply with that code and a sign-in body
  /token/<kind>/...   a storage token reply: ok, created (201), code1001, status403, notoken,
                      notjson, 500, deep (60,000 "[", within a token's size bound), endless,
                      trickle (a byte every 10 s)
  /oss/<status>/<key> a storage put: the signature is checked with the test credentials (403
                      SignatureDoesNotMatch when wrong); 200 or 204 keep the body under
                      objects/<key> next to the log, other statuses answer with an error body
  /scanner/<kind>/.../v_n.do  a version reply: message (a newer version, its archive /slow/200000),
                      long (archive /slow/4000000), same (the version the query names), http (an
                      archive over plain http), missing (an archive that answers 404), error (one
                      that answers 500), huge (one announcing 10^12 bytes), empty (no body),
                      notjson, deep (60,000 "["), endless, 500
  /scanner/<code>/.../save_type.do  a channel report reply with that code, or notjson
  .../uploadFailureFiles.do  a failure-report form: the status in "form-status" next to the log,
                      else 200
  .../v_q.do          the message push: the bytes of "push-reply" next to the log
  .../recognize       a formula recognition: the first line of "recognize-replies" next to the
                      log, taken off the file, as "<status> <body>"; without one, a formula "x"
  /files/<name>       the bytes of files/<name> next to the log (as text/html when they start with
                      "<!doctype html"), 404 when missing
  other PUTs to a "halvet-resource." host: a storage put of the whole path, refused with 403
                      while the count in "refuse-puts" next to the log lasts, else 200
A scripted file (push-reply, a line of recognize-replies, files/<name>) that reads "#stream <mode>"
is answered as the paths above: "endless", "trickle:<ms>", "huge:<n>".
Every request is appended to the log file as one JSON line, its query decoded."""
import argparse, base64, hashlib, hmac, http.server, json, os, socketserver, ssl, sys, time, threading
import urllib.parse

def pattern(n):
    unit = b"0123456789"
    return (unit * (n // 10 + 1))[:n]

PIECE = pattern(1 << 20)

#The credentials the token replies hand out; the tests know them too.
STS_ID, STS_SECRET, STS_TOKEN = "STS.TestKeyId", "Test/Key+Secret=", "TestSecurityToken"

def token_reply(kind):
    body = {
  "status" : "403" if kind == "status403" else "200",
      "AccessKeyId" : STS_ID, "AccessKeySecret" : STS_SECRET, "SecurityToken" : STS_TOKEN}
    if kind == "notoken":
        del body["SecurityToken"]
    reply = {
  "code" : 1001 if kind == "code1001" else 1000, "body" : body}
    status = {"created": 201, "500": 500}.get(kind, 200)
    if kind == "deep":
        return status, DEEP_REPLY
    return status, (b"<html>not json</html>" if kind == "notjson" else json.dumps(reply).encode())

def scanner_reply(kind, name, host, query):
    if name == "save_type.do":
        return 200, (b"<html>not json</html>" if kind == "notjson" else json.dumps({"code": int(kind)}).encode())
    if kind == "empty":
        return 200, b""
    if kind == "notjson":
        return 200, b"<html>not json</html>"
    if kind == "deep":
        return 200, DEEP_REPLY
    if kind == "endless":
        return 200, b"#stream endless"
    archive = {"message": "https://%s/slow/200000", "long": "https://%s/slow/4000000", "same": "https://%s/bytes/100",
               "http": "http://%s/bytes/100", "missing": "https://%s/status/404", "error": "https://%s/status/500",
               "huge": "https://%s/huge/1000000000000"}.get(kind, "https://%s/bytes/100")
    version = query.get("sv", "") if kind == "same" else "9.9.9"
    reply = {"version": version, "package_url": archive % host, "msg": "新版本 9.9.9 已发布", "online": 1}
    return (500 if kind == "500" else 200), json.dumps(reply).encode()

SCRIPTED = {"bytes", "slow", "chunked", "nolength", "status", "stall", "header404", "token", "oss", "echo", "scanner",
            "endless", "trickle", "huge", "deep", "headers"}
STREAMED_TOKENS = {"endless": "endless", "trickle": "trickle:10000"}
DEEP_REPLY = b"[" * 60000

def oss_error(code, message):
    return (f"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>{code}</Code>"
            f"<Message>{message}</Message><RequestId>TestRequest1</RequestId></Error>").encode()

def write_pattern(out, n):
    """n pattern bytes in 1 MiB pieces (the pattern repeats every 10 bytes, 1 MiB is not a multiple)."""
    sent = 0
    while sent < n:
        offset = sent % 10
        piece = (PIECE[offset:] + PIECE[:offset])[: min(len(PIECE) - 10, n - sent)]
        out.write(piece)
        sent += len(piece)

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def query(self):
        return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query, keep_blank_values=True))

    def record(self, body):
        with self.server.log_lock, open(self.server.log_path, "a") as log:
            log.write(json.dumps({"method": self.command, "path": self.path, "query": self.query(),
                                  "headers": dict(self.headers.items()),
                                  "body": body.decode("utf-8", "replace")}) + "\n")

    def stream(self, mode):
        """A reply that never ends by itself: "endless", "trickle:<ms>" or "huge:<n>"."""
        kind, _, arg = mode.partition(":")
        self.send_response(200)
        if kind == "huge":
            self.send_header("Content-Length", arg)
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        piece = b"[" * 65536
        try:
            while True:
                if kind == "trickle":
                    self.wfile.write(b"[")
                    self.wfile.flush()
                    time.sleep(int(arg) / 1000)
                else:
                    self.wfile.write(piece)
        except (OSError, ssl.SSLError):
            pass

    def reply_or_stream(self, status, body, headers=()):
        if body.startswith(b"#stream "):
            self.stream(body[len(b"#stream "):].decode().strip())
        else:
            self.reply(status, body, headers)

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def oss_signature_ok(self):
        """The storage service's header signature, recomputed from the request."""
        oss = sorted((name.lower(), value.strip()) for name, value in self.headers.items()
                     if name.lower().startswith("x-oss-"))
        canonical = "\n".join([self.command, self.headers.get("Content-MD5", ""),
                               self.headers.get("Content-Type", ""), self.headers.get("Date", "")]) + "\n"
        canonical += "".join(f"{name}:{value}\n" for name, value in oss)
        canonical += "/halvet-resource" + urllib.parse.unquote(self.path.split("?")[0])
        expected = base64.b64encode(hmac.new(STS_SECRET.encode(), canonical.encode(), hashlib.sha1).digest())
        given = self.headers.get("Authorization", "").encode()
        return (self.headers.get("Host", "").startswith("halvet-resource.")
                and self.headers.get("x-oss-security-token") == STS_TOKEN
                and hmac.compare_digest(given, b"OSS " + STS_ID.encode() + b":" + expected))

    def scripted_status(self, name, default):
        path = os.path.join(os.path.dirname(self.server.log_path), name)
        try:
            with open(path) as status:
                return int(status.read().strip())
        except (OSError, ValueError):
            return default

    def reply_with_file(self, name):
        path = os.path.join(os.path.dirname(self.server.log_path), name)
        try:
            with open(path, "rb") as source:
                data = source.read()
            # Pages are served as HTML so that a browser renders them.
            self.reply_or_stream(200, data, [("Content-Type", "text/html; charset=utf-8")]
                       if data.lstrip().lower().startswith(b"<!doctype html") else [])
        except OSError:
            self.reply(404, b"no such file")

    def next_recognition(self):
        """The first scripted line of "recognize-replies", taken off, as (status, body)."""
        path = os.path.join(os.path.dirname(self.server.log_path), "recognize-replies")
        with self.server.log_lock:
            try:
                with open(path) as script:
                    lines = script.read().splitlines()
            except OSError:
                lines = []
            if not lines:
                return 200, json.dumps({"code": 1000, "data": json.dumps({"latex_styled": "x"})}).encode()
            with open(path, "w") as script:
                script.write("".join(line + "\n" for line in lines[1:]))
            status, _, body = lines[0].partition(" ")
            return int(status), body.encode()

    def refused_put(self):
        """Counts one refusal down from "refuse-puts"; False once none are left."""
        path = os.path.join(os.path.dirname(self.server.log_path), "refuse-puts")
        with self.server.log_lock:
            try:
                with open(path) as counter:
                    count = int(counter.read() or 0)
            except (OSError, ValueError):
                return False
            if count <= 0:
                return False
            with open(path, "w") as counter:
                counter.write(str(count - 1))
            return True

    def handle_oss(self, body, status, key_parts):
        if not self.oss_signature_ok():
            self.reply(403, oss_error("SignatureDoesNotMatch", "The request signature does not match."))
        elif status in (200, 204):
            target = os.path.join(os.path.dirname(self.server.log_path), "objects",
                                  urllib.parse.unquote("/".join(key_parts)))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(body)
            self.reply(status, b"")
        else:
            self.reply(status, oss_error("AccessDenied" if status == 403 else "Status" + str(status),
                                         "Refused by script."), [("Location", "https://elsewhere.invalid/")])

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        parts = self.path.split("?")[0].strip("/").split("/")
        kind, arg = parts[0], (parts[1] if len(parts) > 1 else "0")
        storage = kind == "oss" or (kind not in SCRIPTED and self.command == "PUT"
                                    and self.headers.get("Host", "").startswith("halvet-resource."))
#Stored objects are large and binary : the log keeps their size only.
        self.record(str(len(body)).encode() if storage else body)
        if parts[-1] == "uploadFailureFiles.do":
            self.reply(self.scripted_status("form-status", 200), b'{"code":1000}')
        elif parts[-1] == "recognize":
            self.reply_or_stream(*self.next_recognition())
        elif parts[-1] == "v_q.do":
            self.reply_with_file("push-reply")
        elif kind == "files":
            self.reply_with_file(os.path.join("files", os.path.basename(arg)))
        elif storage and kind != "oss":
            self.handle_oss(body, 403 if self.refused_put() else 200, parts)
        elif kind == "bytes":
            self.send_response(200)
            self.send_header("Content-Length", arg)
            self.end_headers()
            write_pattern(self.wfile, int(arg))
        elif kind == "slow":
            data = pattern(int(arg))
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for at in range(0, len(data), 4096):
                self.wfile.write(data[at:at + 4096])
                self.wfile.flush()
                time.sleep(0.005)
        elif kind == "chunked":
            data = pattern(int(arg))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(data), 1000):
                piece = data[at:at + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(int(arg)))
            self.close_connection = True
        elif kind == "status":
            self.reply(int(arg), b"status " + arg.encode())
        elif kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(pattern(10))
            self.wfile.flush()
            time.sleep(int(arg) / 1000)
        elif kind == "header404":
            self.reply(200, b"found", [("X-Note", "error 404 was yesterday")])
        elif kind == "token" and arg in STREAMED_TOKENS:
            self.stream(STREAMED_TOKENS[arg])
        elif kind == "token":
            self.reply(*token_reply(arg))
        elif kind == "endless":
            self.stream("endless")
        elif kind in ("trickle", "huge"):
            self.stream(kind + ":" + arg)
        elif kind == "deep":
            self.reply(200, b"[" * int(arg))
        elif kind == "headers":
            self.send_response(200)
            self.flush_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(b"X-Fill: " + b"x" * 1000 + b"\r\n")
            except (OSError, ssl.SSLError):
                pass
        elif kind == "oss":
            self.handle_oss(body, int(parts[1]), parts[2:])
        elif kind == "account":
            self.reply(200, json.dumps({"code": int(arg), "body": {"id": 9, "token": "re-token"}}).encode())
        elif kind == "scanner":
            self.reply_or_stream(*scanner_reply(arg, parts[-1], self.headers.get("Host", ""), self.query()))
        elif kind == "echo":
            self.reply(200, json.dumps({"method": self.command, "headers": dict(self.headers.items()),
                                        "body": body.decode("utf-8", "replace")}).encode())
        else:
            self.reply(404, b"no such script")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.log_path, server.log_lock = args.log, threading.Lock()
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()

if __name__ == "__main__":
    main()
