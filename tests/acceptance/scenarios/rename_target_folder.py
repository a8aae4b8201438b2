"""Renaming ticked pages into another folder: Start in the Rename window asks for the folder the
renamed pages go to in a chooser titled "Choose the target folder" (not the storage folder's
title); the folder typed there receives both pages under the new names, and the run ends with its
notice."""

import os

from harness import check

from scenarios._pages import message, start_with_corner_pages, tick_all


def run(s):
    target = os.path.join(s.work, "renamed")
    os.makedirs(target)
    main = start_with_corner_pages(s, ["a.jpg", "b.jpg"])
    tick_all(s, main, 2)
    main.click("batch_rename")
    rename = s.wait_window("UIRenameDialog")
    s.check_dialog(rename, main)
    rename.click("RenameCheckButton")
    chooser = s.wait_window(title="Choose the target folder")
    s.check_dialog(chooser, rename)
    s.type(target)
    s.shot("target-chooser")
    s.key("Return")
    chooser.wait_gone()
    written = s.wait_file(os.path.join(target, "*.jpg"), count=2)
    check(len(written) == 2, f"the target folder holds {os.listdir(target)}")
    text = message(s, main)
    check(text == "Batch rename finished", f"the rename ends with {text!r}")
    s.quit(main)
