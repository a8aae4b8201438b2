"""The census of a window's controls: each named control a user can click is clicked, and each
row of its combos chosen, and something the user can see must follow — a window opens, a
control's state, text or place changes, or the window's picture changes. A control meant to do
nothing is named with its reason and not clicked; a known fault of another task is clicked and
must still do nothing, so that the note goes when the fault does."""

import os
import subprocess
import time

from .controls import read_maps
from .wait import TIME_SCALE, ScenarioFailure, check, wait_for

# What a user clicks; labels and layouts carry names for the program's code, not for the user.
CLICKED = {"ButtonUI", "OptionUI", "CheckBoxUI", "ComboUI", "SliderUI", "EditUI", "ContainerButtonUI"}
# Parts of a window that move by themselves (a caret, a busy ring): masked in picture comparisons.
MOVING = {"EditUI", "RichEditUI", "GifAnimUI"}
# How long a control has to show its effect; a control that works shows it well within this even
# on a loaded machine, so only dead controls and known faults cost it.
EFFECT_TIMEOUT = 15.0
# A click that showed nothing in that time is given this much longer before it counts as dead: one
# that hands its work to another program waits for it (xdg-open trying every opener it knows took
# over 15 s at a load of 200 before the program could say that nothing opens a folder).
LATE_EFFECT_TIMEOUT = 45.0
# Pixels that must differ (beyond a small fuzz) for the window's picture to count as changed.
CHANGED_PIXELS = 40
# Window classes of popup menus, which close when the user clicks elsewhere.
POPUPS = {"UISkinFrame"}
# Titles of the program's wait windows, which go when their work is done (Escape would reach the
# window under them).
WAITS = {"ExchangeModelDialog", "pWaitDialog", "WaitDialog"}
# Buttons that take a window that opened away again, in the order they are tried.
DISMISS = ("CancelButton", "btnCancel", "cancelbtn", "closebtn", "btnClose", "CloseBtn", "OkButton", "btnOK")


