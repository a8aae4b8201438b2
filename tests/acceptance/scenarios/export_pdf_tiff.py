"""Export of two scanned pages of a letter: a PDF with one picture page each, and a multi-page grey
TIFF with LZW compression. Each window opens over the main window, names its file in the save
chooser and ends with its "Finished." notice; the files are read back by qpdf, pdfinfo,
pdfimages, tiffinfo and identify, and their pages by OCR."""

import os
import subprocess

from harness import check
from harness.checks import check_words, files_under, pdf_info, pdf_page_pictures, picture, picture_types, \
    picture_words, tiff_directories
from harness.pictures import demo_text_words
from harness.steps import scan_pages


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan_pages(s, main, 2)
    pages = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    sizes = [picture(page)[1:] for page in pages]
    letter = demo_text_words(s.source_dir, "letter")
    output = os.path.join(s.work, "exported")
    os.makedirs(output)

    main.click("list_select_Null")
    main.wait_control("SelectNum", lambda c: c.text == "2/2", "both pages ticked")
    export_pdf(s, main, os.path.join(output, "letter.pdf"), letter)
    export_tiff(s, main, os.path.join(output, "letter.tif"), sizes, letter)
    s.quit(main)


def finished(s, main):
    """The export's closing notice, owned by the main window once the export window has gone."""
    notice = s.wait_window("MsgDialog", timeout=120)
    s.check_dialog(notice, main)
    check(notice.shown_text("MsgContent") == "Finished.", f"the export ends with {notice.control('MsgContent')}")
    s.shot("finished")
    notice.click("OkButton")
    notice.wait_gone()


def export_pdf(s, main, path, letter):
    main.click("pdf_quick")
    window = s.wait_window("UIQuickPdfDialog")
    s.check_dialog(window, main)
    check(window.control("MultiLayerOutput").selected, "the PDF is not one file for all pages")
    s.wait_words(window.control("imgpanel").rect, {"harbour", "road", "allotments"}, "the page preview")
    s.shot("quick-pdf")
    window.click("StandardOKButton")
    s.save_file(window, path)
    finished(s, main)
    info = pdf_info(s.wait_file(path)[0])
    check(info.get("Pages") == "2", f"the PDF has {info.get('Pages')} pages")
    pictures = pdf_page_pictures(path)
    check([page for page, _, _ in pictures] == [1, 2], f"the PDF's pictures lie on pages {pictures}")
    first = os.path.join(s.work, "pdf-page")
    subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "150", "-png", "-singlefile", path, first], check=True)
    check_words(picture_words(first + ".png"), letter, "the PDF's first page")


def export_tiff(s, main, path, sizes, letter):
    main.click("batch_TIFF")
    window = s.wait_window("UISkinPickerDialog", title="Create TIFF")
    s.check_dialog(window, main)
    check(window.control("multilayer_image").selected, "the TIFF is not one multi-page file")
    window.click("TiffGray")
    window.click("CompressLZW")
    window.wait_control("TiffGray", lambda c: c.selected, "chosen")
    s.shot("tiff-window")
    window.click("ScanCheckButton")
    s.save_file(window, path)
    finished(s, main)
    directories = tiff_directories(s.wait_file(path)[0])
    check(len(directories) == 2, f"the TIFF holds {len(directories)} pages")
    for number, (directory, size) in enumerate(zip(directories, sizes), 1):
        check((directory.get("width"), directory.get("height")) == size,
              f"TIFF page {number} is {directory.get('width')}x{directory.get('height')}, its page {size}")
        check("LZW" in directory.get("Compression Scheme", ""), f"TIFF page {number}: {directory}")
        check(directory.get("Samples/Pixel") == "1" and directory.get("Bits/Sample") == "8",
              f"TIFF page {number} is not one 8-bit channel: {directory}")
    # Grey levels, whether written as grey or through a palette of greys.
    check(picture_types(path) == ["Grayscale", "Grayscale"], f"the TIFF's pages are {picture_types(path)}")
    check_words(picture_words(path), letter, "the TIFF's first page")
