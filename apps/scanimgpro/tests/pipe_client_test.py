#!/usr/bin/env python3
"""Talks to the image-processing server as a client would, from the wire format's byte
offsets alone: every operation, malformed requests, many clients at once, the exit request
and the single-instance rule; hostile requests and clients it must survive, and runtime
folders it must refuse to start in."""

import glob
import os
import resource
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVER = None          # path of the server program, from the command line
PIPE = "TAVO_ORVEX_PIPE_IMG_PROCESS_01"

# Request: tag[8] op:int32 source:u16[260] base:u16[260] dest:u16[1040] rect:int32[4] param:88 bytes,
# then for operation 4: base1:u16[260] base2:u16[260] dest1:u16[1040] dest2:u16[1040].
PARAM_QUALITY = 28


def wide(text, chars):
    data = text.encode("utf-16-le")
    assert len(data) < chars * 2
    return data + b"\0" * (chars * 2 - len(data))


def param_block(quality=0, color_mode=1):
    words = [0] * 22
    words[PARAM_QUALITY // 4] = quality
    words[20 // 4] = color_mode
    return struct.pack("<22i", *words)


def request(tag=b"[OP]", op=0, source="", base="", dest="", rect=(0, 0, 0, 0), param=None, halves=None):
    data = struct.pack("<8si", tag, op)
    data += wide(source, 260) + wide(base, 260) + wide(dest, 1040)
    data += struct.pack("<4i", *rect)
    data += param if param is not None else param_block()
    assert len(data) == 3236
    if halves is not None:
        base1, base2, dest1, dest2 = halves
        data += wide(base1, 260) + wide(base2, 260) + wide(dest1, 1040) + wide(dest2, 1040)
        assert len(data) == 8436
    return data


def parse_reply(data):
    tag, status, result, text = struct.unpack_from("<8sii260s", data, 0)
    corners = data[276:] if len(data) > 276 else None
    return tag.rstrip(b"\0"), status, result, text.split(b"\0", 1)[0].decode(), corners


class Server:
    def __init__(self, runtime, home):
        self.runtime = runtime
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
        os.makedirs(os.path.join(home, "data", "OrvexInfo"), exist_ok=True)
        self.process = subprocess.Popen([SERVER], env=env, cwd=home,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.socket_path = os.path.join(runtime, "tavo-orvex", PIPE)

    def wait_listening(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                self.transact(request(op=0))
                return
            except OSError:
                if self.process.poll() is not None:
                    raise AssertionError("server ended early: " + self.process.stderr.read().decode())
                time.sleep(0.05)
        raise AssertionError("server never listened")

    def transact(self, message):
        with socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) as client:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
            client.settimeout(60)
            client.connect(self.socket_path)
            client.send(message)
            return client.recv(0x40000)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.transact(request(tag=b"[EX]"))
            except OSError:
                pass
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()


def make_page_photo(path):
    """A bright sheet on a dark bed, written as JPEG by ImageMagick."""
    subprocess.run(["convert", "-size", "900x700", "xc:#303030", "-fill", "#f4f4f0",
                    "-draw", "polygon 160,110 760,130 740,600 140,580",
                    "-fill", "#202020", "-draw", "rectangle 250,200 600,220",
                    "-quality", "92", path], check=True)


class PipeServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="scanimgpro-")
        root = cls.folder.name
        cls.runtime = os.path.join(root, "run")
        os.makedirs(cls.runtime, mode=0o700)
        cls.home = os.path.join(root, "home")
        os.makedirs(cls.home)
        cls.photo = os.path.join(root, "photo.jpg")
        make_page_photo(cls.photo)
        cls.server = Server(cls.runtime, cls.home)
        cls.server.wait_listening()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

    def out(self, name):
        return os.path.join(self.folder.name, name)

    def test_load_model_replies_ok(self):
        reply = self.server.transact(request(op=0))
        self.assertEqual(len(reply), 276)
        self.assertEqual(parse_reply(reply)[:4], (b"[RE]", 0, 0, "OK"))

    def test_cut_single_page_replies_with_outline(self):
        base, dest = self.out("cut_base.jpg"), self.out("cut.jpg")
        reply = self.server.transact(request(op=1, source=self.photo, base=base, dest=dest,
                                             param=param_block(quality=0)))
        self.assertEqual(len(reply), 312)
        tag, status, result, text, corners = parse_reply(reply)
        self.assertEqual((tag, status, text), (b"[RE]", 0, "OK"))
        self.assertEqual(len(corners), 36)
        if result == 0:
            self.assertTrue(os.path.getsize(dest) > 0)
            points = struct.unpack_from("<8f", corners, 4)
            self.assertTrue(any(value != 0 for value in points))

    def test_cut_by_rectangle_writes_the_result(self):
        dest = self.out("rect.jpg")
        reply = self.server.transact(request(op=2, source=self.photo, base=self.out("rect_base.jpg"), dest=dest,
                                             rect=(100, 100, 500, 400)))
        tag, status, result, text, corners = parse_reply(reply)
        self.assertEqual((len(reply), tag, status, corners), (276, b"[RE]", 0, None))
        self.assertEqual(result, 0)
        self.assertTrue(os.path.getsize(dest) > 0)

    def test_unfold_operations_answer_with_the_library_code(self):
        missing = self.out("no-such-photo.jpg")
        for message in (request(op=3, source=missing, base=self.out("u_b.jpg"), dest=self.out("u.jpg")),
                        request(op=4, source=missing, halves=(self.out("b1.jpg"), self.out("b2.jpg"),
                                                              self.out("d1.jpg"), self.out("d2.jpg")))):
            reply = self.server.transact(message)
            tag, status, result, text, _ = parse_reply(reply)
            self.assertEqual((len(reply), tag, status, text), (276, b"[RE]", 0, "OK"))
            self.assertNotEqual(result, 0, "a missing source is the library's failure, not the protocol's")

    def test_malformed_requests_get_their_status(self):
        unterminated = bytearray(request(op=1, source=self.photo))
        unterminated[1052:1052 + 2080] = "a".encode("utf-16-le") * 1040
        cases = [
            ("short", request(op=1)[:100], 0x1000, "Unknown error"),
            ("long", request(op=2) + b"\0" * 16, 0x1000, "Unknown error"),
            ("bad tag", request(tag=b"[XY]"), 0x1001, "Error Request Header"),
            ("op 7", request(op=7), 0x1002, "Error Op Request Header"),
            ("unterminated path", bytes(unterminated), 0x1000, "Unknown error"),
            ("tag only", b"[OP]", 0x1001, "Error Request Header"),
        ]
        for name, message, status, text in cases:
            with self.subTest(name):
                tag, got_status, result, got_text, _ = parse_reply(self.server.transact(message))
                self.assertEqual((tag, got_status, result, got_text), (b"[RE]", status, 0, text))

    def test_sixteen_clients_at_once_are_all_answered(self):
        replies = []
        lock = threading.Lock()

        def client(index):
            data = self.server.transact(request(op=2, source=self.photo, base=self.out(f"m_b{index}.jpg"),
                                                dest=self.out(f"m{index}.jpg"), rect=(0, 0, 300, 300)))
            with lock:
                replies.append(parse_reply(data))

        threads = [threading.Thread(target=client, args=(i,)) for i in range(16)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(len(replies), 16)
        self.assertTrue(all(reply[:3] == (b"[RE]", 0, 0) for reply in replies))

    def test_second_instance_ends_at_once(self):
        second = Server(self.runtime, self.home)
        self.assertEqual(second.process.wait(timeout=20), 0)
        second.process.stderr.close()
        self.assertEqual(parse_reply(self.server.transact(request(op=0)))[1], 0)


def read_logs(home):
    text = ""
    for name in glob.glob(os.path.join(home, "data", "OrvexInfo", "QJ_log", "*_ImgPro.log")):
        with open(name, errors="replace") as log:
            text += log.read()
    return text


def resident_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) // 1024
    except OSError:
        pass
    return 0


class MemoryWatch:
    """Kills the server once its resident memory passes a limit, so that a request which
    would exhaust the machine fails the test instead (a limit on address space would not
    do: the sanitizer build reserves terabytes of it)."""

    def __init__(self, pid, limit_mb):
        self.pid, self.limit_mb, self.peak_mb = pid, limit_mb, 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done.wait(0.005):
            self.peak_mb = max(self.peak_mb, resident_mb(self.pid))
            if self.peak_mb > self.limit_mb:
                os.kill(self.pid, 9)
                return

    def stop(self):
        self.done.set()
        self.thread.join()


class HostileClientsTest(unittest.TestCase):
    SILENT_CLIENTS = 2000

    def test_bomb_fifo_and_silent_clients_leave_the_server_answering(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = self.SILENT_CLIENTS + 200
        if hard != resource.RLIM_INFINITY and hard < wanted:
            self.skipTest(f"needs {wanted} descriptors, the limit is {hard}")
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted), hard))
        with tempfile.TemporaryDirectory(prefix="scanimgpro-hostile-") as root:
            runtime = os.path.join(root, "run")
            os.makedirs(runtime, mode=0o700)
            photo = os.path.join(root, "photo.jpg")
            make_page_photo(photo)
            # A copy of the photo whose frame header declares 65500 x 65500 pixels.
            with open(photo, "rb") as original:
                bomb_bytes = bytearray(original.read())
            frame = bomb_bytes.find(b"\xff\xc0")
            self.assertGreater(frame, 0)
            struct.pack_into(">HH", bomb_bytes, frame + 5, 65500, 65500)
            bomb = os.path.join(root, "bomb.jpg")
            with open(bomb, "wb") as out:
                out.write(bomb_bytes)
            fifo = os.path.join(root, "fifo.jpg")
            os.mkfifo(fifo)

            server = Server(runtime, root)
            try:
                server.wait_listening()
                # Room for the operations' own work above what the idle server holds.
                watch = MemoryWatch(server.process.pid, resident_mb(server.process.pid) + 1536)
                for source in (bomb, fifo):
                    with self.subTest(source=os.path.basename(source)):
                        reply = server.transact(request(op=2, source=source, base=os.path.join(root, "b.jpg"),
                                                        dest=os.path.join(root, "d.jpg"), rect=(0, 0, 100, 100)))
                        tag, status, result, _, _ = parse_reply(reply)
                        self.assertEqual((tag, status), (b"[RE]", 0))
                        self.assertEqual(result, 3, "the library's read error")

                silent = []
                try:
                    for _ in range(self.SILENT_CLIENTS):
                        client = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
                        silent.append(client)
                        client.settimeout(20)
                        client.connect(server.socket_path)
                    started = time.monotonic()
                    reply = server.transact(request(op=1, source=photo, base=os.path.join(root, "cut_b.jpg"),
                                                    dest=os.path.join(root, "cut.jpg"), param=param_block(quality=0)))
                    self.assertLess(time.monotonic() - started, 30)
                    self.assertEqual(parse_reply(reply)[:3], (b"[RE]", 0, 0))
                finally:
                    for client in silent:
                        client.close()
                watch.stop()
                self.assertIsNone(server.process.poll(), f"server ended; peak {watch.peak_mb} MiB")
                self.assertEqual(parse_reply(server.transact(request(tag=b"[EX]")))[:4], (b"[RE]", 0, 0, "OK"))
                self.assertEqual(server.process.wait(timeout=20), 0)
                self.assertIn("dropped a silent client", read_logs(root))
            finally:
                server.stop()