class Census:
    """One window's census. no_ops: name -> why it does nothing; faults: name -> the known fault
    that leaves it dead; skip: name -> why the census does not click it (it ends the window or the
    run, and a step of its own checks it); mask: names of controls that change by themselves (a
    live camera picture, the strip's tiles while pages are processed), left out of the picture and
    the map; reopen: gives the window again when a click closed it; shows: name -> a function that
    says what the control's click gave outside the program's windows (the clipboard), or None;
    choices_left: name -> why the census does not make that choice of a popup. Each popup a click
    opens has its choices made in turn, each after opening it again; then each row of each combo
    is chosen from its drop-down (no_ops names a row that does nothing as "combo > row")."""

    def __init__(self, s, window, no_ops=None, faults=None, skip=None, mask=(), reopen=None, shows=None, shots=True,
                 choices_left=None):
        self.s = s
        self.window = window
        self.no_ops = dict(no_ops or {})
        self.faults = dict(faults or {})
        self.skip = dict(skip or {})
        self.mask = set(mask)
        self.reopen = reopen
        self.shows = dict(shows or {})
        self.shots = shots
        self.effects = {}
        self.dead = []
        self.mended = []
        # Controls clicks made clickable, the latest first: clicked next, while what revealed them holds.
        self._revealed = []
        # The control whose click revealed each of them: clicked again to bring back one that
        # another click hid before its turn (a tool's Cancel after its Save).
        self._revealer = {}
        self._last_park = (2, 2)
        # Choices of popups the census does not make: name -> why (a step of its own makes them).
        self.choices_left = dict(choices_left or {})
        # The popups clicks opened, by their choices: the names of the controls that open each.
        self._popups = {}
        # While a combo's rows are chosen, every combo is left out of the window's picture.
        self._combos_unpictured = False

    # The walk.

    def run(self, only=None):
        """Clicks every control not yet clicked (of those only(control) accepts), those a click
        reveals first; fails naming the dead ones and the known faults that now work."""
        done = set(self.no_ops) | set(self.skip)
        while True:
            name = self._next(done, only)
            if name is None and self._reveal_again(done):
                continue
            if name is None:
                break
            done.add(name)
            self._census_one(name)
        # A popup's choices once every control has been clicked: a choice may put another opener
        # of the popup in the first one's place (Fit width for Fit height).
        for choices, openers in self._popups.items():
            self._census_choices(openers, choices)
        self._census_combos(only)
        report = "; ".join(f"{name}: {effect}" for name, effect in self.effects.items())
        self.s.log(f"census of {self.window.cls}: {report}")
        check(not self.mended, f"known faults fixed now, drop their notes: {self.mended}")
        check(not self.dead, f"controls of {self.window.cls} a click on which shows nothing: {self.dead}")
        return self.effects

    def _next(self, done, only):
        # An option already chosen keeps its state when clicked: it waits until another is chosen. A
        # combo's rows are chosen after the walk: a list left dropped down takes the next click.
        candidates = [c for c in self._controls() if c.name not in done and c.cls in CLICKED and c.clickable
                      and not (c.cls == "OptionUI" and c.selected) and c.cls != "ComboUI"]
        names = [c.name for c in candidates]
        for name in self._revealed:
            if name in names:
                return name
        # What ends the window or its step (Close, Save, Cancel) comes last.
        chosen = sorted((c.name for c in candidates if only is None or only(c)), key=_ends_a_step)
        return chosen[0] if chosen else None

    def _reveal_again(self, done):
        """Clicks the revealer of a revealed control not yet clicked once, if it can; True when
        that brought the control back."""
        for name, revealer in list(self._revealer.items()):
            if name in done:
                continue
            del self._revealer[name]
            control = self._clickable(revealer)
            if control is None:
                continue
            self.s.log(f"census: {revealer} again, for {name}")
            self.s.display.click(*control.center)
            try:
                wait_for(lambda: self._clickable(name), f"{name!r} to come back after {revealer!r}",
                         EFFECT_TIMEOUT)
            except ScenarioFailure:
                continue
            self._revealed = [name] + self._revealed
            return True
        return False

    def _controls(self):
        """The window's controls once they are laid out where the window now is."""
        return wait_for(lambda: self.window.controls(), f"the controls of {self.window} laid out")

    def _clickable_names(self):
        return {c.name for c in self._controls() if c.cls in CLICKED and c.clickable}

    def _census_one(self, name):
        s = self.s
        control = self._clickable(name)
        if control is None:
            return
        self._park()
        before = self._state()
        picture = self._picture(before)
        stacking = set(s.display.stacking())
        clickable = self._clickable_names()
        s.log(f"census: click {control}")
        s.display.click(*control.center)
        self._park()
        fault = self.faults.get(name)
        found = self._effect(before, picture, stacking, EFFECT_TIMEOUT / 2 if fault else EFFECT_TIMEOUT,
                             self.shows.get(name))
        if not found and not fault:
            found = self._effect(before, picture, stacking, LATE_EFFECT_TIMEOUT, self.shows.get(name))
        if fault:
            if found:
                self.mended.append(f"{name} ({fault}) now {found}")
            else:
                s.log(f"known fault: {name} shows nothing: {fault}")
            self.effects[name] = f"known fault: {fault}"
        elif found:
            self.effects[name] = found
        else:
            self.dead.append(name)
            self.effects[name] = "NOTHING"
        if found and self.shots:
            s.shot(f"census-{name}")
        self._note_popup(name, stacking)
        self._recover(stacking)
        if self.window.id in self._state():
            # In the window's order, the buttons that end what the click began (a tool's Save and
            # Cancel) last.
            shown = [c.name for c in self._controls() if c.cls in CLICKED and c.clickable]
            revealed = sorted(dict.fromkeys(n for n in shown if n not in clickable),
                              key=lambda n: (_ends_a_step(n), shown.index(n)))
            self._revealed = revealed + [n for n in self._revealed if n not in revealed]
            for revealed_name in revealed:
                self._revealer.setdefault(revealed_name, name)

    # The rows of a combo's drop-down.

    def _census_combos(self, only):
        """Each row of each visible, enabled combo (of those only accepts) is chosen from its
        drop-down as a user picks it, and something beyond the combo's own text must show; the
        combo's first choice is put back after its rows. A row named "combo > row" in no_ops is
        not chosen."""
        left = set(self.skip) | set(self.no_ops) | set(self.faults)
        combos = [c.name for c in self._controls()
                  if c.cls == "ComboUI" and c.clickable and c.name not in left and (only is None or only(c))]
        for name in dict.fromkeys(combos):
            combo = self._clickable(name)
            if combo is None:
                continue
            original = combo.text
            rows = [item.text for item in self.window.items(name) if item.visible]
            if all(text == original for text in rows):
                # Nothing else to choose: the drop-down is the control (it opens a chooser of its own).
                stacking = set(self.s.display.stacking())
                self._census_one(name)
                self._close_lists(stacking)
                continue
            baseline = None
            for text in rows:
                if text != original and f"{name} > {text}" not in self.no_ops:
                    baseline = self._choose_row(name, text, baseline)
            combo = self._clickable(name)
            if combo is not None and combo.text != original and original in rows:
                self.s.log(f"census: {name} back to {original!r}")
                self.window.choose(name, original, timeout=EFFECT_TIMEOUT)

    def _close_lists(self, stacking):
        """Closes a combo's list left dropped down (a window without a name) with Escape, as the
        next click would land on one of its rows."""
        for window in self.s.windows():
            if window.id not in stacking and not window.cls and not window.title:
                self.s.log(f"census: a list stays dropped down; Escape")
                self.s.key("Escape")
                window.wait_gone(timeout=EFFECT_TIMEOUT)

    def _choose_row(self, name, text, baseline):
        """Chooses the row; what it shows is what differs from the window as it was with the combo's
        first choice (baseline: its maps and picture, taken now when None), so that a row shows
        what it does however the rows before it left the window. Gives the baseline."""
        s = self.s
        key = f"{name} > {text}"
        if self._clickable(name) is None:
            s.log(f"census: {name} cannot be clicked for the row {text!r}")
            return baseline
        self._park()
        # The combo's own text and rows show the choice: only what the choice does elsewhere counts.
        # The focus ring goes from combo to combo in the picture, which leaves every combo out; their
        # texts are in the map.
        self.mask.add(name)
        self._combos_unpictured = True
        try:
            if baseline is None:
                state = self._state()
                baseline = (state, self._picture(state))
            before, picture = baseline
            stacking = set(s.display.stacking())
            s.log(f"census: choose {text!r} of {name}")
            self.window.choose(name, text, timeout=EFFECT_TIMEOUT)
            self._park()
            found = self._effect(before, picture, stacking, EFFECT_TIMEOUT, own_list=name)
        finally:
            self.mask.discard(name)
            self._combos_unpictured = False
        if found:
            self.effects[key] = found
            if self.shots:
                s.shot(f"census-{name}-{text}")
        else:
            self.dead.append(key)
            self.effects[key] = "NOTHING"
        self._recover(stacking)
        return baseline

    # The choices of a popup.

    def _note_popup(self, opener, stacking):
        """Notes the choices of a popup the click on opener opened."""
        for popup in self._opened(stacking):
            if popup.cls not in POPUPS:
                continue
            try:
                shown = wait_for(lambda: tuple(c.name for c in popup.controls() if c.cls in CLICKED and c.clickable),
                                 f"the choices of {popup}", EFFECT_TIMEOUT)
            except ScenarioFailure:
                continue  # gone by itself (the aspect popup closes after two seconds)
            self._popups.setdefault(shown, []).append(opener)

    def _census_choices(self, openers, choices):
        """Each choice, with the popup opened again by one of its openers, must show something
        beyond the popup's going. A choice the window shows already (the page's fit) shows
        nothing: it is made again after the others."""
        pending = [c for c in choices if c not in self.choices_left]
        for _ in range(2):
            pending = [c for c in pending if not self._choose(openers, c)]
        for choice in pending:
            self.dead.append(f"{openers[0]} > {choice}")
            self.effects[f"{openers[0]} > {choice}"] = "NOTHING"

    def _choose(self, openers, choice):
        s = self.s
        control = next(filter(None, (self._clickable(opener) for opener in openers)), None)
        if control is None:
            s.log(f"census: none of {openers} can be clicked for the choice {choice}")
            return False
        opener = control.name
        self._park()
        clickable = self._clickable_names()
        before = self._state()
        picture = self._picture(before)
        stacking = set(s.display.stacking())
        s.display.click(*control.center)
        try:
            popup = wait_for(lambda: next((w for w in self._opened(stacking) if w.cls in POPUPS), None),
                             f"{opener!r} to open its popup again", EFFECT_TIMEOUT)
        except ScenarioFailure:
            if opener == openers[0]:
                raise
            # A control a choice revealed that opens something else, or nothing.
            s.log(f"census: {opener} does not open the popup of {choice}")
            openers.remove(opener)
            self._recover(stacking)
            return self._choose(openers, choice)
        item = wait_for(lambda: next((c for c in popup.controls(name=choice) if c.clickable), None),
                        f"{choice!r} in {popup}", EFFECT_TIMEOUT)
        s.log(f"census: choose {item} of {opener}")
        s.display.click(*item.center)
        self._park()
        try:
            popup.wait_gone(timeout=EFFECT_TIMEOUT)
        except ScenarioFailure:
            s.log(f"census: {popup} stays after {choice}")
            dismiss(s, popup, self._park_point())
        # What the choice opened is new; the popup itself is gone.
        found = self._effect(before, picture, stacking | {popup.id}, EFFECT_TIMEOUT, gone={popup.id})
        name = f"{opener} > {choice}"
        if found:
            self.effects[name] = found
            if self.shots:
                s.shot(f"census-{opener}-{choice}")
        else:
            s.log(f"census: {name} showed nothing")
        self._recover(stacking | {popup.id})
        # A choice may put another opener of the popup in this one's place (Fit width for Fit
        # height): what it revealed is tried when the openers known so far are gone.
        if self.window.id in self._state():
            openers += [n for n in self._clickable_names() if n not in clickable and n not in openers]
        return bool(found)

    def _effect(self, before, picture, stacking, timeout, shows=None, gone=(), own_list=None):
        """What the click showed, or None when nothing did within timeout (windows gone, a popup
        that has closed, and the items of the list own_list, aside). The maps and the window list
        are read often; the picture, which costs more, every few seconds."""
        deadline = time.monotonic() + timeout * TIME_SCALE
        next_picture = time.monotonic() + 1.0
        while True:
            outside = shows() if shows else None
            if outside:
                return outside
            opened = self._opened(stacking)
            if opened:
                return "opens " + ", ".join(f"{w.cls or 'window'} {w.title!r}" for w in opened)
            now = {window: m for window, m in self._state().items() if window not in gone}
            if self.window.id not in now:
                return "closes its window"
            changed = [c for c in _changed(before, now, own_list) if c.split("[")[0] not in self.mask]
            if changed:
                return "changes " + ", ".join(changed[:6])
            last = time.monotonic() >= deadline
            if last or time.monotonic() >= next_picture:
                if self._picture_changed(picture, now):
                    return "changes the window's picture"
                next_picture = time.monotonic() + 3.0
            if last:
                return None
            time.sleep(0.2)

    def _opened(self, stacking):
        """The program's windows shown since the stacking list was read."""
        new = set(self.s.display.stacking()) - stacking
        if not new:
            return []
        return [w for w in self.s.windows() if w.id in new and (w.cls or w.title)]

    def _clickable(self, name):
        for control in self._controls():
            if control.name != name:
                continue
            if control.clickable:
                return control
        return None

    # What the user sees.

    def _park_point(self):
        try:
            x, y = self.window.geometry()[:2]
            self._last_park = (x + 2, y + 2)
        except OSError:
            pass  # the window has just closed: where it was is off every control still shown
        return self._last_park

    def _park(self):
        """The pointer rests on the window's edge, off every control, so that no hover look or
        tooltip counts as an effect."""
        self.s.display.move_pointer(*self._park_point())

    def _state(self):
        return {m.window: m for m in read_maps(self.s.program.control_map) if m.visible}

    def _picture(self, state):
        path = os.path.join(self.s.work, f"census-{len(self.effects)}.png")
        self._window_picture(path, state)
        return path

    def _window_picture(self, path, state):
        grab = self.s.grab()
        x, y, width, height = self.window.geometry()[:4]
        args = ["convert", grab, "-fill", "black"]
        window_map = state.get(self.window.id)
        for control in window_map.controls if window_map else []:
            if control.cls in MOVING or control.name in self.mask or (self._combos_unpictured and
                                                                        control.cls == "ComboUI"):
                cx, cy, cw, ch = control.rect
                args += ["-draw", f"rectangle {cx},{cy} {cx + cw},{cy + ch}"]
        args += ["-crop", f"{width}x{height}+{x}+{y}", "+repage", path]
        subprocess.run(args, check=True, timeout=60)

    def _picture_changed(self, before, state):
        after = before[:-4] + "-after.png"
        try:
            self._window_picture(after, state)
        except OSError:
            return True  # the window went while its map still showed it: the click closed it
        result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", before, after, "null:"],
                                capture_output=True, text=True, timeout=60)
        try:
            return float(result.stderr.split()[0]) > CHANGED_PIXELS
        except (IndexError, ValueError):
            return True  # sizes differ: the window changed

    # Back to where the walk was.

    def _recover(self, stacking):
        """Closes what the click opened, topmost first, and gets the window back when it closed."""
        s = self.s
        for _ in range(6):
            # The program's own windows first: the scan window's Close takes its camera picture along.
            opened = sorted(self._opened(stacking), key=lambda w: not w.cls)
            if not opened:
                break
            dismiss(s, opened[0], self._park_point())
        if self.window.id not in {w.id for w in s.windows()} and self.reopen:
            self.window = self.reopen()


