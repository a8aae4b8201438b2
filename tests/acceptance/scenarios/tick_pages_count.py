"""Ticking pages one by one: the page list's count follows each check box ticked by hand
("1/2", then "2/2") and unticked again ("1/2")."""

from scenarios._pages import start_with_corner_pages, wait_for


def tick(s, main, index, count):
    # An entry's check box has its place once the list has laid the entry out.
    box = wait_for(lambda: next((c for c in main.controls(list_name="pic_list", item=index)
                                 if c.cls == "CheckBoxUI" and c.clickable), None),
                   f"the check box of page {index + 1} laid out")
    s.log(f"click {box} in {main}")
    s.display.click(*box.center)
    main.wait_control("SelectNum", lambda c: c.text == f"{count}/2", f"{count} of 2 pages ticked")


def run(s):
    main = start_with_corner_pages(s, ["a.jpg", "b.jpg"])
    tick(s, main, 1, 1)
    tick(s, main, 0, 2)
    s.shot("both-ticked")
    tick(s, main, 1, 1)
    s.quit(main)
