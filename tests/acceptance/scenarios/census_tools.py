"""Every control of the tool bar below the page view does something a user sees: with two
pictures imported and the first shown, each tool, view and colour button is clicked in turn, and
each tool's own controls right after it (its turns, sliders, Save and Cancel), and a window opens,
a control changes or the window's picture changes; what opened is closed again. Each choice of
the popups (Fit, Colour mode) is made last, each with the popup opened again."""

from harness import check
from harness.census import Census
from scenarios._census import FAULTS, SKIP, in_tool_bar, main_with_pages

# Controls that do nothing here on purpose, and why.
NO_OPS = {
    "pic_src": "shows the picture before a colour conversion; the imported page has had none (it stays enabled)",
    "btnBarcode": "on a page without codes it turns itself off; the page_barcodes scenario reads a page with codes",
    "t_save": "saves the shown page's edits; each tool's Save has saved them before its turn (it stays enabled)",
}

# Page tools the skins hide: they only choose a tool mode in which the page view draws and saves
# nothing, so a user would see a button that does nothing.
HIDDEN = {
    "tool_fill": "the fill mode pans the page like the select tool",
    "tool_text": "the text mode pans the page like the select tool",
    "tool_erase": "its strokes are never painted or saved",
}


def run(s):
    main = main_with_pages(s)
    shown = [name for name in HIDDEN if any(c.visible for c in main.controls(name=name))]
    check(not shown, f"page tools that do nothing are shown: {shown}")
    def clipboard_picture():
        targets = s.display.run("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o", check=False)
        return "puts the page on the clipboard" if "image/" in targets else None

    effects = Census(s, main, no_ops=NO_OPS, faults=FAULTS, skip=SKIP,
                     shows={"tool_copy": clipboard_picture}).run(only=in_tool_bar(main))
    check(effects, "the census clicked nothing")
    s.quit(main)
