"""An export into a folder that cannot be written: the quick PDF's file is named in a read-only
folder; the message that the folder cannot be used opens over the export window, owned by it and
taking the keyboard, and Return dismisses it. The export window then closes with nothing written,
and the main window answers again: the next export goes into a folder that can be written."""

import os
import subprocess

from harness import check, wait_for
from harness.checks import pdf_info
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    locked = os.path.join(s.work, "locked")
    output = os.path.join(s.work, "exported")
    for made in (folder, locked, output):
        os.makedirs(made)
    _pages.corner_page(os.path.join(folder, "page.jpg"))
    main = s.start()
    _pages.import_files(s, main, folder, ["page.jpg"])
    _pages.listed(main, 1)
    _pages.tick_all(s, main, 1)

    main.click("pdf_quick")
    window = s.wait_window("UIQuickPdfDialog")
    s.check_dialog(window, main)
    # Even root cannot make a new file in an immutable folder.
    subprocess.run(["chattr", "+i", locked], check=True)
    try:
        window.click("StandardOKButton")
        s.save_file(window, os.path.join(locked, "page.pdf"))
        box = s.wait_window("MsgDialog")
        s.check_dialog(box, window)
        told = box.shown_text("MsgContent")
        check(told == "This folder cannot be used. Please choose another one.", f"the export said {told!r}")
        s.shot("folder-cannot-be-used")
        s.key("Return")
        box.wait_gone()
    finally:
        subprocess.run(["chattr", "-i", locked], check=True)
    window.wait_gone()
    check(os.listdir(locked) == [], f"the read-only folder got {os.listdir(locked)}")

    # Back in the main window, which takes the next try.
    wait_for(lambda: s.display.active_window() == main.id, "the main window to be active again")
    main.click("pdf_quick")
    window = s.wait_window("UIQuickPdfDialog", exclude={window.id})
    s.check_dialog(window, main)
    window.click("StandardOKButton")
    path = os.path.join(output, "page.pdf")
    s.save_file(window, path)
    notice = s.wait_window("MsgDialog", timeout=120)
    s.check_dialog(notice, main)
    check(notice.shown_text("MsgContent") == "Finished.", f"the export ends with {notice.control('MsgContent')}")
    s.key("space")
    notice.wait_gone()
    info = pdf_info(s.wait_file(path)[0])
    check(info.get("Pages") == "1", f"the PDF has {info.get('Pages')} pages")
    s.quit(main)
