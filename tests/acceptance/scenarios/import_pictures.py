"""Importing a user's own pictures: Add files opens the file chooser over the main window; the
three pages chosen there come into the page list in their order, each kept byte for byte, the
first shown in the page view and every tile of the thumbnails view showing its page."""

import os
import re

from harness import check, wait_for
from harness.checks import files_under, md5, words
from harness.pictures import PAGE_TEXTS, text_page


def run(s):
    folder = os.path.join(s.work, "my pictures")
    os.makedirs(folder)
    pictures = [text_page(os.path.join(folder, f"page{n + 1}.jpg"), lines) for n, lines in enumerate(PAGE_TEXTS)]
    main = s.start()
    main.click("AddFile")
    s.choose_files(main, folder, [os.path.basename(p) for p in pictures])

    wait_for(lambda: len(main.items("pic_list")) == 3, "three pages in the list")
    main.wait_control("SelectNum", lambda c: c.text == "0/3", "0 of 3 pages ticked")
    main.wait_control("AddFile", lambda c: not c.visible, "hidden once there are pages")
    listed = [main.controls(list_name="pic_list", item=i, text=re.compile(r"\.jpg$")) for i in range(3)]
    check([c[0].text for c in listed if c] == ["page1.jpg", "page2.jpg", "page3.jpg"],
          f"the list shows {[c[0].text if c else None for c in listed]}")
    s.wait_words(main.control("imgpanel").rect, words(" ".join(PAGE_TEXTS[0])), "the page view")
    s.shot("imported")

    # The program works on copies; each is the user's picture, byte for byte.
    for picture in pictures:
        copies = files_under(s.program.home, "^" + os.path.basename(picture) + "$")
        check(copies and all(md5(copy) == md5(picture) for copy in copies),
              f"the copies of {picture} are {copies}, not the same bytes")

    main.click("Thumbnail")
    for index in range(3):
        s.wait_picture(lambda: main.control("sub_ThumbImage", item=index).rect, f"the thumbnail of page {index + 1}")
    s.shot("thumbnails")
    s.quit(main)
