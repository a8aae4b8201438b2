"""The real TavoOrvex of the build, started as a newcomer starts it: a fresh home, its own XDG
folders, the demo camera, the X display of the scenario."""

import glob
import os
import re
import signal
import subprocess
import time
import uuid

# What the sanitizers print when they find a fault; the program must print none of it.
SANITIZER_REPORTS = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer")


class Program:
    def __init__(self, program_dir, source_dir, work_folder, display, log, camera=None, extra_env=None):
        self.program = os.path.join(program_dir, "TavoOrvex")
        self.work = work_folder
        self.home = os.path.join(work_folder, "home")
        self.control_map = os.path.join(work_folder, "controls")
        self.stderr_path = os.path.join(work_folder, "program-stderr.log")
        self._log = log
        self._marker = uuid.uuid4().hex
        self._seen = set()
        for folder in (self.home, self.control_map):
            os.makedirs(folder, exist_ok=True)
        # Unix sockets have short paths: the runtime folder goes under /tmp.
        self.runtime = os.path.join("/tmp", f"orvex-acc-{self._marker[:12]}")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        env = dict(display.env)
        for name in list(env):
            if name.startswith(("XDG_", "ORVEX_", "QT_", "DBUS_SESSION")):
                del env[name]
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            "ORVEX_CONTROL_MAP": self.control_map,
            "ORVEX_ACCEPTANCE_RUN": self._marker,
            "LANG": "C.UTF-8",
        })
        # As scripts/run: the demo camera the build draws into the program folder stands in for a
        # camera when none is named.
        env["ORVEX_VIRTUAL_CAMERA"] = camera or os.path.join(program_dir, "demo_camera")
        sanitizer = os.path.join(source_dir, "scripts", "sanitizer")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:strict_string_checks=1:"
                       f"detect_stack_use_after_return=0:suppressions={sanitizer}/asan.supp")
        env.setdefault("LSAN_OPTIONS", f"suppressions={sanitizer}/lsan.supp:print_suppressions=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        env.setdefault("OMP_THREAD_LIMIT", "1")
        env.update(extra_env or {})
        self.env = env
        self.process = None

    def start(self):
        self._log(f"starting {self.program} with HOME={self.home}")
        self.process = subprocess.Popen([self.program], cwd=self.home, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=open(os.path.join(self.work, "program-stdout.log"), "w"),
                                        stderr=open(self.stderr_path, "w"), start_new_session=True)

    @property
    def pid(self):
        return self.process.pid if self.process else 0

    def running(self):
        return self.process is not None and self.process.poll() is None

    def exit_code(self):
        return self.process.poll() if self.process else None

    def state(self):
        """Whether the program still runs, or how it ended: a scenario failing on windows gone
        tells a crash or a kill from the program closing them."""
        code = self.exit_code()
        if code is None:
            return "the program still runs"
        if code < 0:
            return f"the program was ended by {signal.Signals(-code).name}"
        return f"the program had exited with code {code}"

    def processes(self):
        """Pids of the program and everything it started (its image server included), found by the
        mark in their environment; remembered, so that one that outlived its parent is still ended."""
        found = set()
        for entry in glob.glob("/proc/[0-9]*/environ"):
            try:
                with open(entry, "rb") as file:
                    if f"ORVEX_ACCEPTANCE_RUN={self._marker}".encode() in file.read().split(b"\0"):
                        found.add(int(entry.split("/")[2]))
            except OSError:
                continue
        self._seen |= found
        return found

    def stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as file:
                return file.read()
        except OSError:
            return ""

    def sanitizer_report(self):
        text = self.stderr()
        match = SANITIZER_REPORTS.search(text)
        return text[max(0, match.start() - 200):match.start() + 4000] if match else ""

    def info_folder(self):
        return os.path.join(self.home, ".local", "share", "OrvexInfo")

    def log_text(self):
        texts = []
        for path in sorted(glob.glob(os.path.join(self.info_folder(), "QJ_log", "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as file:
                texts.append(file.read())
        return "\n".join(texts)

    def stop(self):
        """Ends whatever of the program still runs: asked first, then killed."""
        pids = self.processes() | self._seen
        if self.process and self.process.poll() is None:
            pids.add(self.process.pid)
        for sig, grace in ((signal.SIGTERM, 10.0), (signal.SIGKILL, 5.0)):
            living = [pid for pid in pids if alive(pid)]
            if not living:
                break
            for pid in living:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline and any(alive(pid) for pid in living):
                if self.process:
                    self.process.poll()
                time.sleep(0.1)
        if self.process:
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        subprocess.run(["rm", "-rf", self.runtime], check=False)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            # A zombie has ended; only its parent's wait is missing.
            return file.read().split(") ", 1)[1][0] != "Z"
    except (OSError, IndexError):
        return False
