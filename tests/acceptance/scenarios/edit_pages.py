"""Editing scanned pages in the main window: a quarter turn, a crop to a dragged frame, the page's
corner moved in the assisted edit, the black-and-white colour mode, and a page deleted into the
Trash. Each edit is saved to the page's file, which is read back; the page list follows."""

import os

from harness import check, wait_for
from harness.checks import colour_box, colour_spots, files_under, md5, picture, share_of_mid_grey
from harness.steps import scan_pages

# The assisted edit draws the page's outline in this green.
OUTLINE = "#00FF00"


def run(s):
    # A letter lying on the desk: each capture is the sheet cut from its photograph.
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan_pages(s, main, 4)
    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(len(pages) == 4, f"the storage folder holds {pages}")
    names = [os.path.basename(page) for page in pages]
    listed = [c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".jpg")]
    check(sorted(listed) == sorted(names), f"the list shows {listed}, the folder holds {names}")

    turn(s, main, pages[0])
    crop(s, main, pages[1])
    move_corner(s, main, pages[2])
    black_and_white(s, main, pages[3])
    delete_to_trash(s, main, pages[0])
    s.quit(main)


def highlighted(main):
    """The list's highlighted entry: the label with its name that only that entry shows."""
    labels = [c for c in main.controls(name="TreeNode_Ver_Selected_TEXT") if c.visible]
    return labels[0] if len(labels) == 1 else None


def show_page(s, main, page):
    """Clicks the page's entry in the list and waits until it is the one highlighted and shown."""
    name = os.path.basename(page)
    # The edit before may still run in its progress dialog, modal over the main window, which
    # would take the click.
    wait_for(lambda: [window.id for window in s.windows()][:1] == [main.id], "no dialog left over the main window")
    current = highlighted(main)
    if not current or current.text != name:
        main.click_item("pic_list", next(c.item for c in main.controls(list_name="pic_list") if c.text == name))
    wait_for(lambda: highlighted(main) and highlighted(main).text == name, f"{name} highlighted in the list")


def turn(s, main, page):
    show_page(s, main, page)
    _, width, height = picture(page)
    main.click("t2_Rotate")
    main.click("RotateR90")
    main.click("RotateSaveBtn")
    wait_for(lambda: picture(page)[1:] == (height, width), f"{page} saved turned to {height}x{width}")
    s.shot("turned")


def crop(s, main, page):
    show_page(s, main, page)
    _, width, height = picture(page)
    main.click("t2_cut")
    main.click("Cut_Option_CutOff")
    main.wait_control("Cut_Option_CutOff", lambda c: c.selected, "chosen")
    x, y, w, h = main.control("imgpanel").rect
    start, end = (x + w * 40 // 100, y + h * 25 // 100), (x + w * 60 // 100, y + h * 60 // 100)
    s.display.drag(start, end)
    s.shot("crop-frame")
    main.click("CutSaveBtn")
    wait_for(lambda: picture(page)[1] < width, f"{page} saved cropped")
    _, cut_width, cut_height = picture(page)
    # What was kept has the shape of the frame dragged on the screen.
    dragged = (end[0] - start[0]) / (end[1] - start[1])
    check(cut_height < height and abs(cut_width / cut_height - dragged) < 0.08 * dragged,
          f"{page} cropped to {cut_width}x{cut_height} from {width}x{height}; the frame's shape was {dragged:.2f}")
    s.shot("cropped")


def move_corner(s, main, page):
    show_page(s, main, page)
    before = md5(page)
    _, width, height = picture(page)
    main.click("auxProcess")
    main.wait_control("AucProcessSaveBtn2")
    panel = main.control("imgpanel").rect
    box = wait_for(lambda: colour_box(s.grab(), panel, OUTLINE), "the page's outline in the assisted edit")
    # The whole outline lies in the panel, above the edit's buttons, each corner within reach.
    check(box[1] >= panel[1] and box[1] + box[3] <= panel[1] + panel[3],
          f"the outline {box} runs past the panel {panel}")
    s.shot("assisted-edit")
    handles = wait_for(lambda: colour_spots(s.grab(), panel, OUTLINE), "the corners' handles")
    check(len(handles) == 4, f"the outline has handles at {handles}, not at its four corners")
    corner = min(handles, key=lambda point: point[0] + point[1])
    target = (corner[0] + box[2] // 6, corner[1] + box[3] // 6)
    s.display.drag(corner, target)
    # The handle ends near where the pointer let go (within a step of the drag).
    near = max(abs(target[0] - corner[0]), abs(target[1] - corner[1])) // 6
    wait_for(lambda: any(abs(hx - target[0]) <= near and abs(hy - target[1]) <= near
                         for hx, hy in colour_spots(s.grab(), panel, OUTLINE)), "the corner to follow the pointer")
    s.shot("corner-moved")
    main.click("AucProcessSaveBtn2")
    main.wait_control("AucProcessSaveBtn2", lambda c: not c.visible, "gone once saved")
    wait_for(lambda: md5(page) != before, f"{page} saved with its new corner")
    check(picture(page)[1:] != (width, height), f"{page} is still {width}x{height} after the corner moved")
    s.shot("corner-saved")


def black_and_white(s, main, page):
    show_page(s, main, page)
    greys = share_of_mid_grey(page)
    check(greys > 0.02, f"{page} has no greys to lose ({greys})")
    main.click("pic_throld")
    wait_for(lambda: share_of_mid_grey(page) < min(greys / 5, 0.005), f"{page} saved in black and white")
    s.shot("black-and-white")


def delete_to_trash(s, main, page):
    show_page(s, main, page)
    count = len(main.items("pic_list"))
    main.click("TreeNode_Delete", item=highlighted(main).item)
    dialog = s.wait_window(title="Delete")
    s.check_dialog(dialog, main)
    s.shot("delete-question")
    dialog.click("btnRemoveToTrash")
    dialog.wait_gone()
    wait_for(lambda: len(main.items("pic_list")) == count - 1, f"{count - 1} pages left in the list")
    name = os.path.basename(page)
    check(name not in [c.text for c in main.controls(list_name="pic_list")], f"{name} is still listed")
    check(not os.path.exists(page), f"{page} is still in the storage folder")
    trash = os.path.join(s.program.home, ".local", "share", "Trash")
    wait_for(lambda: os.path.exists(os.path.join(trash, "files", name)) and
             os.path.exists(os.path.join(trash, "info", name + ".trashinfo")), f"{name} in the Trash")
    s.shot("deleted")
