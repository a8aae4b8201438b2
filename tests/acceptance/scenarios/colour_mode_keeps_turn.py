"""A colour mode keeps the pages' earlier edits: two imported pictures, both ticked, are turned
right with the batch tool's Turn and flip, then made grey with its Colour mode; each batch tool
says it is done, and the files on disk stay turned, now grey."""

import os

from harness import check
from harness.checks import md5
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    files = [_pages.corner_page(os.path.join(folder, name)) for name in ("first.jpg", "second.jpg")]
    main = s.start()
    _pages.import_files(s, main, folder, ["first.jpg", "second.jpg"])
    _pages.listed(main, 2)
    _pages.tick_all(s, main, 2)
    s.shot("two-pages-ticked")
    imported = {path: md5(path) for path in files}

    flip = _pages.batch_tool(s, main, "batch_flip")
    flip.click("RotateR90")
    flip.click("ScanCheckButton")
    done = _pages.message(s, main)
    check(done == "Turn and flip finished", f"the turn ended with {done!r}")
    for path in files:
        check(md5(path) != imported[path], f"{path} was not rewritten by the turn")
        check(_pages.identify(path, "%w %h") == "300 400", f"{path} after the turn: {_pages.identify(path, '%w %h')}")
        check(_pages.corner_mean(path, 1, 300, 400) < 0.2, f"{path}: the black block is not at the top right")

    modes = _pages.batch_tool(s, main, "batch_modal")
    modes.click("BatchGray")
    modes.wait_control("ScanCheckButton")
    s.shot("grey-chosen")
    modes.click("ScanCheckButton")
    done = _pages.message(s, main)
    check(done == "Colour mode finished", f"the colour mode ended with {done!r}")
    s.shot("grey-pages")
    for path in files:
        size_and_kind = _pages.identify(path, "%w %h %[channels]")
        check(size_and_kind == "300 400 gray", f"{path} after Grey: {size_and_kind}, not a turned grey page")
        check(_pages.corner_mean(path, 1, 300, 400) < 0.2, f"{path}: the turn was undone by the colour mode")
        check(_pages.corner_mean(path, 0, 300, 400) > 0.8, f"{path}: the top left is not white")
    s.quit(main)
