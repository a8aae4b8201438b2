"""Adding a loose page to pages already listed: after a first picture is imported the empty list's
card is gone, and "Add files" under the page list opens the file chooser again; the second picture
comes in after the first, both listed and kept byte for byte."""

import os

from harness import check, wait_for
from harness.checks import files_under, md5
from harness.pictures import PAGE_TEXTS, text_page


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    first, loose = (text_page(os.path.join(folder, name), lines)
                    for name, lines in zip(("book.jpg", "loose.jpg"), PAGE_TEXTS))
    main = s.start()
    main.click("AddFile")
    s.choose_files(main, folder, ["book.jpg"])
    wait_for(lambda: len(main.items("pic_list")) == 1, "the first page in the list", 120)
    main.wait_control("AddFile", lambda c: not c.visible, "hidden once there are pages")

    main.click("AddFileToList")
    s.choose_files(main, folder, ["loose.jpg"])
    wait_for(lambda: len(main.items("pic_list")) == 2, "both pages in the list", 120)
    main.wait_control("SelectNum", lambda c: c.text == "0/2", "0 of 2 pages ticked")
    names = [c.text for c in sorted(main.controls(list_name="pic_list"), key=lambda c: c.item)
             if c.text.endswith(".jpg")]
    check(names == ["book.jpg", "loose.jpg"], f"the list shows {names}")
    main.wait_control("AddFileToList", what="clickable again")
    s.shot("loose-page-added")
    for picture in (first, loose):
        copies = files_under(s.program.home, "^" + os.path.basename(picture) + "$")
        check(copies and all(md5(copy) == md5(picture) for copy in copies),
              f"the copies of {picture} are {copies}, not the same bytes")
    s.quit(main)
