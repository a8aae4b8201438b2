"""Exposure on the demo camera, a letter lying on the desk: in the scan window, "Exposure" opens its
choices above the button; less exposure makes the camera's picture darker, more exposure (twice from
there) lighter than at automatic, and automatic exposure brings the picture back. A page captured
with less exposure in the original colours is darker than the one captured at automatic, as
ImageMagick reads the files."""

import os

from harness import check, wait_for
from harness.checks import files_under, picture, picture_mean, region_mean
from harness.steps import open_scan_window


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan = open_scan_window(s, main)
    # The colour mode evens out the paper's light; the original keeps the picture as taken.
    scan.click("model_unchanged")
    scan.wait_control("model_unchanged", lambda c: c.selected, "selected")
    preview = scan.control("previewContainer").rect
    shown = lambda: region_mean(s.grab(), preview)
    automatic = shown()
    s.log(f"the picture's mean at automatic exposure: {automatic:.3f}")
    capture(scan, 1)
    s.shot("automatic")

    choose(s, scan, "ExpOption_Low")
    wait_for(lambda: shown() < automatic * 0.75, "the camera's picture to get darker with less exposure", 30)
    s.shot("less-exposure")
    capture(scan, 2)

    # More exposure steps back up from where the camera is: once to about automatic, once more above it.
    choose(s, scan, "ExpOption_High")
    wait_for(lambda: abs(shown() - automatic) < 0.03, "the picture to be as at automatic one step up", 30)
    choose(s, scan, "ExpOption_High")
    wait_for(lambda: shown() > automatic + 0.05, "the camera's picture to get lighter with more exposure", 30)
    s.shot("more-exposure")

    choose(s, scan, "ExpOption_Auto")
    wait_for(lambda: abs(shown() - automatic) < 0.02, "the picture to be as before with automatic exposure", 30)
    s.shot("automatic-again")

    scan.click("closebtn")
    scan.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) == 2, "the two pages in the main window's list")
    pages = sorted(files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$"), key=os.path.getmtime)
    check(len(pages) == 2, f"the storage folder holds {pages}")
    for page in pages:
        kind, width, height = picture(page)
        check(kind == "JPEG" and width > 500 and height > 500, f"{page} is a {kind} of {width}x{height}")
    at_automatic, with_less = (picture_mean(page) for page in pages)
    s.log(f"page means: automatic {at_automatic:.3f}, less exposure {with_less:.3f}")
    check(with_less < at_automatic * 0.8,
          f"the page captured with less exposure ({with_less:.3f}) is not darker than at automatic ({at_automatic:.3f})")
    s.quit(main)


def capture(scan, count):
    scan.click("GetPhoto")
    scan.wait_control("Label_count_handle", lambda c: c.text == str(count), f"counting {count} processed")


def choose(s, scan, option):
    """Exposure, then one of its choices: the popup opens above the button and closes with the choice."""
    opened = {w.id for w in s.windows()}
    scan.click("ExpLabelOptionBtn")
    popup = s.wait_window("UISkinFrame", exclude=opened)
    s.check_popup(popup, scan)
    button = scan.control("ExpLabelOptionBtn").rect
    x, y, width, height, _ = s.display.geometry(popup.id)
    check(y + height <= button[1] + 2 and x < button[0] + button[2] and x + width > button[0],
          f"the exposure choices at {(x, y, width, height)} are not above the button at {button}")
    popup.click(option)
    popup.wait_gone(timeout=10)
