"""Going through the page list with the keyboard: three pictures imported, the first page (which the
import ends by showing) clicked by its name; Down shows the second page and then the third in the
page view, Down at the last page stays there, and Up goes back to the second. The highlight moves
with the page shown."""

import os

from harness import check, wait_for
from harness.checks import words
from harness.pictures import PAGE_TEXTS, text_page

def highlighted(main):
    labels = [c for c in main.controls(name="TreeNode_Ver_Selected_TEXT") if c.visible]
    return labels[0].text if len(labels) == 1 else None


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    names = [f"page{n + 1}.jpg" for n in range(3)]
    for name, lines in zip(names, PAGE_TEXTS):
        text_page(os.path.join(folder, name), lines)
    main = s.start()
    main.click("AddFile")
    s.choose_files(main, folder, names)
    wait_for(lambda: len(main.items("pic_list")) == 3, "three pages in the list")
    # The import ends by highlighting its first page, whose middle is then its Delete button: the
    # click goes to the page's name once the entry has grown.
    wait_for(lambda: highlighted(main) == names[0], "the first page highlighted after the import", 120)
    main.click("TreeNode_Ver_Selected_TEXT", item=0, list_name="pic_list")
    view = main.control("imgpanel").rect
    s.wait_words(view, words(" ".join(PAGE_TEXTS[0])), "the page view")

    for key, shown in (("Down", 1), ("Down", 2), ("Down", 2), ("Up", 1)):
        s.key(key)
        wait_for(lambda: highlighted(main) == names[shown], f"{names[shown]} highlighted after {key}")
        s.wait_words(view, words(" ".join(PAGE_TEXTS[shown])), f"the page view after {key}")
        s.shot(f"{key.lower()}-{names[shown]}")
    check(main.control("SelectNum").text == "0/3", f"the keys ticked pages: {main.control('SelectNum')}")
    s.quit(main)
