"""Pictures a user brings along to import: pages of our own text drawn by ImageMagick."""

import os
import re
import subprocess

# Lines a recogniser reads back: plain words in a common font, large enough at 200 dpi.
PAGE_TEXTS = [
    ["The harbour master counted seven ships", "before the morning tide turned north.",
     "Every captain signed the ledger twice."],
    ["A quiet garden behind the library", "grows lavender, thyme and tall sunflowers",
     "that the students water every evening."],
    ["Winter trains leave the valley station", "at six, nine and twelve o'clock sharp,",
     "carrying letters, bread and travellers."],
]


def text_page(path, lines, size=(1654, 2339), corner_mark=False, banner=None):
    """A white A4 page at 200 dpi with the lines in black; a dark square in the top left corner
    with corner_mark, so that a turn of the page can be seen; a band of colour ("#C01818") across
    the top with banner, so that a colour mode can be seen."""
    width, height = size
    args = ["convert", "-size", f"{width}x{height}", "xc:white", "-fill", "black", "-font", "DejaVu-Sans",
            "-pointsize", "44"]
    for number, line in enumerate(lines):
        args += ["-annotate", f"+160+{300 + number * 110}", line]
    if corner_mark:
        args += ["-draw", "rectangle 80,80 240,240"]
    if banner:
        args += ["-fill", banner, "-draw", f"rectangle 0,0 {width},180", "-fill", "black"]
    args += ["-quality", "92", path]
    subprocess.run(args, check=True, timeout=60)
    return path


def demo_text_words(source_dir, name):
    """The words printed on one of the demo camera's pages ("letter", "book-42"), from the text
    the build draws it from."""
    path = os.path.join(source_dir, "libs", "tdl", "virtual", "demo", "texts", name + ".txt")
    with open(path, encoding="utf-8") as file:
        lines = [line for line in file if not re.match(r"^(folio|qr|ean13):", line)]
    return set(re.findall(r"[A-Za-z]{3,}", "".join(lines).lower()))
