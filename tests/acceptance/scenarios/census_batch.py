"""Every control of the batch tools' windows does something a user sees: with two pictures
imported and ticked, each batch tool of the side panel opens its window, whose named buttons,
options, boxes and fields are clicked in turn (Start aside, which the tools' own scenarios run),
and a window opens, a control changes or the window's picture changes. The standard size window's
preview shows the paper of its settings on every page."""

from harness import check, wait_for
from harness.checks import colour_box, screen_words
from scenarios._tool_windows import census_tools, first_page_paging

BUTTONS = ("batch_modal", "batch_flip", "batch_procut", "optBatchEdgeClipping", "batch_standard", "batch_FillHole",
           "batch_EraseHandwritten", "batch_rename", "batch_HueContrast", "batch_watermark", "batch_delete")

# Controls that do nothing when clicked, by the tool button of their window, and why.
NO_OPS = {
    "batch_procut": {"btnQ": "shows its help while the pointer rests on it; a click does nothing"},
    # The preview is the paper's shape, the same at any resolution, and blank until a fit is chosen
    # (the census puts the fit back to none after its rows), with nothing on it to align.
    "batch_standard": {
        **{f"Combo_DPI > {dpi}": "the resolution of the pages written; the paper looks the same at any"
           for dpi in (150, 200, 300, 400, 600)},
        **{f"Combo_align_{way} > {row}": "places the page on the paper, which is blank while no fit is chosen"
           for way, rows in (("hor", ("Left", "Centre", "Right")), ("ver", ("Top", "Middle", "Bottom")))
           for row in rows},
    },
}


def flip_texts_whole(s, main, window):
    """Rotate and flip names its five ways in full, none cut at its edges."""
    texts = [c for c in window.controls() if c.name.endswith("_") and c.cls == "OptionUI"]
    x = min(c.rect[0] for c in texts)
    y = min(c.rect[1] for c in texts)
    right = max(c.rect[0] + c.rect[2] for c in texts)
    bottom = max(c.rect[1] + c.rect[3] for c in texts)
    read = screen_words(s.grab(), (x, y, right - x, bottom - y))
    # The chosen way is drawn in orange, which the reading may miss; the others are read whole.
    wanted = {"rotate", "right", "flip", "vertically", "horizontally"}
    check(wanted <= read, f"Rotate and flip shows {sorted(read)} of its choices, not all of {sorted(wanted)}")
    s.shot("rotate-and-flip")


def no_book_pages(s, main, window):
    """Book edge clipping, with ticked pages that are no book's halves, says so and closes (its
    window's controls, which need a book's pages, are not counted here)."""
    message = window if window.cls == "MsgDialog" else s.wait_window("MsgDialog")
    # The message's text is written once the dialog has laid it out, after the dialog shows.
    wait_for(lambda: "book pages" in " ".join(c.text for c in message.controls()),
             f"book edge clipping without book pages to say so in {message}")
    s.shot("no-book-pages")
    message.click("OkButton")
    wait_for(lambda: not [w for w in s.windows() if w.cls == "CBatchEdgeClipping" or w.id == message.id],
             "book edge clipping to close")
    return True


def rename_target_title(s, main, window):
    """Rename asks for the folder its renamed pages go to under that name, not as the storage folder."""
    window.click("RenameCheckButton")
    chooser = s.wait_window(title="Choose the target folder")
    s.shot("rename-target")
    s.key("Escape")
    chooser.wait_gone()


def standard_paper(paging):
    """The standard size window's preview is the paper the page goes on (A4 upright, blank while no
    fit is chosen), as tall as its panel, on the first page and on each page it goes to; then the
    paging check."""
    def check_paper(s, main, window):
        paging(s, main, window)
        panel = window.control("imgpanel").rect

        def paper():
            box = colour_box(s.grab(), panel, "#FFFFFF", fuzz=1)
            return box if box and abs(box[2] / box[3] - 210 / 297) < 0.03 and box[3] >= panel[3] - 12 else None
        for step in (None, "Format_Nextview", "Format_First"):
            if step:
                window.click(step)
            box = wait_for(paper, f"an upright A4 paper as tall as the preview ({panel}) after {step or 'opening'}",
                           interval=0.5)
            s.log(f"standard size preview after {step or 'opening'}: {box}")
        s.shot("standard-size-paper")
    return check_paper


def run(s):
    # Previous and next go round from the ends; first has nowhere to go on the first page.
    wrapping = first_page_paging(False, True, True, True)
    census_tools(s, BUTTONS, no_ops=NO_OPS, checks={"batch_flip": flip_texts_whole, "batch_rename": rename_target_title,
                                     "batch_modal": wrapping, "batch_standard": standard_paper(wrapping),
                                     "batch_HueContrast": wrapping, "optBatchEdgeClipping": no_book_pages})
