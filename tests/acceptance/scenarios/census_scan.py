"""Every control of the scan window does something a user sees: with the demo camera's letter in
its live picture and two pages captured, each named button, option, box and field the scan
window shows is clicked in turn (those a click reveals right after it), and a window or popup
opens, a control changes or the window's picture changes (the camera's moving picture aside);
what opened is closed again, and each choice of a popup (the aspect's) is made too. The strip's
arrows are not offered, since both captures show without scrolling. Close is checked last, as the
user leaves with the pages."""

import re
import time

from harness import check, wait_for
from harness.census import Census

# Controls a fault leaves dead; the census fails once they work, so that the note goes with it.
FAULTS = {}
# Controls that show nothing here, and why; faults found by the census, to be mended.
NO_OPS = {
    "BtnAutoFocus": "asks the camera to focus; the demo camera's picture has no focus to change",
}
# The arrows that scroll the strip of captures, which shows both captures without scrolling.
STRIP_ARROWS = ("TopArrow", "LastPageArrow", "NextPageArrow", "BottomArrow")
# Controls the census leaves to a step of its own: they end the window.
SKIP = {"closebtn": "closes the scan window: the last step"}
# The exposure popup's choices change the camera's picture, which the census leaves out (it moves by
# itself): the scan_exposure scenario makes them and reads the picture.
CHOICES_LEFT = {name: "scan_exposure makes it" for name in ("ExpOption_Auto", "ExpOption_Low", "ExpOption_High")}


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    main.click("preview1")
    scan = s.wait_window("ScanPreviewWindow")
    s.check_dialog(scan, main)
    s.wait_picture(scan.control("previewContainer").rect, "the camera's live picture")
    for count in (1, 2):
        scan.click("GetPhoto")
        scan.wait_control("Label_count_handle", lambda c: c.text == str(count), f"counting {count} processed")
    s.shot("two-captures")
    # With nowhere to scroll, the strip's arrows are not offered.
    offered = [name for name in STRIP_ARROWS if scan.control(name).enabled]
    check(not offered, f"the strip shows both captures, yet its arrows {offered} are enabled")

    effects = Census(s, scan, no_ops=NO_OPS, faults=FAULTS, skip=SKIP, choices_left=CHOICES_LEFT,
                     mask={"previewContainer", "labRecordingTime", "sub_ThumbText", "sub_ThumbImage"}).run()
    check(effects, "the census clicked nothing")
    recording_clock(s, scan)

    scan.click("closebtn")
    scan.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) >= 2, "the captured pages in the main window's list")
    s.quit(main)


def recording_clock(s, scan):
    """While recording, the clock beside Stop counts the time since Record was pressed: when it
    first reads five seconds, no more than a few seconds more have passed (a clock of the video's
    own time lags far behind, and stood at zero at first)."""
    started = time.monotonic()
    scan.click("StartRecording")

    def seconds():
        match = re.match(r"(\d+):(\d\d):(\d\d)", scan.control("labRecordingTime").text)
        return int(match.group(1)) * 3600 + int(match.group(2)) * 60 + int(match.group(3)) if match else -1
    scan.wait_control("labRecordingTime", lambda c: seconds() >= 5, "reading five seconds", timeout=120)
    passed = time.monotonic() - started
    s.shot("recording")
    check(passed < seconds() + 3, f"the recording clock read {scan.control('labRecordingTime').text} after {passed:.1f} s")
    scan.click("StopRecording")
    wait_for(lambda: scan.control("StartRecording").clickable, "Record to be offered again after Stop", 120)