class AbandonedRequestsTest(unittest.TestCase):
    """Clients that send a page request and leave without the reply make the page themselves:
    the server holds neither a slot nor the pictures of a camera page for them."""
    CLIENTS = 100

    def test_a_hundred_abandoned_camera_pages_hold_no_memory(self):
        with tempfile.TemporaryDirectory(prefix="scanimgpro-abandoned-") as root:
            runtime = os.path.join(root, "run")
            os.makedirs(runtime, mode=0o700)
            photo = os.path.join(root, "photo.jpg")
            subprocess.run(["convert", "-size", "4608x3456", "plasma:fractal", "-quality", "90", photo], check=True)
            server = Server(runtime, root)
            try:
                server.wait_listening()
                # One camera page's work is a few hundred MiB; a hundred of them many GiB.
                watch = MemoryWatch(server.process.pid, resident_mb(server.process.pid) + 1024)
                for index in range(self.CLIENTS):
                    with socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) as client:
                        client.connect(server.socket_path)
                        client.send(request(op=2, source=photo, base=os.path.join(root, f"b{index}.jpg"),
                                            dest=os.path.join(root, f"d{index}.jpg"), rect=(0, 0, 4000, 3000)))
                # The exit is answered once no request runs or waits any more.
                self.assertEqual(parse_reply(server.transact(request(tag=b"[EX]")))[:4], (b"[RE]", 0, 0, "OK"))
                watch.stop()
                self.assertEqual(server.process.wait(timeout=60), 0, f"peak {watch.peak_mb} MiB")
                made = len(glob.glob(os.path.join(root, "d*.jpg")))
                self.assertLessEqual(made, 10, f"{made} pages made for clients that had gone")
                self.assertIn("Client gone before its request ran", read_logs(root))
            finally:
                server.stop()


