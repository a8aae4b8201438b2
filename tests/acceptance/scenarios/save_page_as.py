"""Saving the shown page as another file: "Save as" opens the file chooser titled "Save as"; a
name typed without its kind with PNG chosen in the list is written as a PNG of the page, a name
ending in ".tif" as a TIFF; a GIF, which cannot be written, is told in a message naming the file,
and nothing is written."""

import os

from harness import check, wait_for
from harness.checks import picture, pictures_differ
from harness.pictures import PAGE_TEXTS, text_page


def save_as(s, main, path, kind=None):
    main.click("tool_saveas")
    chooser = s.wait_window(title="Save as")
    s.check_dialog(chooser, main)
    if kind is not None:
        # The kind of file: the list after the name field, chosen with the keyboard from its
        # first entry, then back to the name.
        s.key("Tab", "Home", *(["Down"] * kind), "shift+Tab")
    s.key("ctrl+a")
    s.type(path)
    s.shot(f"save-as-{os.path.basename(path)}")
    s.key("Return")
    chooser.wait_gone()


def run(s):
    folder = os.path.join(s.work, "pictures")
    out = os.path.join(s.work, "saved")
    os.makedirs(folder)
    os.makedirs(out)
    page = text_page(os.path.join(folder, "letter.jpg"), PAGE_TEXTS[0])
    main = s.start()
    main.click("AddFile")
    s.choose_files(main, folder, ["letter.jpg"])
    # The import ends by showing its page, highlighted in the list.
    wait_for(lambda: [c.text for c in main.controls(name="TreeNode_Ver_Selected_TEXT") if c.visible] == ["letter.jpg"],
             "the page highlighted in the list", 120)
    s.wait_picture(main.control("imgpanel").rect, "the page view")
    _, width, height = picture(page)

    # PNG chosen in the list of kinds (the third), the name typed without one.
    save_as(s, main, os.path.join(out, "copy"), kind=2)
    written = s.wait_file(os.path.join(out, "copy.png"))[0]
    check(picture(written) == ("PNG", width, height), f"copy.png is {picture(written)}")
    check(not pictures_differ(written, page, 0.05), "copy.png is not the page")

    save_as(s, main, os.path.join(out, "copy.tif"))
    tiff = s.wait_file(os.path.join(out, "copy.tif"))[0]
    check(picture(tiff) == ("TIFF", width, height), f"copy.tif is {picture(tiff)}")

    save_as(s, main, os.path.join(out, "copy.gif"))
    box = s.wait_window("MsgDialog")
    s.check_dialog(box, main)
    told = box.shown_text("MsgContent")
    check(told == "The page could not be saved:\ncopy.gif\n"
          "This type of file cannot be written: choose BMP, JPEG, PNG or TIFF.", f"the failed save said {told!r}")
    s.shot("gif-told")
    box.click("OkButton")
    box.wait_gone()
    check(sorted(os.listdir(out)) == ["copy.png", "copy.tif"], f"the folder holds {os.listdir(out)}")
    s.quit(main)