def dismiss(s, window, elsewhere):
    """Takes a window away as a user does: its Cancel or close button; a popup menu by a click
    elsewhere (on the point given, off every control), since Escape would go to its owner; any
    other window by Escape."""
    try:
        for name in DISMISS:
            found = [c for c in window.controls(name=name) if c.clickable]
            if found:
                s.log(f"census: dismiss {window} with {name}")
                s.display.click(*found[0].center)
                window.wait_gone(timeout=30)
                return
    except (LookupError, ScenarioFailure, OSError):
        pass
    if window.id not in {w.id for w in s.windows()}:
        return  # it went by itself (a progress window whose work is done)
    if window.title in WAITS:
        s.log(f"census: {window} goes by itself")
        window.wait_gone(timeout=120)
        return
    if window.cls in POPUPS:
        s.log(f"census: dismiss {window} with a click elsewhere")
        s.click_at(*elsewhere)
    else:
        s.log(f"census: dismiss {window} with Escape")
        s.key("Escape")
    window.wait_gone(timeout=30)


def _ends_a_step(name):
    return any(word in name.lower() for word in ("save", "cancel", "confirm", "ok", "close"))


def _changed(before, now, own_list=None):
    """Names of what changed between two readings of the windows' maps (the items of the list
    own_list aside)."""
    changed = []
    for window_id, window_map in now.items():
        old = before.get(window_id)
        if old is None:
            changed.append(f"window {window_map.cls} shown")
            continue
        if old.title != window_map.title:
            changed.append(f"title of {window_map.cls}")
        if old.rect[2:] != window_map.rect[2:]:
            changed.append(f"size of {window_map.cls}")
        old_controls = {_key(c): _look(c) for c in old.controls if own_list is None or c.list != own_list}
        for control in window_map.controls:
            if own_list is not None and control.list == own_list:
                continue
            key = _key(control)
            if old_controls.get(key) != _look(control):
                changed.append(f"{control.name or 'item'}{'' if control.item is None else f'[{control.item}]'}")
        gone = set(old_controls) - {_key(c) for c in window_map.controls if own_list is None or c.list != own_list}
        changed += [f"{name} removed" for name, _, _ in sorted(gone, key=str)]
    changed += [f"window {m.cls} hidden" for window_id, m in before.items() if window_id not in now]
    return changed


def _key(control):
    return (control.name, control.item, control.list)


def _look(control):
    """What a user sees of a control: a focus only on a field that takes typing."""
    x, y, width, height = control.rect
    return (control.visible, control.enabled, control.selected, control.text, control.value, (width, height),
            control.focused if control.cls in MOVING else None)

