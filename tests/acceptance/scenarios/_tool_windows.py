"""What the census of the tool windows shares: every page ticked, then each tool button of the
main window's side panel opens its window, whose controls are clicked in turn."""

from harness import check, wait_for
from harness.census import Census, dismiss
from scenarios._census import main_with_pages
from scenarios._pages import tick_all

# Buttons that start a tool's run on the ticked pages: its own scenarios check what it makes.
STARTS = {name: "starts the run on the ticked pages: the tool's own scenario checks its result" for name in (
    "ScanCheckButton", "ButtonOK", "OcrPromptCheckButton", "btnRemoveToTrash", "btnRemoveFromList", "RenameCheckButton",
    "StandardOKButton", "PrintBtn", "ProCutButtonOK")}


# The paging buttons of a window's page preview, by the ends of their names.
PAGING = {"First": "_First", "Previous": "_Preview", "Next": "_Nextview", "Last": "_Last"}


def first_page_paging(first, previous, next_page, last):
    """A check for census_tools: on the first ticked page of two, which of the window's First,
    Previous, Next and Last buttons are enabled; a button with nowhere to go is not."""
    wanted = dict(zip(PAGING, (first, previous, next_page, last)))

    def paging(s, main, window):
        shown = {}
        for control in window.controls():
            for word, end in PAGING.items():
                if control.cls == "ButtonUI" and control.visible and control.name.endswith(end):
                    shown[word] = control.enabled
        check(shown == wanted, f"on the first page {window} enables {shown} of its paging buttons, not {wanted}")
    return paging


# Pro cut shows an introduction over its window the first time: its tutorial button is counted,
# "Got it" leads on to the tool. (Book edge clipping does too, with book pages ticked.)
INTRODUCED = {"batch_procut"}
INTRODUCTION = "PopDialog"
# The tools whose introduction has been shown in this run.
introduced = set()


def open_tool(s, main, button):
    before = {w.id for w in s.windows()}
    main.click(button)
    if button in INTRODUCED and button not in introduced:
        introduced.add(button)
        introduction = s.wait_window(INTRODUCTION, exclude=before)
        Census(s, introduction, skip={"btnOk": "leads on to the tool's window"}).run()
        introduction.click("btnOk")
        introduction.wait_gone()
        before.add(introduction.id)
    window = s.wait_window(exclude=before)
    # Shown before it has written its controls, a tool's window has no class yet: waited for.
    window = wait_for(lambda: next((w for w in s.windows() if w.id == window.id and w.cls), None),
                      f"the controls of {window}")
    s.log(f"{button} opens {window}")
    return window


def census_tools(s, buttons, no_ops=None, faults=None, checks=None):
    """Each tool window in turn: opened, its controls clicked, closed again. checks: button ->
    check(s, main, window) run first, true when it has seen the tool end."""
    main = main_with_pages(s)
    tick_all(s, main, 2)
    for button in buttons:
        if not main.control(button).clickable:
            s.log(f"{button} is not shown: {main.control(button)}")
            continue
        window = open_tool(s, main, button)
        check(window.cls, f"{button} opens {window}, not a window of the program")
        if checks and button in checks:
            if checks[button](s, main, window):
                continue  # the check has seen the tool end
            if window.id not in {w.id for w in s.windows()}:
                window = open_tool(s, main, button)
        census = Census(s, window, no_ops=(no_ops or {}).get(button), faults=(faults or {}).get(button), skip=STARTS,
                        reopen=lambda button=button: open_tool(s, main, button))
        census.run()
        # Close reopens the window for the clicks after it: the window now is the census's.
        if census.window.id in {w.id for w in s.windows()}:
            dismiss(s, census.window, census._park_point())
    s.quit(main)
