"""Renaming ticked pages into another folder: Start in the Rename window asks for the folder the
renamed pages go to in a chooser titled "Choose the target folder" (not the storage folder's
title); the folder typed there receives both pages under the new names."""

import os

from harness import check

from scenarios._pages import corner_page, import_files, listed, tick_all

CHOOSER_UNOWNED = "the file chooser has no parent window"


def run(s):
    folder = os.path.join(s.work, "pictures")
    target = os.path.join(s.work, "renamed")
    os.makedirs(folder)
    os.makedirs(target)
    for name in ("a.jpg", "b.jpg"):
        corner_page(os.path.join(folder, name))
    main = s.start()
    import_files(s, main, folder, ["a.jpg", "b.jpg"])
    listed(main, 2)
    tick_all(s, main, 2)
    main.click("batch_rename")
    rename = s.wait_window("UIRenameDialog")
    s.check_dialog(rename, main)
    rename.click("RenameCheckButton")
    chooser = s.wait_window(title="Choose the target folder")
    s.check_dialog(chooser, rename, known_unowned=CHOOSER_UNOWNED)
    s.type(target)
    s.shot("target-chooser")
    s.key("Return")
    chooser.wait_gone()
    written = s.wait_file(os.path.join(target, "*.jpg"), count=2)
    check(len(written) == 2, f"the target folder holds {os.listdir(target)}")
    s.quit(main)
