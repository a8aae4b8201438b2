"""An import of pictures and files that are none tells, in one message once it ends, which files
were not added and why, every line of it readable in the box; only the picture becomes a page: a
0-byte file, a letter named .jpg, a PNG named .jpg and a JPEG over 10 MiB are named with their
reasons, and none of them is copied or listed."""

import os
import subprocess

from harness import check
from harness.checks import files_under, md5, picture
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    good = _pages.corner_page(os.path.join(folder, "good.jpg"))
    open(os.path.join(folder, "empty.jpg"), "wb").close()
    with open(os.path.join(folder, "letter.jpg"), "w") as letter:
        letter.write("Dear reader, this is a letter, not a picture.\n")
    subprocess.run(["convert", "-size", "200x100", "xc:blue", "png:" + os.path.join(folder, "png.jpg")], check=True)
    big = _pages.corner_page(os.path.join(folder, "big.jpg"))
    with open(big, "ab") as padding:  # a whole JPEG with data after its end, past 10 MiB
        padding.truncate(10 * 1024 * 1024 + 1)
    names = ["good.jpg", "empty.jpg", "letter.jpg", "png.jpg", "big.jpg"]

    main = s.start()
    _pages.import_files(s, main, folder, names)
    box = s.wait_window("MsgDialog", timeout=120)
    s.check_dialog(box, main)
    told = box.shown_text("MsgContent")
    lines = told.split("\n")
    check(lines[0] == "These files were not added:", f"the import's summary begins {lines[0]!r}")
    expected = {"empty.jpg: The file is empty (0 bytes).", "letter.jpg: It is not a JPEG picture.",
                "png.jpg: It is a PNG picture named .jpg.", "big.jpg: The picture is larger than 10 MiB."}
    check(set(lines[1:]) == expected and len(lines) == 5, f"the import's summary says {told!r}")
    # The last line (in file name order) shows, not only the first ones the skin's size holds.
    s.wait_words(box.control("MsgContent").rect, {"png", "named"}, "the summary's last line")
    s.shot("summary")
    box.click("OkButton")
    box.wait_gone()

    _pages.listed(main, 1)
    texts = [c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".jpg")]
    check(texts == ["good.jpg"], f"the list shows {texts}, not the one picture")
    copies = files_under(s.program.home, "^" + "|".join(n.replace(".", r"\.") for n in names) + "$")
    check(copies and all(os.path.basename(c) == "good.jpg" and md5(c) == md5(good) for c in copies),
          f"the program keeps {copies}, not only copies of good.jpg byte for byte")
    check(picture(good) == ("JPEG", 400, 300), f"good.jpg is now {picture(good)}")
    s.shot("one-page")
    check(not _pages.box_ids(s), "a second message followed the summary")
    s.quit(main)
