"""The print dialog on a machine without a printer: it opens over the main window and says there is
no printer, Print stays greyed, the empty printer list opens nothing that holds the dialog, and
every other control keeps answering (a paper drop-down opens and closes on Escape, the orientation
changes); Cancel closes it, and the main window can be used again."""

import os
import re

from harness import check, wait_for
from . import _pages


def popups(s):
    """The program's drop-downs now open: shown windows of its own that the window manager does not
    manage, lying on the root window itself."""
    out = s.display.run("xwininfo", "-root", "-children")
    found = []
    for window in (int(value, 16) for value in re.findall(r"^\s+(0x[0-9a-fA-F]+)", out, re.M)):
        try:
            if s.display.pid(window) == s.program.pid and s.display.geometry(window)[4] == "IsViewable":
                found.append(window)
        except OSError:
            continue
    return found


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    _pages.corner_page(os.path.join(folder, "page.jpg"))
    main = s.start()
    _pages.import_files(s, main, folder, ["page.jpg"])
    _pages.listed(main, 1)

    before = {w.id for w in s.windows()}
    main.click("Printer")
    dialog = s.wait_window("UIPrintDialog", exclude=before)
    s.check_dialog(dialog, main)
    note = dialog.wait_control("Label_NoPrinter", lambda c: c.visible, "shown")
    check(note.text == "No printer installed: add one to print.", f"the dialog says {note}")
    check(not dialog.control("PrintBtn").enabled, f"Print can be pressed without a printer: {dialog.control('PrintBtn')}")
    s.shot("no-printer")

    # The empty printer list: whatever it opens must not keep the dialog from answering.
    dialog.click("Combo_Printer")
    s.key("Escape")
    dialog.click("Paper_Hor1")
    dialog.wait_control("Paper_Hor1", lambda c: c.selected, "chosen after the empty printer list")
    check(not popups(s), f"the empty printer list left {popups(s)} open")
    check(dialog.id in [w.id for w in s.windows()], "the print dialog closed on Escape in its printer list")

    # A drop-down with items opens and closes on Escape.
    dialog.click("Combo_PaperSizeNorm")
    wait_for(lambda: popups(s), "the paper sizes to open")
    s.shot("paper-sizes")
    s.key("Escape")
    wait_for(lambda: not popups(s), "the paper sizes to close on Escape")
    dialog.click("Paper_Ver1")
    dialog.wait_control("Paper_Ver1", lambda c: c.selected, "chosen after the paper sizes closed")

    dialog.click("PrintCancel")
    dialog.wait_gone()
    wait_for(lambda: s.display.active_window() == main.id, "the main window to be active again")
    # The main window answers: its thumbnails view opens and shows the page.
    main.click("Thumbnail")
    s.wait_picture(lambda: main.control("sub_ThumbImage", item=0).rect, "the thumbnail of the page")
    s.shot("main-window-again")
    s.quit(main)
