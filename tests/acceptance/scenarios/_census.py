"""What the main window's census scenarios share: two pictures imported, the first shown, and the
main window's controls that do nothing on purpose or by a known fault."""

import os

from scenarios._pages import corner_page, import_files, listed

# Controls a fault leaves dead; the census fails once they work, so that the note goes with it.
FAULTS = {
    "CustomBtn": "CustomBtn opens nothing",
}
# Controls the census leaves to a step of its own: they end the window or the run.
SKIP = {
    "closebtn": "ends the program: the last step",
    "minbtn": "minimises the window: a step of its own",
}


def main_with_pages(s):
    """The main window with two imported pictures in its list, the first shown."""
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    names = [os.path.basename(corner_page(os.path.join(folder, f"page{n}.jpg"))) for n in (1, 2)]
    main = s.start()
    import_files(s, main, folder, names)
    listed(main, 2)
    main.click_item("pic_list", 0)
    s.wait_picture(main.control("imgpanel").rect, "the page view")
    s.shot("pages")
    return main


def in_tool_bar(main):
    """Whether a control sits in the tool bar below the page view (a test for Census.run)."""
    x, y, width, height = main.control("imgpanel").rect
    return lambda c: c.rect[1] >= y + height and x <= c.rect[0] < x + width
