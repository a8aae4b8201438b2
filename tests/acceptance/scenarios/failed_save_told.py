"""A page that cannot be saved says so and keeps the edit: a picture imported from a folder that
has since become unwritable is turned and saved; a message names the page and the reason, the
file stays as it was and the turned page stays on screen; once the folder can be written again,
Save writes the turned page."""

import os
import subprocess

from harness import check
from harness.checks import md5
from . import _pages


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    page = _pages.corner_page(os.path.join(folder, "first.jpg"))
    main = s.start()
    _pages.import_files(s, main, folder, ["first.jpg"])
    _pages.listed(main, 1)
    before = md5(page)
    # Even root cannot make a new file in an immutable folder.
    subprocess.run(["chattr", "+i", folder], check=True)
    try:
        main.click("t2_Rotate")
        main.click("RotateR90")
        s.shot("turned")
        main.click("RotateSaveBtn")
        told = _pages.message(s, main)
        check(told == "The page could not be saved:\nfirst.jpg\nThere is no permission to write there.\n"
              "The changes are still on screen, not saved.", f"the failed save said {told!r}")
        check(md5(page) == before, "the page's file changed although the save failed")
        s.shot("edit-kept")
    finally:
        subprocess.run(["chattr", "-i", folder], check=True)
    main.click("t_save")
    _pages.wait_for(lambda: md5(page) != before, "Save to write the page once the folder can be written")
    size = _pages.identify(page, "%w %h")
    check(size == "300 400", f"the saved page is {size}, not the turned page")
    check(_pages.corner_mean(page, 1, 300, 400) < 0.2, "the saved page is not the turned one")
    s.quit(main)
