"""Importing pictures that cannot be pages: among a user's pictures are two whose headers declare
65500 x 65500 and 20000 x 20000 pixels in a few kilobytes, one cut short at 40 % of its bytes, and
a phone picture with its own data after the end marker. The import takes the good page and the
phone picture, shows the first, and tells in one message which files were not added and why; the
program stays small and answers."""

import os
import struct

from harness import check
from harness.checks import files_under
from . import _pages

# Resident memory the program may reach: the huge pictures alone would take gigabytes.
MOST_RESIDENT_MB = 1500


def with_size(jpeg, width, height):
    """The JPEG's bytes with its frame header declaring width x height."""
    at = 2
    while at + 4 <= len(jpeg):
        marker, length = jpeg[at + 1], struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            return jpeg[:at + 5] + struct.pack(">HH", height, width) + jpeg[at + 9:]
        at += 2 + length
    raise AssertionError("no frame header")


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024
    return 0


def run(s):
    folder = os.path.join(s.work, "pictures")
    os.makedirs(folder)
    page = _pages.corner_page(os.path.join(folder, "page.jpg"), 1200, 900)
    with open(page, "rb") as source:
        whole = source.read()
    made = {
        "phone.jpg": whole + b"\x5a" * 300_000,
        "huge.jpg": with_size(whole[:4096], 65500, 65500),
        "bomb.jpg": with_size(whole[:4096], 20000, 20000),
        "cut.jpg": whole[:len(whole) * 2 // 5],
    }
    for name, content in made.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)
    main = s.start()
    _pages.import_files(s, main, folder, ["page.jpg", "huge.jpg", "phone.jpg", "cut.jpg", "bomb.jpg"])
    told = _pages.message(s, main)
    lines = told.split("\n")
    check(lines[0] == "These files were not added:", f"the import said {told!r}")
    check(sorted(lines[1:]) == ["bomb.jpg: The picture is too large to open.",
                                "cut.jpg: The picture file is cut short.",
                                "huge.jpg: The picture is too large to open."],
          f"the files left out were told as {lines[1:]}")
    _pages.listed(main, 2)
    s.wait_picture(lambda: main.control("imgpanel").rect, "the first page in the page view")
    s.shot("imported")
    for name in made:
        copies = files_under(s.program.home, "^" + name + "$")
        check(bool(copies) == (name == "phone.jpg"), f"copies of {name}: {copies}")
    resident = resident_mb(s.program.pid)
    check(resident < MOST_RESIDENT_MB, f"the program holds {resident} MiB after the import")
    s.quit(main)
