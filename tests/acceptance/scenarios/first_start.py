"""First start in a fresh home: the splash, then the main window in English filling the work area,
its page list empty with the tip to add pages; then quit, which asks first and ends the program
and its image server."""

import re

from harness import check
from harness.session import START_TIMEOUT

# Chinese, the language the skins are written in, must not show through in the English interface.
CJK = re.compile(r"[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]")


def run(s):
    s.launch()
    s.wait_window("SetupWindowLibary", timeout=START_TIMEOUT)
    s.shot("splash")
    main = s.wait_window("MainWindow", timeout=START_TIMEOUT)
    s.wait_main_window_placed(main)
    history = s.history()
    check("SetupWindowLibary" in history and history.index("SetupWindowLibary") < history.index("MainWindow"),
          f"the splash was not shown before the main window: windows shown {history}")

    check(main.title == "Tavo Orvex", f"the main window's title is {main.title!r}")
    x, y, width, height, state = main.geometry()
    check(state == "IsViewable", f"the main window is {state}")
    # Maximised (or full screen): it covers the work area the desktop leaves to windows.
    area = s.display.work_area()
    check((x, y, width, height) in (area, (0, 0) + s.display.screen_size()),
          f"the main window at {(x, y, width, height)} does not fill the work area {area}")
    states = s.display.net_wm_state(main.id)
    check({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= states or
          "_NET_WM_STATE_FULLSCREEN" in states, f"the main window is neither maximised nor full screen: {states}")
    check(s.display.active_window() == main.id, "the main window is not the active window")

    # What a newcomer reads: English texts, no pages yet and the way to get some.
    add = main.wait_control("AddFile")
    check(add.text == "Add files", f"the empty page view offers {add}")
    check(main.control("labelPageList").text == "Pages", f"page list heading {main.control('labelPageList')}")
    check(main.control("SelectNum").text == "0/0", f"page count {main.control('SelectNum')}")
    check(main.items("pic_list") == [], f"the page list of a fresh home is not empty: {main.items('pic_list')}")
    shown_texts = [c.text for c in main.controls() if c.visible and c.text]
    chinese = [text for text in shown_texts if CJK.search(text)]
    check(not chinese, f"the English interface shows Chinese texts: {chinese}")
    s.shot("main-window")

    s.quit(main)
