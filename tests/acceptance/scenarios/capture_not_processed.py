"""A capture in Book style of a single sheet, no open book, is not counted as processed: the scan
window counts the capture (two pages, as for a book) and no page processed, and says over the
picture that it was not processed and why; closing the window lists no page."""

import os

from harness import check
from harness.checks import files_under
from . import _pages


def run(s):
    main, scan = _pages.open_scan(s, "08-lamp.jpg")
    scan.click("MulPageBK")
    scan.wait_control("MulPageBK", lambda c: c.selected, "chosen")
    _pages.capture_tip(s, scan, "Not processed: no book spread was found in the picture. Please capture again.",
                       "not-processed")
    scan.wait_control("Label_count_scan", lambda c: c.text == "2", "counting the capture as a book's two pages")
    check(scan.control("Label_count_handle").text == "0",
          f"the capture that got no page counts as processed: {scan.control('Label_count_handle').text}")
    scan.click("closebtn")
    scan.wait_gone()

    s.shot("no-page")
    check(not main.items("pic_list"), f"the list shows {len(main.items('pic_list'))} pages")
    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(not pages, f"pages were written for the capture: {pages}")
    s.quit(main)
