"""Steps several scenarios share, done as a user does them."""

from .wait import check, wait_for


def open_scan_window(s, main):
    """Scan on the main window: the scan window, over it and showing the camera's live picture."""
    main.click("preview1")
    scan = s.wait_window("ScanPreviewWindow")
    s.check_dialog(scan, main)
    s.wait_picture(scan.control("previewContainer").rect, "the camera's live picture")
    return scan


def scan_pages(s, main, count):
    """Opens the scan window from the main window, captures count pages on the camera and closes
    it; returns once the pages are in the main window's list."""
    before = len(main.items("pic_list"))
    scan = open_scan_window(s, main)
    for number in range(1, count + 1):
        scan.click("GetPhoto")
        scan.wait_control("Label_count_handle", lambda c: c.text == str(number), f"counting {number} processed")
    check(scan.control("Label_count_scan").text == str(count), f"scanned count {scan.control('Label_count_scan')}")
    scan.click("closebtn")
    scan.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) == before + count, f"{before + count} pages in the main window's list")
    return scan
