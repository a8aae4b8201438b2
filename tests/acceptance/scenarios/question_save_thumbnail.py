"""Saving through the question on leaving a page: in the thumbnails view the first of two pictures
is turned right and, unsaved, the second page is chosen; the program asks whether to save the
changes, OK saves the turned page, and its tile shows the turned page, not the old one."""

import os

from harness import check, wait_for
from harness.checks import colour_box, md5
from . import _pages


def red_corner(s, main):
    """Where the first tile shows its red corner block, and its shape: (x share of the tile, wider
    than tall), or None while there is none."""
    tile = main.control("sub_ThumbImage", item=0).rect
    box = colour_box(s.grab(), tile, "#FF0000")
    if not box:
        return None
    x, _, width, height = box
    return (x + width / 2 - tile[0]) / tile[2], width > height


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    first = _pages.corner_page(os.path.join(folder, "first.jpg"))
    _pages.corner_page(os.path.join(folder, "second.jpg"))
    main = s.start()
    _pages.import_files(s, main, folder, ["first.jpg", "second.jpg"])
    _pages.listed(main, 2)
    main.click("Thumbnail")
    for index in range(2):
        s.wait_picture(lambda: main.control("sub_ThumbImage", item=index).rect, f"the thumbnail of page {index + 1}")
    place = red_corner(s, main)
    check(place and place[0] > 0.5 and place[1], f"the first tile's red corner is at {place}, not at its right")
    before = md5(first)

    main.click("t2_Rotate")
    main.click("RotateR90")
    s.shot("turned-unsaved")
    s.click_at(*main.control("sub_ThumbImage", item=1).center)
    asked = _pages.message(s, main)
    check(asked == "Save the changes to this file?", f"the question on leaving the page was {asked!r}")
    wait_for(lambda: md5(first) != before, "the turned page to be saved")
    size = _pages.identify(first, "%w %h")
    check(size == "300 400", f"the saved page is {size}, not the turned page")
    # Turned right, the red block at the bottom right lies at the bottom left, taller than wide.
    def tile_turned():
        place = red_corner(s, main)
        return place and place[0] < 0.5 and not place[1]
    wait_for(tile_turned, "the first tile to show the turned page")
    s.shot("tile-turned")
    s.quit(main)
