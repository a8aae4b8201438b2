"""Every control of the output tools' windows does something a user sees: with two pictures
imported and ticked, PDF, searchable PDF, text and table recognition, TIFF, PNG, BMP and printing
each open their window, whose named controls are clicked in turn (Start aside, which the tools'
own scenarios run), and a window opens, a control changes or the window's picture changes."""

from scenarios._tool_windows import census_tools, first_page_paging

BUTTONS = ("pdf_quick", "pdf_double", "batch_ocr", "batch_ocr_excel", "batch_TIFF", "batch_PNG", "batch_BMP",
           "batch_Print")


def run(s):
    census_tools(s, BUTTONS, checks={"pdf_quick": first_page_paging(False, False, True, True)})
