"""Reading the codes of a scanned page: the demo camera's delivery note is scanned; with its page
shown, "Barcodes" opens the barcode window over the main window listing the note's QR code and its
EAN-13, each with its copy button, the same codes zbarimg reads from the page file; "Barcodes"
again closes the window."""

import os
import subprocess

from harness import check, wait_for
from harness.checks import files_under
from harness.steps import scan_pages

QR = "ORVEX DEMO DELIVERY 4471 / 12 BOXES ARCHIVAL FOLDERS"
EAN = "2004471000123"


def run(s):
    main = s.start(camera=s.demo_camera("09-codes.jpg"))
    scan_pages(s, main, 1)
    page = files_under(os.path.join(s.program.home, "Documents"), r"\.jpg$")
    check(len(page) == 1, f"the storage folder holds {page}")
    read = subprocess.run(["zbarimg", "-q", "--raw", page[0]], capture_output=True, text=True).stdout.split("\n")
    check({QR, EAN} <= set(read), f"zbarimg reads {read} from the page")
    s.wait_picture(main.control("imgpanel").rect, "the page view")

    main.click("btnBarcode")
    codes = s.wait_window("UIBarcodeWnd")
    s.check_dialog(codes, main)

    def listed():
        rows = sorted(c.text for c in codes.controls() if c.visible and c.text in (QR, EAN))
        copies = [c for c in codes.controls(name="btnCopySingle") if c.visible]
        return rows == sorted([QR, EAN]) and len(copies) == 2
    wait_for(listed, "the note's two codes, each with its copy button, in the barcode window")
    s.shot("barcode-window")

    main.click("btnBarcode")
    codes.wait_gone()
    check(not main.control("btnBarcode").selected, "Barcodes still on after its window closed")
    s.quit(main)
