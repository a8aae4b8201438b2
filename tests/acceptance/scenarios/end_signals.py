"""A log-out's SIGTERM and a terminal's Ctrl+C end the program within a few seconds whatever it
shows, as its close path does: SIGTERM while the quit question (a modal box) waits, SIGINT while
Qt's file chooser is open. Each time the program ends with the signal's exit code, its image
server ends with it, the working folders are gone and the log tells why; the next start is clean."""

import os
import signal
import time

from harness import check, wait_for


def ended_by(s, number, temp):
    started = time.monotonic()
    os.kill(s.program.pid, number)
    wait_for(lambda: s.program.exit_code() is not None, f"the program to end on signal {number}", 10)
    took = time.monotonic() - started
    check(s.program.exit_code() == 128 + number, f"the program ended with code {s.program.exit_code()}")
    wait_for(lambda: not s.program.processes(), "the image server to end with the program", 10)
    check(not os.path.exists(temp), f"the working folders {temp} are left behind")
    check(f"Signal {number}: closing the program" in s.program.log_text(), "the log does not tell the signal")
    s.log(f"ended {took:.1f} s after signal {number}")


def run(s):
    main = s.start()
    temp = os.path.join(s.program.home, ".local", "share", "OrvexTemp")
    check(os.path.isdir(temp), f"no working folder {temp} while the program runs")
    main.click("closebtn")
    question = s.wait_window("MsgDialog")
    s.check_dialog(question, main)
    s.shot("quit-question")
    ended_by(s, signal.SIGTERM, temp)

    main = s.start()
    main.click("AddFile")
    chooser = s.wait_window(title="Open")
    s.check_dialog(chooser, main)
    s.shot("file-chooser")
    ended_by(s, signal.SIGINT, temp)
