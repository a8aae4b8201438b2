"""Scanning single pages on the demo camera: the scan window opens over the main window with the
camera's picture; two captures show in its list and are saved as JPEG pages; closing it puts both
pages in the main window's list, whose thumbnails view shows each page in its tile."""

import os

from harness import check, wait_for
from harness.checks import files_under, picture


def run(s):
    main = s.start()
    main.click("preview1")
    scan = s.wait_window("ScanPreviewWindow")
    s.check_dialog(scan, main)
    check(scan.title == "Scan", f"the scan window is named {scan.title!r} in the task bar")
    s.wait_picture(scan.control("previewContainer").rect, "the camera's live picture")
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

    # The pages on disk, in the storage folder of the fresh home, are the camera's pictures.
    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(len(pages) >= 2, f"the storage folder holds {pages}")
    for page in pages:
        kind, width, height = picture(page)
        check(kind == "JPEG" and width >= 1000 and height >= 1000, f"{page} is a {kind} of {width}x{height}")
    listed = [c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".jpg")]
    names = {os.path.basename(page) for page in pages}
    check(len(set(listed)) == 2 and set(listed) <= names, f"the list names {listed}, the folder holds {names}")

    main.click("Thumbnail")
    main.wait_control("Thumbnail", lambda c: c.selected, "selected")
    for index in (0, 1):
        s.wait_picture(lambda: main.control("sub_ThumbImage", item=index).rect, f"the thumbnail of page {index + 1}")
    s.shot("thumbnails")
    s.quit(main)
