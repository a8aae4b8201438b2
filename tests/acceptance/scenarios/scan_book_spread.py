"""Scanning a book spread on the demo camera, a book lying open at pages 42 and 43 and curling
towards the gutter: in the scan window's Book style one capture gives two pages, the left and the
right one, each flattened, upright and legible; closing the window lists both, left before right."""

import os

from harness import check, wait_for
from harness.checks import check_words, files_under, picture, picture_words
from harness.pictures import demo_text_words
from harness.steps import open_scan_window


def run(s):
    main = s.start(camera=s.demo_camera("01-book-42-43.jpg"))
    scan = open_scan_window(s, main)
    scan.click("MulPageBK")
    scan.wait_control("MulPageBK", lambda c: c.selected, "chosen")
    s.shot("book-style")
    scan.click("GetPhoto")
    scan.wait_control("Label_count_handle", lambda c: c.text == "2", "counting two processed pages")
    check(scan.control("Label_count_scan").text == "2", f"scanned count {scan.control('Label_count_scan')}")
    s.shot("spread-captured")
    scan.click("closebtn")
    scan.wait_gone()

    wait_for(lambda: len(main.items("pic_list")) == 2, "two pages in the main window's list")
    listed = [c.text for c in sorted(main.controls(list_name="pic_list"), key=lambda c: c.item)
              if c.text.endswith(".jpg")]
    check(len(listed) == 2 and listed[0].endswith("L.jpg") and listed[1].endswith("R.jpg"),
          f"the list shows {listed}, not the left page before the right one")
    for name, text in zip(listed, ("book-42", "book-43")):
        pages = files_under(os.path.join(s.program.home, "Documents"), "^" + name + "$")
        check(len(pages) == 1, f"{name} is in the storage folder {pages} times")
        kind, width, height = picture(pages[0])
        # One page of the book, upright: taller than wide, far narrower than the spread.
        check(kind == "JPEG" and 800 <= width < height, f"{name} is a {kind} of {width}x{height}")
        check_words(picture_words(pages[0]), demo_text_words(s.source_dir, text), f"the page {name}")
    s.wait_words(main.control("imgpanel").rect, {"reading", "grain", "sheet", "paper"}, "the page view")
    s.shot("pages-listed")
    s.quit(main)
