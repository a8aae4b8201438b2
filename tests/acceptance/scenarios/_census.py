"""What the main window's census scenarios share: two pictures imported, the first shown, and the
main window's controls that do nothing on purpose or by a known fault."""

from scenarios._pages import start_with_corner_pages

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
    """The main window with two imported pictures in its list, the first shown. The census clicks
    nothing in the list: the middle of the highlighted entry is its Delete button."""
    main = start_with_corner_pages(s, ["page1.jpg", "page2.jpg"])
    s.wait_picture(main.control("imgpanel").rect, "the page view")
    s.shot("pages")
    return main


def in_tool_bar(main):
    """Whether a control sits in the tool bar below the page view (a test for Census.run)."""
    x, y, width, height = main.control("imgpanel").rect
    return lambda c: c.rect[1] >= y + height and x <= c.rect[0] < x + width
