"""What the page scenarios share: pictures made by ImageMagick, an import through the program's
picture chooser as a user types the names in, ticking every page, a batch tool's run and its
message box, the scan window on the demo camera and the tip over its picture."""

import os
import subprocess

from harness import check, wait_for  # noqa: F401 (wait_for for the scenarios)


# A white page with a black block at its top left and a red one at its bottom right: a turn moves
# them, grey takes the red away.
def corner_page(path, width=400, height=300):
    subprocess.run(["convert", "-size", f"{width}x{height}", "xc:white",
                    "-fill", "black", "-draw", f"rectangle 0,0 {width // 5},{height // 5}",
                    "-fill", "red", "-draw", f"rectangle {width * 4 // 5},{height * 4 // 5} {width},{height}",
                    "-quality", "95", path], check=True)
    return path


def import_files(s, main, folder, names):
    """Add files, then the names chosen in the file chooser."""
    main.click("AddFile")
    s.choose_files(main, folder, names)


def start_with_corner_pages(s, names):
    """The program started, with corner pages of these names imported and listed, and the
    import's end laid out: its first page shown and highlighted, the entries below it moved."""
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    for name in names:
        corner_page(os.path.join(folder, name))
    main = s.start()
    import_files(s, main, folder, names)
    listed(main, len(names))
    wait_for(lambda: [c.text for c in main.controls(name="TreeNode_Ver_Selected_TEXT") if c.visible] == [names[0]],
             f"{names[0]} highlighted after the import", 120)
    return main


def tick_all(s, main, count):
    main.click("list_select_Null")
    main.wait_control("SelectNum", lambda c: c.text == f"{count}/{count}", f"{count} of {count} pages ticked")


def message(s, owner, timeout=120):
    """The program's message box over owner: its text, after OK."""
    box = s.wait_window("MsgDialog", timeout=timeout)
    s.check_dialog(box, owner)
    text = box.shown_text("MsgContent")
    s.shot("message")
    box.click("OkButton")
    box.wait_gone()
    return text


def box_ids(s):
    return [w.id for w in s.windows() if w.cls == "MsgDialog"]


def batch_tool(s, main, button):
    """The batch tool's window opened from the main window's side bar."""
    before = {w.id for w in s.windows()}
    main.click(button)
    tool = s.wait_window("UISkinPickerDialog", exclude=before)
    s.check_dialog(tool, main)
    return tool


def identify(path, format_text):
    return subprocess.run(["identify", "-format", format_text, path], capture_output=True, text=True,
                          check=True).stdout


def corner_mean(path, corner, width, height, size=20):
    """Mean brightness (0..1) of a patch at one corner: 0 top left, 1 top right, 2 bottom right,
    3 bottom left."""
    x = width - size if corner in (1, 2) else 0
    y = height - size if corner >= 2 else 0
    return float(subprocess.run(["convert", path, "-crop", f"{size}x{size}+{x}+{y}", "+repage", "-colorspace",
                                 "Gray", "-format", "%[fx:mean]", "info:"], capture_output=True, text=True,
                                check=True).stdout)


def listed(main, count):
    wait_for(lambda: len(main.items("pic_list")) == count, f"{count} pages in the main window's list", 120)


def open_scan(s, camera_picture):
    """The main window and its scan window, open on the demo camera showing one picture."""
    main = s.start(camera=s.demo_camera(camera_picture))
    main.click("preview1")
    scan = s.wait_window("ScanPreviewWindow")
    s.check_dialog(scan, main)
    s.wait_picture(scan.control("previewContainer").rect, "the camera's live picture")
    return main, scan


def capture_tip(s, scan, expected, step):
    """Captures and checks the tip over the camera's picture says expected; the tip's window."""
    scan.click("GetPhoto")
    tip = s.wait_window("FlashPopup", timeout=120)
    told = tip.control("TextTip").text
    check(told == expected, f"the tip over the picture says {told!r}")
    s.shot(step)
    return tip
