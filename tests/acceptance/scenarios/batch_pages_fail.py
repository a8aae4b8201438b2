"""Pages that fail are named, and no one is told that it worked: of three imported pictures one is
cut short on disk before Turn and flip runs over all three; the tool names it with its reason and
no 'finished' message follows, the other two are turned, the broken one is left as it was. Then
the shown page's file is replaced by text and printed: nothing is printed, and the print dialog
says which file and why."""

import os

from harness import check
from harness.checks import md5
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    prints = os.path.join(s.work, "prints")
    os.makedirs(folder)
    os.makedirs(prints)
    names = ["a.jpg", "cut.jpg", "b.jpg"]
    files = {name: _pages.corner_page(os.path.join(folder, name)) for name in names}
    main = s.start(env={"ORVEX_PRINT_FOLDER": prints})
    _pages.import_files(s, main, folder, names)
    _pages.listed(main, 3)
    # Cut short after the import, as a copy that broke off: still a JPEG by its header.
    with open(files["cut.jpg"], "r+b") as broken:
        broken.truncate(os.path.getsize(files["cut.jpg"]) * 2 // 3)
    cut_before = md5(files["cut.jpg"])
    _pages.tick_all(s, main, 3)

    flip = _pages.batch_tool(s, main, "batch_flip")
    flip.click("RotateR90")
    flip.click("ScanCheckButton")
    told = _pages.message(s, flip)
    check(told == "These files could not be processed:\ncut.jpg: The picture file is cut short.",
          f"the failed page was told as {told!r}")
    flip.wait_gone()
    # Back in the main window; a 'finished' message would have taken its place.
    _pages.wait_for(lambda: s.display.active_window() in (main.id, *_pages.box_ids(s)), "the main window or a box")
    s.shot("after-the-run")
    boxes = [w for w in s.windows() if w.cls == "MsgDialog"]
    check(not boxes, f"a message followed the failure box: {[w.control('MsgContent').text for w in boxes]}")
    for name in ("a.jpg", "b.jpg"):
        size = _pages.identify(files[name], "%w %h")
        check(size == "300 400", f"{name} was not turned: {size}")
    check(md5(files["cut.jpg"]) == cut_before, "the broken page was rewritten")

    # The shown page's file is no picture any more: its print prints nothing and says why.
    with open(files["a.jpg"], "w") as text:
        text.write("not a picture\n")
    before = {w.id for w in s.windows()}
    main.click("Printer")
    dialog = s.wait_window("UIPrintDialog", exclude=before)
    s.check_dialog(dialog, main)
    dialog.wait_control("Combo_Printer", lambda c: c.text == "Orvex PDF", "the stand-in printer")
    dialog.click("PrintBtn")
    told = _pages.message(s, dialog)
    check(told == "Nothing was printed: no file can be printed:\na.jpg: It is not a JPEG picture.",
          f"the print said {told!r}")
    dialog.wait_gone()
    _pages.wait_for(lambda: s.display.active_window() in (main.id, *_pages.box_ids(s)), "the main window or a box")
    check(os.listdir(prints) == [], f"something was printed: {os.listdir(prints)}")
    boxes = [w for w in s.windows() if w.cls == "MsgDialog"]
    check(not boxes, "the end of printing was announced although nothing was printed")
    s.quit(main)
