"""Quitting while an online service answers a byte every 10 s: the program asks the scanner service
for a pushed message once the main window is up, and that service trickles its reply. The user
closes the program and confirms: it must be gone within a few seconds, not wait for the service
("Please wait…" stayed for over a minute)."""

import os
import subprocess
import sys
import time

from harness import check, wait_for
from harness.wait import TIME_SCALE

# The program's own end (working folders, the image server, the log) takes a few seconds in the
# sanitizer build; waiting for the service took minutes.
QUIT_SECONDS = 12


def certificates(folder):
    """A test authority and a certificate for localhost it signed, made with openssl."""
    os.makedirs(folder)

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], cwd=folder, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Orvex acceptance authority")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(folder, "names.ext"), "w") as names:
        names.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "names.ext")


def run(s):
    service = os.path.join(s.work, "service")
    certificates(os.path.join(service, "certificates"))
    # The scripted server of the HTTP tests: its push reply trickles a byte every 10 s.
    with open(os.path.join(service, "push-reply"), "w") as reply:
        reply.write("#stream trickle:10000")
    port_file = os.path.join(service, "port")
    server = subprocess.Popen([sys.executable, os.path.join(s.source_dir, "platform", "http", "tests", "test_server.py"),
                               "--port-file", port_file, "--log", os.path.join(service, "requests.log"),
                               "--cert", os.path.join(service, "certificates", "server.pem"),
                               "--key", os.path.join(service, "certificates", "server.key")],
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(service, "server.log"), "w"))
    try:
        port = wait_for(lambda: open(port_file).read().strip(), "the scanner service to listen", 30)
        program_ini = os.path.join(service, "program.ini")
        with open(os.path.join(s.source_dir, "resources", "program.ini")) as shipped, open(program_ini, "w") as ini:
            for line in shipped:
                if line.startswith("ScannerService"):
                    line = f"ScannerService = https://localhost:{port}/\n"
                elif line.startswith("CaFile"):
                    line = f"CaFile = {os.path.join(service, 'certificates', 'ca.pem')}\n"
                ini.write(line)

        main = s.start(env={"ORVEX_PROGRAM_INI": program_ini})
        wait_for(lambda: "v_q.do" in open(os.path.join(service, "requests.log")).read(),
                 "the program to ask the scanner service for a pushed message", 120)
        s.shot("main-window-while-the-service-trickles")

        main.click("closebtn")
        box = s.wait_window("MsgDialog")
        s.check_dialog(box, main)
        s.shot("quit-question")
        box.click("OkButton")
        confirmed = time.monotonic()
        wait_for(lambda: s.program.exit_code() is not None, "the program to end after OK", 120)
        took = time.monotonic() - confirmed
        s.log(f"the program ended {took:.1f} s after OK")
        check(took < QUIT_SECONDS * TIME_SCALE,
              f"the program took {took:.0f} s to end after OK while the service trickled")
        check(s.program.exit_code() == 0, f"the program ended with code {s.program.exit_code()}")
    finally:
        server.terminate()
        server.wait(10)
