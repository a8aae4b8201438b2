"""One scenario's run: its display, the program, its windows and controls, and the evidence kept."""

import glob
import os
import re
import shutil
import subprocess
import threading
import time

from .checks import region_ink, screen_words
from .controls import read_maps
from .program import Program, alive
from .wait import DEFAULT_TIMEOUT, ScenarioFailure, check, wait_for
from .x11 import Display

# Start-up of the sanitizer build on a loaded machine: splash, device files, image server.
START_TIMEOUT = 180.0


class Window:
    """A shown window. Windows of the window library carry their control map; others (Qt's file
    chooser) only what the X tools say."""

    def __init__(self, session, window_id, cls, title):
        self.session = session
        self.id = window_id
        self.cls = cls
        self.title = title

    def __repr__(self):
        return f"<window 0x{self.id:x} {self.cls or '-'} {self.title!r}>"

    def map(self):
        """The window's latest control map, or None once it has gone."""
        for window_map in read_maps(self.session.program.control_map):
            if window_map.window == self.id:
                return window_map
        return None

    def geometry(self):
        return self.session.display.geometry(self.id)

    def _current_controls(self):
        window_map = self.map()
        if window_map is None:
            raise LookupError(f"{self} has no control map")
        x, y, width, height = self.geometry()[:4]
        # A window resized since it last wrote has its controls elsewhere: asked again until it
        # has laid them out anew.
        if (width, height) != tuple(window_map.rect[2:]):
            raise LookupError(f"{self} is {width}x{height}, its controls were written at {window_map.rect[2:]}")
        # The map says where the window was when it last wrote; the X server says where it is.
        offset = (x - window_map.rect[0], y - window_map.rect[1])
        return window_map.shifted(offset)

    def controls(self, **criteria):
        return self._current_controls().find(**criteria)

    def control(self, name, item=None, list_name=None):
        found = self.controls(name=name, item=item, list_name=list_name)
        if len(found) != 1:
            raise LookupError(f"{len(found)} controls named {name!r} in {self}")
        return found[0]

    def items(self, list_name):
        return self._current_controls().items(list_name)

    def wait_control(self, name, condition=lambda c: c.clickable, what="clickable", timeout=DEFAULT_TIMEOUT,
                     item=None, list_name=None):
        """Waits until the named control exists and condition(control) holds; returns the control."""
        def ready():
            control = self.control(name, item, list_name)
            return control if condition(control) else None
        try:
            return wait_for(ready, f"{name!r} in {self} to be {what}", timeout)
        except ScenarioFailure as failure:
            try:
                failure.args = (f"{failure.args[0]}; it is {self.control(name, item, list_name)}",)
            except LookupError:
                pass
            raise

    def click(self, name, item=None, list_name=None, timeout=DEFAULT_TIMEOUT, button=1, double=False):
        """Clicks the middle of the control as a person does, once it can be clicked."""
        control = self.wait_control(name, item=item, list_name=list_name, timeout=timeout)
        self.session.log(f"click {control} in {self}")
        self.session.display.click(*control.center, button=button, repeat=2 if double else 1)
        return control

    def click_item(self, list_name, index, double=False, timeout=DEFAULT_TIMEOUT):
        """Clicks the list's item at index once the user can see it."""
        def visible_item():
            for item in self.items(list_name):
                if item.item == index and item.clickable:
                    return item
            return None
        item = wait_for(visible_item, f"item {index} of {list_name!r} in {self} to be visible", timeout)
        self.session.log(f"click {item}")
        self.session.display.click(*item.center, repeat=2 if double else 1)
        return item

    def choose(self, combo, text, timeout=DEFAULT_TIMEOUT):
        """Drops the combo down and clicks the row with that text once the list shows, as a person
        picks from the list: the rows are the combo's shown items, 30 pixels each below it."""
        box = self.wait_control(combo, timeout=timeout)
        shown = [item for item in self.items(combo) if item.visible]
        rows = [item.text for item in shown]
        check(text in rows, f"{combo!r} offers {rows}, not {text!r}")
        row = rows.index(text)
        # The drop-down shows eight rows and opens scrolled to the chosen one: the list is scrolled to its
        # start for one of the first eight, else to its end, where the last row shows at the bottom.
        shown_at = row if row < 8 else 7 - (len(rows) - 1 - row)
        x, y, width, height = box.rect
        target = (x + width // 2, y + height + 2 + 1 + 30 * shown_at + 15)
        display = self.session.display
        # A click there before the list shows would fall through to the control beneath it.
        display.move_pointer(*target)
        beneath = display.window_under_pointer()
        self.click(combo, timeout=timeout)
        display.move_pointer(*target)
        wait_for(lambda: display.window_under_pointer() != beneath, f"{combo!r} to drop down", timeout)
        if len(rows) > 8:
            display.click(*target, button=4 if row < 8 else 5, repeat=len(rows))
        display.click(*target)
        return self.wait_control(combo, lambda c: c.text == text, f"showing {text!r}", timeout)

    def text(self, name):
        return self.control(name).text

    def shown_text(self, name, timeout=DEFAULT_TIMEOUT):
        """The control's text once it has one: a message box's text is set after its first paint."""
        return self.wait_control(name, lambda c: bool(c.text), "showing a text", timeout).text

    def wait_gone(self, timeout=DEFAULT_TIMEOUT):
        display = self.session.display
        wait_for(lambda: self.id not in display.stacking() or not display.viewable(self.id), f"{self} to close",
                 timeout)


class Session:
    def __init__(self, scenario, program_dir, source_dir, shots_dir, work_dir):
        self.scenario = scenario
        self.program_dir = program_dir
        self.source_dir = source_dir
        self.shots = shots_dir
        self.work = work_dir
        self._started = time.monotonic()
        self._shot_number = 0
        self._history = []
        self._known_windows = set()
        self._history_lock = threading.Lock()
        self._watch_stop = threading.Event()
        self._watcher = None
        self.display = None
        self.program = None
        for folder in (shots_dir, work_dir):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)

    # Lifetime.

    def __enter__(self):
        self.display = Display(self.work, self.log)
        return self

    def __exit__(self, kind, error, trace):
        self._watch_stop.set()
        if self._watcher:
            self._watcher.join(5)
        try:
            if error is not None and self.program is not None:
                self.log(self.program.state())
            if error is not None and self.display is not None:
                try:
                    self.shot("failure")
                except (OSError, subprocess.SubprocessError, ScenarioFailure):
                    pass
        finally:
            # Whatever went wrong before, nothing the scenario started outlives it.
            try:
                if self.program is not None:
                    self.program.stop()
            finally:
                if self.display is not None:
                    self.display.stop()
        return False

    def log(self, text):
        print(f"[{time.monotonic() - self._started:7.2f}s] {text}", flush=True)

    # The program.

    def demo_camera(self, *pictures):
        """A copy of the build's demo camera that shows only the named pictures ("07-letter.jpg"),
        each for a minute, or (picture, ms) for its own time, in this order: what a capture takes no
        longer depends on the time. s.next_picture(folder) moves it on to the next one."""
        demo = os.path.join(self.program_dir, "demo_camera")
        folder = os.path.join(self.work, "camera")
        os.makedirs(folder)
        for entry in os.listdir(demo):
            if entry != "camera.txt":
                os.symlink(os.path.join(demo, entry), os.path.join(folder, entry))
        with open(os.path.join(demo, "camera.txt"), encoding="utf-8") as file:
            lines = [line for line in file if not line.startswith("show ")]
        for picture in pictures:
            name, ms = picture if isinstance(picture, tuple) else (picture, 60000)
            lines.append(f"show {name} {ms}\n")
        with open(os.path.join(folder, "camera.txt"), "w", encoding="utf-8") as file:
            file.writelines(lines)
        return folder

    def next_picture(self, camera):
        """The virtual camera in that folder ends the picture it shows and goes on with the next."""
        self.log("the camera moves on to its next picture")
        with open(os.path.join(camera, "next"), "w", encoding="utf-8"):
            pass

    def launch(self, camera=None, env=None):
        """Starts the program (camera: a virtual camera folder instead of the demo camera; env: more
        variables) and returns at once."""
        self.program = Program(self.program_dir, self.source_dir, self.work, self.display, self.log, camera, env)
        self.program.start()
        self._watcher = threading.Thread(target=self._watch, daemon=True)
        self._watcher.start()

    def start(self, camera=None, env=None, timeout=START_TIMEOUT):
        """Starts the program and returns its main window once it fills the work area with its
        controls laid out there."""
        self.launch(camera, env)
        main = self.wait_window("MainWindow", timeout=timeout)
        self.wait_main_window_placed(main)
        return main

    def wait_main_window_placed(self, main, timeout=DEFAULT_TIMEOUT):
        """The main window opens maximised (or full screen): once the window manager has made it
        so, and it has laid its controls out at that size, they stay where they are."""
        area = self.display.work_area()
        screen = (0, 0) + self.display.screen_size()

        def placed():
            geometry = main.geometry()[:4]
            window_map = main.map()
            return geometry in (area, screen) and window_map and tuple(window_map.rect[2:]) == geometry[2:]
        wait_for(placed, f"{main} to fill the work area {area} with its controls laid out", timeout)

    def _watch(self):
        """Notes every window of the program in the order they appear, and the program's processes."""
        last_processes = 0.0
        while not self._watch_stop.wait(0.05):
            self._note_windows()
            if time.monotonic() - last_processes > 1.0:
                self.program.processes()
                last_processes = time.monotonic()

    def _note_windows(self):
        with self._history_lock:
            for window_map in read_maps(self.program.control_map):
                key = (window_map.window, window_map.cls)
                if window_map.visible and key not in self._known_windows:
                    self._known_windows.add(key)
                    self._history.append((time.monotonic() - self._started, window_map.cls, window_map.title))

    def history(self):
        """Classes of the program's windows in the order they were first shown, up to now: the
        watcher may not yet have seen a window a step just found."""
        self._note_windows()
        return [cls for _, cls, _ in self._history]

    def check_still_running(self):
        code = self.program.exit_code()
        if code is not None:
            raise ScenarioFailure(f"the program ended with code {code}:\n{self.program.stderr()[-3000:]}")

    # Windows.

    def windows(self):
        """The program's windows the user can see, from the top of the stack down."""
        stacking = self.display.stacking()
        shown = []
        by_id = {m.window: m for m in read_maps(self.program.control_map)}
        for window_id in reversed(stacking):
            if self.display.pid(window_id) not in self.program.processes() | {self.program.pid}:
                continue
            if not self.display.viewable(window_id):
                continue
            window_map = by_id.get(window_id)
            shown.append(Window(self, window_id, window_map.cls if window_map else "",
                                self.display.title(window_id)))
        return shown

    def wait_window(self, cls=None, title=None, timeout=DEFAULT_TIMEOUT, exclude=()):
        """The first shown window of the program with that class and/or title (a pattern when
        compiled); the window is mapped, has painted, and for the window library's windows its
        controls are written."""
        def find():
            self.check_still_running()
            for window in self.windows():
                if window.id in exclude:
                    continue
                if cls is not None and window.cls != cls:
                    continue
                if title is not None and not (title.search(window.title) if isinstance(title, re.Pattern)
                                              else window.title == title):
                    continue
                if window.cls:
                    window_map = window.map()
                    if window_map is None or not window_map.visible or not window_map.controls:
                        continue
                    if tuple(window_map.rect[2:]) != window.geometry()[2:4]:
                        continue
                return window
            return None
        window = wait_for(find, f"a window {cls or ''} {title or ''} of the program".replace("  ", " "), timeout)
        self.log(f"shown: {window}")
        return window

    def check_dialog(self, dialog, owner, timeout=DEFAULT_TIMEOUT):
        """What every window a scenario opens must be: owned by the window that opened it, above it,
        on the screen, and taking keys and clicks."""
        self._check_owned_and_shown(dialog, owner, timeout)
        display = self.display
        # Keys go where the focus is: the dialog must be the active window and hold the focus.
        wait_for(lambda: display.active_window() == dialog.id and display.descends_from(display.focused_window(),
                                                                                         dialog.id),
                 f"{dialog} to take the keyboard (active 0x{display.active_window():x})", timeout)
        self._check_takes_clicks(dialog)
        self.log(f"{dialog} is owned by {owner}, above it and takes input")

    def check_popup(self, popup, owner, timeout=DEFAULT_TIMEOUT):
        """What a popup panel must be: owned by the window that opened it, above it, on the screen
        and taking clicks; it leaves the keyboard with that window."""
        self._check_owned_and_shown(popup, owner, timeout)
        self._check_takes_clicks(popup)
        self.log(f"{popup} is owned by {owner}, above it and takes clicks")

    def _check_owned_and_shown(self, window, owner, timeout):
        display = self.display
        check(display.transient_for(window.id) == owner.id,
              f"{window} is not owned by {owner}: WM_TRANSIENT_FOR is 0x{display.transient_for(window.id):x}")
        wait_for(lambda: _above(display.stacking(), window.id, owner.id), f"{window} to be stacked above {owner}",
                 timeout)
        x, y, width, height, state = display.geometry(window.id)
        check(state == "IsViewable", f"{window} is {state}")
        area = display.work_area()
        check(x >= area[0] and y >= area[1] and x + width <= area[0] + area[2] and y + height <= area[1] + area[3],
              f"{window} at {(x, y, width, height)} is not wholly inside the work area {area}")
        check("_NET_WM_STATE_HIDDEN" not in display.net_wm_state(window.id), f"{window} is minimised")

    def _check_takes_clicks(self, window):
        # A click at its middle lands on it (or on a window it owns, such as a camera's picture
        # laid over it), not on a window lying over it.
        display = self.display
        x, y, width, height, _ = display.geometry(window.id)
        display.move_pointer(x + width // 2, y + height // 2)
        under = display.window_under_pointer()
        check(self._lands_on(under, window.id), f"a click on the middle of {window} lands on 0x{under:x}, not on it")

    def _lands_on(self, under, window_id):
        display = self.display
        for candidate in display.stacking():
            if under != display.frame_of(candidate) and not display.descends_from(under, candidate):
                continue
            owner = candidate
            while owner and owner != window_id:
                owner = display.transient_for(owner)
            return owner == window_id
        return False

    # Names go into Qt's file chooser pasted, not typed: its completer, running while a name is half
    # typed, can put a file it found in place of the text ('"a' became 'a.jpg').

    def choose_files(self, owner, folder, names, title="Open"):
        """Picks files in Qt's file chooser with the keyboard: the folder, then the names, each
        followed by Return; the chooser must close."""
        chooser = self.wait_window(title=title)
        self.check_dialog(chooser, owner)
        self.paste(folder.rstrip("/") + "/")
        self.key("Return")
        self.paste(" ".join(f'"{name}"' for name in names) if len(names) > 1 else names[0])
        self.shot("file-chooser")
        self.key("Return")
        chooser.wait_gone()

    def save_file(self, owner, path, title="Save As"):
        """Names the file to write in Qt's file chooser: the whole path, then Return; the chooser
        must close."""
        chooser = self.wait_window(title=title)
        self.check_dialog(chooser, owner)
        self.paste(path)
        self.shot("save-chooser")
        self.key("Return")
        chooser.wait_gone()

    # Input.

    def key(self, *keys):
        self.log(f"keys {' '.join(keys)}")
        self.display.key(*keys)

    def type(self, text):
        self.log(f"type {text!r}")
        self.display.type_text(text)

    def paste(self, text):
        self.log(f"paste {text!r}")
        self.display.paste_text(text)

    def click_at(self, x, y):
        self.display.click(x, y)

    # Evidence.

    def shot(self, step, window=None):
        """Saves what the screen shows (or one window) as the scenario's next picture."""
        self._shot_number += 1
        path = os.path.join(self.shots, f"{self._shot_number:02d}-{step}.png")
        self.display.screenshot(path, window.id if window else None)
        self.log(f"screenshot {os.path.basename(path)}")
        return path

    def grab(self):
        """A picture of the screen to measure, without the pointer; not kept."""
        path = os.path.join(self.work, "grab.png")
        self.display.screenshot(path, pointer=False)
        return path

    def wait_picture(self, rect, what, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen shows a page with print inside rect: some dark marks, neither a
        blank, evenly grey nor black area. rect may be a function giving it anew each time (the
        place of a control that grows as its picture comes)."""
        seen = []

        def shows_print():
            where = rect() if callable(rect) else rect
            seen[:] = [region_ink(self.grab(), where), where]
            return 0.002 < seen[0] < 0.98
        try:
            return wait_for(shows_print, f"{what} to show a picture", timeout)
        except ScenarioFailure as failure:
            failure.args = (f"{failure.args[0]}; dark share and place {seen}",)
            raise

    def wait_words(self, rect, expected, what, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen shows most of the expected words inside rect, as tesseract reads them."""
        expected = {word.lower() for word in expected}
        seen = set()

        def readable():
            seen.clear()
            seen.update(screen_words(self.grab(), rect))
            return len(expected & seen) * 4 >= len(expected) * 3
        try:
            return wait_for(readable, f"{what} to show the words {sorted(expected)}", timeout, interval=0.5)
        except ScenarioFailure as failure:
            failure.args = (f"{failure.args[0]}; it shows {sorted(seen)[:40]}",)
            raise

    def wait_file(self, pattern, timeout=DEFAULT_TIMEOUT, count=1):
        """Paths matching the glob pattern once at least count exist and have stopped growing."""
        sizes = {}

        def settled():
            paths = sorted(glob.glob(pattern))
            if len(paths) < count:
                return None
            now = {path: os.path.getsize(path) for path in paths}
            stable = now == sizes and all(size > 0 for size in now.values())
            sizes.clear()
            sizes.update(now)
            return paths if stable else None
        return wait_for(settled, f"{count} file(s) {pattern}", timeout, interval=0.3)

    # The way out.

    def quit(self, main, timeout=DEFAULT_TIMEOUT):
        """Closes the main window as a user does and sees the program end cleanly."""
        main.click("closebtn")
        box = self.wait_window("MsgDialog")
        self.check_dialog(box, main)
        self.shot("quit-question", None)
        # Another box left open (a tool's closing notice) takes the click on Close instead.
        question = box.shown_text("MsgContent")
        check(question == QUIT_QUESTION, f"Close shows {question!r}, not the quit question")
        box.click("OkButton")
        wait_for(lambda: self.program.exit_code() is not None, "the program to end after OK", timeout)
        check(self.program.exit_code() == 0, f"the program ended with code {self.program.exit_code()}")
        wait_for(lambda: not any(alive(pid) for pid in self.program.processes()),
                 "the program's other processes (the image server) to end", 30)
        self.log("the program ended with code 0")

    def check_no_sanitizer_report(self):
        report = self.program.sanitizer_report() if self.program else ""
        check(not report, f"the sanitizers reported a fault in the program:\n{report}")


QUIT_QUESTION = "The pages in the list will be cleared. Exit?"


def _above(stacking, upper, lower):
    return upper in stacking and lower in stacking and stacking.index(upper) > stacking.index(lower)
