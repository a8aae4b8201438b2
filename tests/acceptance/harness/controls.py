"""The control map the program writes when ORVEX_CONTROL_MAP names a folder: one JSON file per
shown window of the window library, with its named controls and list items."""

import glob
import json
import os
import re


class Control:
    """One control as the window last wrote it: screen rectangle (x, y, width, height), state, text."""

    def __init__(self, entry, offset):
        self.name = entry.get("name", "")
        self.cls = entry.get("class", "")
        x, y, width, height = entry.get("rect", [0, 0, 0, 0])
        self.rect = (x + offset[0], y + offset[1], width, height)
        self.visible = bool(entry.get("visible"))
        self.enabled = bool(entry.get("enabled"))
        self.focused = bool(entry.get("focused"))
        self.selected = entry.get("selected")
        self.value = entry.get("value")
        self.text = entry.get("text", "")
        self.item = entry.get("item")
        self.list = entry.get("list")
        self.is_item = bool(entry.get("listitem"))

    @property
    def clickable(self):
        return self.visible and self.enabled and self.rect[2] > 0 and self.rect[3] > 0

    @property
    def center(self):
        x, y, width, height = self.rect
        return (x + width // 2, y + height // 2)

    def __repr__(self):
        state = "visible" if self.visible else "hidden"
        state += "" if self.enabled else ", disabled"
        state += ", selected" if self.selected else ""
        where = f"[{self.item}] of {self.list}" if self.item is not None else ""
        return f"<{self.cls} {self.name!r}{where} {self.rect} {state} text={self.text!r}>"


class WindowMap:
    """What one window wrote: its X window id, class, title, and controls."""

    def __init__(self, data, offset=(0, 0)):
        self._data = data
        self.window = int(data.get("window") or 0)
        self.pid = data.get("pid")
        self.cls = data.get("class", "")
        self.title = data.get("title", "")
        self.visible = bool(data.get("visible"))
        self.active = bool(data.get("active"))
        self.rect = tuple(data.get("rect", [0, 0, 0, 0]))
        self.controls = [Control(entry, offset) for entry in data.get("controls", [])]

    def shifted(self, offset):
        """The same map with every control moved by offset: where the window is now."""
        return WindowMap(self._data, offset)

    def find(self, name=None, item=None, list_name=None, text=None):
        """Controls matching every criterion given; name and text may be compiled patterns."""
        found = []
        for control in self.controls:
            if name is not None and not _matches(name, control.name):
                continue
            if text is not None and not _matches(text, control.text):
                continue
            if item is not None and control.item != item:
                continue
            if list_name is not None and control.list != list_name:
                continue
            found.append(control)
        return found

    def items(self, list_name):
        """The list's items (not the named parts inside them), by index."""
        return sorted((c for c in self.controls if c.list == list_name and c.is_item), key=lambda c: c.item)


def _matches(wanted, value):
    return wanted.search(value) is not None if isinstance(wanted, re.Pattern) else wanted == value


def read_maps(folder):
    """Every window's map in the folder; a file being replaced is read next time."""
    maps = []
    for path in glob.glob(os.path.join(folder, "*.json")):
        try:
            with open(path, encoding="utf-8") as file:
                maps.append(WindowMap(json.load(file)))
        except (OSError, ValueError):
            continue
    return maps