class StartFailureTest(unittest.TestCase):
    """A runtime folder the server must not use ends it at once with a logged reason and
    a non-zero exit, instead of silently."""

    def start_in(self, prepare):
        with tempfile.TemporaryDirectory(prefix="scanimgpro-start-") as root:
            runtime = os.path.join(root, "run")
            os.makedirs(runtime, mode=0o700)
            prepare(root, os.path.join(runtime, "tavo-orvex"))
            server = Server(runtime, root)
            code = server.process.wait(timeout=20)
            server.process.stderr.close()
            return code, read_logs(root)

    def test_a_linked_runtime_folder_is_refused(self):
        def link(root, folder):
            elsewhere = os.path.join(root, "elsewhere")
            os.makedirs(elsewhere, mode=0o700)
            os.symlink(elsewhere, folder)
        code, log = self.start_in(link)
        self.assertNotEqual(code, 0)
        self.assertIn("is not a directory", log)

    def test_a_runtime_folder_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to give the folder to another user")

        def give_away(_, folder):
            os.makedirs(folder, mode=0o700)
            os.chown(folder, 65534, 65534)
        code, log = self.start_in(give_away)
        self.assertNotEqual(code, 0)
        self.assertIn("belongs to another user", log)


class ExitRequestTest(unittest.TestCase):
    def test_exit_replies_ok_then_ends_and_frees_the_instance(self):
        with tempfile.TemporaryDirectory(prefix="scanimgpro-exit-") as root:
            runtime = os.path.join(root, "run")
            os.makedirs(runtime, mode=0o700)
            server = Server(runtime, root)
            server.wait_listening()
            reply = server.transact(request(tag=b"[EX]"))
            self.assertEqual(len(reply), 276)
            self.assertEqual(parse_reply(reply)[:4], (b"[RE]", 0, 0, "OK"))
            self.assertEqual(server.process.wait(timeout=20), 0)
            with self.assertRaises(OSError):
                server.transact(request(op=0))
            server.process.stderr.close()

            again = Server(runtime, root)
            again.wait_listening()
            again.stop()
            self.assertEqual(again.process.returncode, 0)


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
