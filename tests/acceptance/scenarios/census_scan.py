"""Every control of the scan window does something a user sees: with the demo camera's letter in
its live picture and two pages captured, each named button, option, box and field the scan
window shows is clicked in turn (those a click reveals right after it), and a window or popup
opens, a control changes or the window's picture changes (the camera's moving picture aside);
what opened is closed again. Close is checked last, as the user leaves with the pages."""

import re
import time

from harness import ScenarioFailure, check, wait_for
from harness.census import Census
from harness.checks import region_mean

# Controls a fault leaves dead; the census fails once they work, so that the note goes with it.
FAULTS = {}
# The exposure choices of the popup "Exposure" opens: no window handles them, the camera's picture
# stays as it was.
EXPOSURE_FAULT = "Exposure: the scan window's exposure choices change nothing"
# Controls that show nothing here, and why; faults found by the census, to be mended.
NO_OPS = {
    "BtnAutoFocus": "asks the camera to focus; the demo camera's picture has no focus to change",
    "TopArrow": "scrolls the strip of captures, which shows every capture here without scrolling (enabled all the same)",
    "LastPageArrow": "scrolls the strip of captures, which shows every capture here without scrolling (enabled all the same)",
    "NextPageArrow": "scrolls the strip of captures, which shows every capture here without scrolling (enabled all the same)",
    "BottomArrow": "scrolls the strip of captures, which shows every capture here without scrolling (enabled all the same)",
}
# Controls the census leaves to a step of its own: they end the window.
SKIP = {"closebtn": "closes the scan window: the last step"}
# The exposure popup's choices: the exposure_choices step makes them and looks at the camera's picture.
CHOICES_LEFT = {name: "the exposure step below makes it" for name in ("ExpOption_Auto", "ExpOption_Low", "ExpOption_High")}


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

    effects = Census(s, scan, no_ops=NO_OPS, faults=FAULTS, skip=SKIP, choices_left=CHOICES_LEFT,
                     mask={"previewContainer", "labRecordingTime", "sub_ThumbText", "sub_ThumbImage"}).run()
    check(effects, "the census clicked nothing")
    recording_clock(s, scan)
    exposure_choices(s, scan)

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


def exposure_choices(s, scan):
    """Lower and higher exposure, each chosen in the popup: the camera's picture must get darker
    or lighter. A known fault leaves it as it was; the scenario fails once it changes."""
    preview = scan.control("previewContainer").rect
    changed = []
    for name in ("ExpOption_Low", "ExpOption_High", "ExpOption_Auto"):
        before = region_mean(s.grab(), preview)
        shown = {w.id for w in s.windows()}
        scan.click("ExpLabelOptionBtn")
        popup = s.wait_window("UISkinFrame", exclude=shown)
        popup.click(name)
        try:
            popup.wait_gone(timeout=10)
        except ScenarioFailure:
            # The popup stays after a choice: a click on the scan window's title takes it away.
            s.click_at(*scan.control("labTitle").center)
            popup.wait_gone()
        try:
            wait_for(lambda: abs(region_mean(s.grab(), preview) - before) > 0.03,
                     f"the camera's picture to change with {name}", 15)
            changed.append(name)
        except ScenarioFailure:
            s.log(f"known fault: {name} leaves the camera's picture as it was: {EXPOSURE_FAULT}")
    s.shot("exposure")
    check(not changed, f"{changed} change the camera's picture now: drop the note of the fault ({EXPOSURE_FAULT})")
