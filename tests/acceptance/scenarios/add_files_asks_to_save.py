"""Adding files while the shown page has an unsaved edit asks first: an imported picture is turned
right and, unsaved, "Add files" under the list is clicked; the program asks whether to save the
changes, OK saves the turned page, and the file chooser then adds the second picture."""

import os

from harness import check
from harness.checks import md5
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    first = _pages.corner_page(os.path.join(folder, "first.jpg"))
    second = _pages.corner_page(os.path.join(folder, "second.jpg"))
    main = s.start()
    _pages.import_files(s, main, folder, ["first.jpg"])
    _pages.listed(main, 1)
    before = md5(first)

    main.click("t2_Rotate")
    main.click("RotateR90")
    s.shot("turned-unsaved")
    main.click("AddFileToList")
    asked = _pages.message(s, main)
    check(asked == "Save the changes to this file?", f"adding files asked {asked!r}")
    # The save runs after the box has gone: a loaded machine may take a moment over it.
    _pages.wait_for(lambda: md5(first) != before and _pages.identify(first, "%w %h") == "300 400",
                    "the turned page saved as 300 x 400")
    s.choose_files(main, folder, ["second.jpg"])
    _pages.listed(main, 2)
    check(_pages.identify(second, "%w %h") == "400 300", "the added picture changed")
    s.shot("both-listed")
    s.quit(main)
