"""Storage folder on a desktop with nothing to open a folder (xdg-open answers that nothing can):
the program says so in a message over the main window, naming the folder, instead of doing
nothing; after OK the program goes on."""

import os

from harness import check

CANNOT = "Nothing on this system could open it (xdg-open failed): install a file manager or a web browser."


def run(s):
    tools = os.path.join(s.work, "bin")
    os.makedirs(tools)
    opener = os.path.join(tools, "xdg-open")
    with open(opener, "w") as script:
        script.write("#!/bin/sh\nexit 3\n")
    os.chmod(opener, 0o755)
    main = s.start(env={"PATH": tools + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
    main.click("OpenLocalPostion")
    box = s.wait_window("MsgDialog")
    s.check_dialog(box, main)
    told = box.shown_text("MsgContent").split("\n")
    check(len(told) == 3 and told[0] == "Cannot open:" and told[2] == CANNOT and
          told[1].startswith(s.program.home), f"Storage folder said {told!r}")
    s.shot("nothing-opens-the-folder")
    box.click("OkButton")
    box.wait_gone()
    s.quit(main)
