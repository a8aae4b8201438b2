"""Capture on page turn with the demo camera: the book lies open at pages 42 and 43; with "Capture on
page turn" ticked nothing is taken while it lies still, a hand turns the leaf, and once the hand has
gone one picture is taken, of the new pages 44 and 45."""

import os

from harness import check, wait_for
from harness.checks import files_under, picture_text, words
from harness.steps import open_scan_window

BEFORE_THE_TURN = {"reading", "grain", "folding", "hand"}
AFTER_THE_TURN = {"sewing", "frame", "glue", "cloth", "patience"}
# Each spread lies until the scenario turns the page, however slowly a loaded machine gets there;
# the hand passes over it at the demo camera's own pace.
LIES = 600000
TURN = [("02-turn-1.jpg", 400), ("03-turn-2.jpg", 300), ("04-turn-3.jpg", 300), ("05-turn-4.jpg", 400)]


def run(s):
    camera = s.demo_camera(("01-book-42-43.jpg", LIES), *TURN, ("06-book-44-45.jpg", LIES))
    main = s.start(camera=camera)
    scan = open_scan_window(s, main)
    scan.click("GetPhotoOption")
    scan.wait_control("GetPhotoOption", lambda c: c.selected, "ticked")
    s.shot("page-turn-ticked")
    check(scan.control("Label_count_scan").text == "0", "a page was taken while the book lay still")

    s.next_picture(camera)
    scan.wait_control("Label_count_scan", lambda c: c.text == "1", "one page taken on the turn", timeout=60)
    scan.wait_control("Label_count_handle", lambda c: c.text == "1", "the page processed")
    scan.click("GetPhotoOption")
    s.shot("taken-on-turn")

    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(len(pages) == 1, f"the storage folder holds {pages}")
    seen = words(picture_text(pages[0]))
    check(AFTER_THE_TURN <= seen and not BEFORE_THE_TURN & seen,
          f"the page taken is not the spread after the turn: tesseract read {sorted(seen)[:40]}")

    scan.click("closebtn")
    scan.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) == 1, "the page in the main window's list")
    s.quit(main)
