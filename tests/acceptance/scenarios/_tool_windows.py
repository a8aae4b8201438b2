"""What the census of the tool windows shares: every page ticked, then each tool button of the
main window's side panel opens its window, whose controls are clicked in turn."""

from harness import check
from harness.census import Census, dismiss
from scenarios._census import main_with_pages
from scenarios._pages import tick_all

# Buttons that start a tool's run on the ticked pages: its own scenarios check what it makes.
STARTS = {name: "starts the run on the ticked pages: the tool's own scenario checks its result" for name in (
    "ScanCheckButton", "ButtonOK", "OcrPromptCheckButton", "btnRemoveToTrash", "btnRemoveFromList", "RenameCheckButton",
    "StandardOKButton", "PrintBtn")}


def open_tool(s, main, button):
    before = {w.id for w in s.windows()}
    main.click(button)
    window = s.wait_window(exclude=before, title=None)
    s.log(f"{button} opens {window}")
    return window


def census_tools(s, buttons, no_ops=None, faults=None, checks=None):
    """Each tool window in turn: opened, its controls clicked, closed again."""
    main = main_with_pages(s)
    tick_all(s, main, 2)
    for button in buttons:
        if not main.control(button).clickable:
            s.log(f"{button} is not shown: {main.control(button)}")
            continue
        window = open_tool(s, main, button)
        check(window.cls, f"{button} opens {window}, not a window of the program")
        if checks and button in checks:
            checks[button](s, main, window)
            if window.id not in {w.id for w in s.windows()}:
                window = open_tool(s, main, button)
        census = Census(s, window, no_ops=(no_ops or {}).get(button), faults=(faults or {}).get(button), skip=STARTS,
                        reopen=lambda button=button: open_tool(s, main, button))
        census.run()
        if window.id in {w.id for w in s.windows()}:
            dismiss(s, census.window, census._park_point())
    s.quit(main)
