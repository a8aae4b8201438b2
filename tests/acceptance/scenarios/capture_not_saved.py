"""A capture whose picture cannot be saved (the program's working folder for camera pictures has
become unwritable) is not counted and gets no page, and the scan window says why over the
picture; once the folder can be written again, the next capture is counted, processed and listed."""

import os
import subprocess

from harness import check, wait_for
from harness.checks import files_under, picture
from . import _pages


def working_folder(s, name):
    """The program's working folder of that name: the one beside its import copies."""
    for base, folders, _ in os.walk(s.work):
        if "base4imp" in folders and name in folders:
            return os.path.join(base, name)
    return None


def run(s):
    main, scan = _pages.open_scan(s, "07-letter.jpg")
    sources = wait_for(lambda: working_folder(s, "sources"), "the working folder for camera pictures")
    # Even root cannot make a new file in an immutable folder.
    subprocess.run(["chattr", "+i", sources], check=True)
    try:
        tip = _pages.capture_tip(
            s, scan, "Not captured: the picture could not be saved (a full disk or no permission).", "not-captured")
        check(scan.control("Label_count_scan").text == "0",
              f"the capture that was not saved is counted: {scan.control('Label_count_scan').text}")
    finally:
        subprocess.run(["chattr", "-i", sources], check=True)
    tip.wait_gone()
    scan.click("GetPhoto")
    scan.wait_control("Label_count_handle", lambda c: c.text == "1", "counting one processed page")
    check(scan.control("Label_count_scan").text == "1", f"scanned count {scan.control('Label_count_scan').text}")
    scan.click("closebtn")
    scan.wait_gone()

    wait_for(lambda: len(main.items("pic_list")) == 1, "one page in the main window's list")
    listed = [c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".jpg")]
    pages = files_under(os.path.join(s.program.home, "Documents"), "^" + listed[0] + "$")
    check(len(pages) == 1 and picture(pages[0])[0] == "JPEG", f"{listed[0]} is on disk as {pages}")
    s.shot("one-page")
    s.quit(main)
