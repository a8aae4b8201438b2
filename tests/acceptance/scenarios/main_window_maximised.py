"""The main window opens maximised, not full screen: it fills the work area the desktop leaves to
windows and the window manager knows it as maximised. Its restore button gives a normal window of
1280 x 800 that the window manager no longer calls maximised, with the maximise button in its
place; that button maximises it again."""

from harness import check, wait_for

MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def run(s):
    main = s.start()
    area = s.display.work_area()
    states = s.display.net_wm_state(main.id)
    check(MAXIMISED <= states and "_NET_WM_STATE_FULLSCREEN" not in states,
          f"the main window is not maximised, or is full screen: {states}")
    check(main.geometry()[:4] == area, f"the main window at {main.geometry()[:4]} is not the work area {area}")
    check(main.control("restorebtn").visible and not main.control("maxbtn").visible,
          f"the caption offers {main.control('restorebtn')} and {main.control('maxbtn')}")
    s.shot("maximised")

    main.click("restorebtn")
    wait_for(lambda: not MAXIMISED & s.display.net_wm_state(main.id) and main.geometry()[2:4] == (1280, 800),
             "the restored main window to be a normal window of 1280 x 800")
    main.wait_control("maxbtn", lambda c: c.clickable and not main.control("restorebtn").visible,
                      "offered instead of restore")
    x, y, width, height = main.geometry()[:4]
    check(x >= area[0] and y >= area[1] and x + width <= area[0] + area[2] and y + height <= area[1] + area[3],
          f"the restored window at {(x, y, width, height)} is not inside the work area {area}")
    s.shot("restored")

    main.click("maxbtn")
    wait_for(lambda: MAXIMISED <= s.display.net_wm_state(main.id) and main.geometry()[:4] == area,
             "the main window to be maximised over the work area again")
    main.wait_control("restorebtn", lambda c: c.clickable and not main.control("maxbtn").visible,
                      "offered instead of maximise")
    s.wait_main_window_placed(main)
    s.quit(main)
