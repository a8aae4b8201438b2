"""A private X display with a real window manager, and what the X tools say about its windows.

Every question goes to xprop, xwininfo or xdotool, tools that know nothing of the program."""

import os
import re
import subprocess
import time

from .wait import TIME_SCALE, ScenarioFailure, wait_for

SCREEN = "1920x1080x24"


# A bound on one run of an X tool, which only a hung tool reaches: on a machine loaded a hundred
# deep, starting ffmpeg for a screenshot alone has taken over 30 s.
TOOL_TIMEOUT = 120
SCREENSHOT_TRIES = 3


def _run(args, env, check=True, timeout=TOOL_TIMEOUT):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout * TIME_SCALE)
    if check and result.returncode != 0:
        raise OSError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


class Display:
    """Xvfb with openbox on a display number of its own; stop() ends both."""

    def __init__(self, work_folder, log):
        self._log = log
        self._processes = []
        read_end, write_end = os.pipe()
        # The server writes its display number to the pipe once it takes connections.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work_folder, "xvfb.log"), "w"), start_new_session=True)
        self._processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise ScenarioFailure("Xvfb did not start (see xvfb.log)")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("XAUTHORITY", None)
        wm_home = os.path.join(work_folder, "wm-home")
        os.makedirs(wm_home, exist_ok=True)
        openbox = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(self.env, HOME=wm_home, XDG_CONFIG_HOME=wm_home),
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work_folder, "openbox.log"), "w"),
            start_new_session=True)
        self._processes.append(openbox)
        wait_for(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"), "openbox to manage the display", 30)
        # Keys do not repeat: on a loaded machine a key held down between xdotool's press and
        # release long enough would type twice ("letter..docx").
        self.run("xset", "r", "off")
        log(f"display {self.name} with openbox")

    def stop(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes = []

    def run(self, *args, check=True):
        return _run(list(args), self.env, check=check)

    # Properties and geometry.

    def root_property(self, name):
        out = self.run("xprop", "-root", name, check=False)
        return None if not out.strip() or "not found" in out or "no such atom" in out else out

    def property(self, window, name):
        """The property's value as xprop prints it after '=' or ':', or None."""
        out = self.run("xprop", "-id", str(window), name, check=False)
        if "not found" in out or "no such atom" in out or not out.strip():
            return None
        match = re.match(r"^[^=:]*[=:]\s*(.*)$", out.strip(), re.S)
        return match.group(1) if match else None

    def window_ids(self, name):
        """Window ids in a root property that lists windows (bottom to top for the stacking list)."""
        out = self.run("xprop", "-root", name, check=False)
        return [int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[-1])] if "#" in out else []

    def stacking(self):
        return self.window_ids("_NET_CLIENT_LIST_STACKING")

    def active_window(self):
        ids = self.window_ids("_NET_ACTIVE_WINDOW")
        return ids[0] if ids else 0

    def transient_for(self, window):
        value = self.property(window, "WM_TRANSIENT_FOR")
        match = re.search(r"0x[0-9a-fA-F]+", value or "")
        return int(match.group(0), 16) if match else 0

    def net_wm_state(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.property(window, "_NET_WM_STATE") or ""))

    def title(self, window):
        value = self.property(window, "_NET_WM_NAME") or self.property(window, "WM_NAME") or ""
        return value.strip().strip('"')

    def pid(self, window):
        value = self.property(window, "_NET_WM_PID")
        return int(value) if value and value.strip().isdigit() else 0

    def geometry(self, window):
        """(x, y, width, height, map state) of the window's inside, on the screen."""
        out = self.run("xwininfo", "-id", str(window))
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", out, re.M))
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
                int(fields["Height"]), fields["Map State"].strip())

    def screen_size(self):
        width, height = SCREEN.split("x")[:2]
        return int(width), int(height)

    def work_area(self):
        out = self.root_property("_NET_WORKAREA") or ""
        values = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[-1])[:4]]
        return tuple(values) if len(values) == 4 else (0, 0) + self.screen_size()

    def children(self, window):
        out = self.run("xwininfo", "-children", "-id", str(window), check=False)
        return [int(value, 16) for value in re.findall(r"^\s+(0x[0-9a-fA-F]+)", out, re.M)]

    def viewable(self, window):
        """True while the window is mapped and shown; False once it is unmapped or gone."""
        return "IsViewable" in self.run("xwininfo", "-id", str(window), check=False)

    def frame_of(self, window):
        """The child of the root window that holds window: the window manager's frame around it,
        or 0 when the window is gone (windows come and go between two reads of the stacking list)."""
        root = None
        while True:
            out = self.run("xwininfo", "-tree", "-id", str(window), check=False)
            root_match = re.search(r"Root window id: (0x[0-9a-fA-F]+)", out)
            parent_match = re.search(r"Parent window id: (0x[0-9a-fA-F]+)", out)
            if not root_match or not parent_match:
                return 0
            root = root or int(root_match.group(1), 16)
            parent = int(parent_match.group(1), 16)
            if parent == root:
                return window
            window = parent

    def descends_from(self, window, ancestor):
        """True when window is ancestor or lies inside it."""
        if window == ancestor:
            return True
        pending = [ancestor]
        while pending:
            for child in self.children(pending.pop()):
                if child == window:
                    return True
                pending.append(child)
        return False

    # Input, as a person gives it.

    def pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell")
        return int(re.search(r"^X=(\d+)", out, re.M).group(1)), int(re.search(r"^Y=(\d+)", out, re.M).group(1))

    def move_pointer(self, x, y):
        # xdotool's --sync waits for a move that never comes when the pointer is there already.
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        self.move_pointer(x, y)
        args = ["xdotool", "click"]
        if repeat > 1:
            args += ["--repeat", str(repeat), "--delay", "80"]
        self.run(*args, str(button))

    def drag(self, start, end, steps=12):
        self.move_pointer(*start)
        self.run("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            self.move_pointer(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.02)
        self.run("xdotool", "mouseup", "1")

    def key(self, *keys):
        self.run("xdotool", "key", "--clearmodifiers", "--delay", "60", *keys)

    def type_text(self, text):
        self.run("xdotool", "type", "--clearmodifiers", "--delay", "30", text)

    def paste_text(self, text):
        """The text put on the clipboard and pasted with Ctrl+V: it arrives as one edit."""
        # xclip stays to serve the clipboard until another owner takes it or the display ends.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text, text=True, env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT * TIME_SCALE,
                       check=True)
        # xclip returns before its background copy has taken the clipboard: on a loaded machine
        # Ctrl+V sent at once pasted what the clipboard held before, and a file chooser never
        # went to the folder pasted into it.
        wait_for(lambda: self.run("xclip", "-selection", "clipboard", "-o", check=False) == text,
                 f"the clipboard to hold {text!r}", 30)
        self.key("ctrl+v")

    def window_under_pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell")
        match = re.search(r"^WINDOW=(\d+)", out, re.M)
        return int(match.group(1)) if match else 0

    def focused_window(self):
        out = self.run("xdotool", "getwindowfocus", "-f", check=False).strip()
        return int(out) if out.isdigit() else 0

    def screenshot(self, path, window=None, pointer=True):
        """The screen (or the part a window covers) as a PNG, with the pointer drawn in or not.
        ffmpeg reads the root window in one request; ImageMagick's import walks the window tree
        and can hang on a window going away."""
        width, height = self.screen_size()
        args = ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "1" if pointer else "0",
                "-video_size", f"{width}x{height}", "-i", self.name, "-frames:v", "1"]
        if window:
            x, y, w, h, _ = self.geometry(window)
            args += ["-vf", f"crop={w}:{h}:{x}:{y}"]
        # On a machine loaded a hundred deep ffmpeg has exited 255 without a word once, the picture
        # written; the next try takes it.
        for attempt in range(SCREENSHOT_TRIES):
            try:
                self.run(*args, path)
                return
            except OSError:
                if attempt + 1 == SCREENSHOT_TRIES:
                    raise
                time.sleep(1)
