"""The settings dialog's storage folder: the dialog opens over the main window and is not kept above
every window; its Change button opens the folder chooser above it, owned by it; the folder chosen
there shows in the dialog and is the setting the program keeps."""

import os
import re

from harness import check, wait_for


def run(s):
    chosen = os.path.join(s.work, "scans here")
    os.makedirs(chosen)
    main = s.start()
    before = {w.id for w in s.windows()}
    main.click("SettingBtn1")
    settings = s.wait_window("UISkinPickerDialog", title="Options", exclude=before)
    s.check_dialog(settings, main)
    states = s.display.net_wm_state(settings.id)
    check("_NET_WM_STATE_ABOVE" not in states, f"the settings dialog is kept above every window: {states}")

    settings.click("Settings_Scanner_Path")
    settings.wait_control("SelectPath")
    s.shot("storage-folder")
    settings.click("SelectPath")
    chooser = s.wait_window(title="Set the storage folder")
    s.check_dialog(chooser, settings)
    s.shot("folder-chooser")
    # The folder's path typed into the name field picks it.
    s.type(chosen)
    s.key("Return")
    chooser.wait_gone()
    s.check_dialog(settings, main)
    settings.wait_control("lab_Path", lambda c: c.text == chosen, f"showing {chosen}")
    s.shot("folder-chosen")

    config = os.path.join(s.program.info_folder(), "config.ini")
    kept = re.compile(r"^SavePath = (.*)$", re.M)

    def saved():
        with open(config, encoding="utf-8", errors="replace") as file:
            found = kept.search(file.read())
        return found and found.group(1) == chosen
    wait_for(saved, f"{config} to keep SavePath = {chosen}")

    settings.click("closebtn")
    settings.wait_gone()
    wait_for(lambda: s.display.active_window() == main.id, "the main window to be active again")
    s.quit(main)
