"""Every control of the main window's title bar, side panel and page list does something a
user sees: with two pictures imported and the first shown, each named button, option and field
there is clicked in turn (those a click reveals right after it), and a window opens, a control
changes or the window's picture changes; what opened is closed again. Minimise is checked as a
user brings the window back, Close as the user ends with it."""

from harness import check, wait_for
from harness.census import Census
from scenarios._census import FAULTS, SKIP, in_tool_bar, main_with_pages


def run(s):
    main = main_with_pages(s)
    # The tool bar below the page view is the census_tools scenario's.
    tool_bar = in_tool_bar(main)
    effects = Census(s, main, faults=FAULTS, skip=SKIP).run(only=lambda c: not tool_bar(c))
    check(effects, "the census clicked nothing")

    main.click("minbtn")
    wait_for(lambda: "_NET_WM_STATE_HIDDEN" in s.display.net_wm_state(main.id), "the main window to be minimised")
    s.display.run("xdotool", "windowactivate", "--sync", str(main.id))
    s.wait_main_window_placed(main)
    s.quit(main)
