"""Every control of the output tools' windows does something a user sees: with two pictures
imported and ticked, PDF, searchable PDF, text and table recognition, TIFF, PNG, BMP and printing
each open their window, whose named controls are clicked in turn (Start aside, which the tools'
own scenarios run), and a window opens, a control changes or the window's picture changes."""

from scenarios._tool_windows import census_tools, first_page_paging

BUTTONS = ("pdf_quick", "pdf_double", "batch_ocr", "batch_ocr_excel", "batch_TIFF", "batch_PNG", "batch_BMP",
           "batch_Print")


# Rows of the recognition options' combos that set what the run writes and change nothing the
# window shows.
OCR_ROWS = {
    "Combo_OCR > PDF/A (*.pdf)": "writes an archival PDF instead of a plain one; the options shown are the same",
    **{f"Combo_OCR > {kind}": "the other version of the same kind of document; the options shown are the same"
       for kind in ("Word (*.docx)", "Word 97-2003 (*.doc)", "Excel (*.xlsx)", "Excel 97-2003 (*.xls)")},
    "Combo_ProcessType > Detect the resolution": "the run finds each picture's resolution; nothing to show before",
    "Combo_PDFQuality > Normal (50)": "the quality of the pictures in the PDF written",
    "Combo_PDFQuality > Best (100)": "the quality of the pictures in the PDF written",
}
OCR_ROWS.update({f"Combo_Papertype > {paper}": "the paper size of the document written" for paper in (
    "A2 (420 × 594 mm)", "A4 (210 × 297 mm)", "A5 (148 × 210 mm)", "B3 (353 × 500 mm)", "B4 (250 × 353 mm)",
    "B5 (176 × 250 mm)")})
NO_OPS = {button: OCR_ROWS for button in ("pdf_double", "batch_ocr", "batch_ocr_excel")}
NO_OPS["batch_Print"] = {
    "Combo_PaperSizeNorm": "its rows are not chosen one by one: over twenty paper sizes of a few shapes, most of "
                           "which look alike in the preview, take the census past its time on a loaded machine",
    # The picture is fitted to the page (the scale the dialog starts with): an upright page holds the
    # census's wide pages as wide as itself, with no room to move them sideways.
    **{f"Combo_AlignHor > {row}": "the picture fills the page's width at the starting scale, with no room to move"
       for row in ("Left", "Centre", "Right")},
}


def run(s):
    census_tools(s, BUTTONS, no_ops=NO_OPS, checks={"pdf_quick": first_page_paging(False, False, True, True)})
