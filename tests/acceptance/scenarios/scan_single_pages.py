"""Scanning single pages on the demo camera, a letter lying on the desk: the scan window opens over
the main window with the camera's picture; two captures show in its list and are saved as JPEG
pages of the letter cut from the desk, its text legible; closing the window puts both pages in
the main window's list, whose thumbnails view shows each page in its tile."""

import os

from harness import check, wait_for
from harness.checks import check_words, files_under, picture, picture_words
from harness.pictures import demo_text_words
from harness.steps import open_scan_window


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan = open_scan_window(s, main)
    check(scan.title == "Scan", f"the scan window is named {scan.title!r} in the task bar")
    s.shot("live-picture")

    for count in (1, 2):
        scan.click("GetPhoto")
        scan.wait_control("Label_count_handle", lambda c: c.text == str(count), f"counting {count} processed")
    check(scan.control("Label_count_scan").text == "2", f"scanned count {scan.control('Label_count_scan')}")
    s.shot("two-captures")

    scan.click("closebtn")
    scan.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) == 2, "two pages in the main window's list")
    main.wait_control("SelectNum", lambda c: c.text == "0/2", "0 of 2 pages ticked")

    # The pages on disk, in the storage folder of the fresh home: the letter, cut from the desk
    # (a sheet upright, smaller than the camera's frame) and legible.
    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(len(pages) == 2, f"the storage folder holds {pages}")
    letter = demo_text_words(s.source_dir, "letter")
    for page in pages:
        kind, width, height = picture(page)
        check(kind == "JPEG" and 1000 <= width < height < 2592, f"{page} is a {kind} of {width}x{height}")
        check_words(picture_words(page), letter, f"the page {os.path.basename(page)}")
    listed = [c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".jpg")]
    names = {os.path.basename(page) for page in pages}
    check(set(listed) == names, f"the list names {listed}, the folder holds {names}")

    main.click("Thumbnail")
    main.wait_control("Thumbnail", lambda c: c.selected, "selected")
    for index in (0, 1):
        s.wait_picture(lambda: main.control("sub_ThumbImage", item=index).rect, f"the thumbnail of page {index + 1}")
    s.shot("thumbnails")
    s.quit(main)
