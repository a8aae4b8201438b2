"""What the user got, read by tools that did not make it: ImageMagick, libtiff's tools, poppler,
qpdf, ffprobe, python-docx, md5sum, tesseract."""

import json
import os
import re
import subprocess

from .wait import ScenarioFailure, check


def _output(*args, timeout=120):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise ScenarioFailure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()[:2000]}")
    return result.stdout


def picture(path):
    """(format, width, height) of a picture file's first frame, as ImageMagick reads it."""
    fields = _output("identify", "-format", "%m %w %h\n", path).splitlines()[0].split()
    return fields[0], int(fields[1]), int(fields[2])


def picture_frames(path):
    """Every frame of a picture file (the pages of a TIFF) as (format, width, height)."""
    return [(f[0], int(f[1]), int(f[2])) for f in
            (line.split() for line in _output("identify", "-format", "%m %w %h\n", path).splitlines())]


def share_of_mid_grey(path):
    """The share (0..1) of a picture's pixels that are neither near black nor near white: a
    black-and-white page has next to none."""
    histogram = _output("convert", path, "-colorspace", "Gray", "-depth", "8", "-format", "%c", "histogram:info:-")
    counts = [(int(count), int(level)) for count, level in re.findall(r"^\s*(\d+): \(\s*(\d+)", histogram, re.M)]
    total = sum(count for count, _ in counts)
    return sum(count for count, level in counts if 51 < level < 204) / total if total else 0.0


def picture_types(path):
    """ImageMagick's type of each frame of a picture file ("Grayscale", "TrueColor", "Bilevel"...)."""
    return _output("identify", "-format", "%[type]\n", path).split()


def md5(path):
    return _output("md5sum", path).split()[0]


def region_spread(png, rect):
    """The standard deviation (0..1) of the grey levels inside rect (x, y, width, height) of a
    screenshot: about 0 for a blank area, large for a page with print."""
    x, y, width, height = rect
    check(width > 0 and height > 0, f"an empty region {rect}")
    value = _output("convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
                    "-format", "%[fx:standard_deviation]", "info:")
    return float(value)


def region_ink(png, rect):
    """The share (0..1) of pixels inside rect of a screenshot darker than light grey: none for a
    blank or evenly grey area, some for print however small, nearly all for a black one."""
    x, y, width, height = rect
    check(width > 0 and height > 0, f"an empty region {rect}")
    value = _output("convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
                    "-threshold", "80%", "-negate", "-format", "%[fx:mean]", "info:")
    return float(value)


def colour_box(png, rect, colour, fuzz=25):
    """The bounding box (x, y, width, height, on the screen) of the pixels near that colour
    ("#00FF00", within fuzz percent, as thin smoothed lines are drawn) inside rect of a
    screenshot, or None when there are none."""
    x, y, width, height = rect
    mask = ["convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-fuzz", f"{fuzz}%", "-fill", "black",
            "+opaque", colour, "-fill", "white", "-opaque", colour]
    if float(_output(*mask, "-format", "%[fx:maxima]", "info:")) == 0:
        return None
    match = re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", _output(*mask, "-format", "%@", "info:").strip())
    w, h, left, top = (int(v) for v in match.groups())
    return (x + left, y + top, w, h)


def colour_spots(png, rect, colour, fuzz=25):
    """The centres (on the screen) of the dots of that colour inside rect of a screenshot: what
    is left of the colour once thin lines are worn away, such as the handles on an outline."""
    x, y, width, height = rect
    text = subprocess.run(
        ["convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-fuzz", f"{fuzz}%", "-fill", "black",
         "+opaque", colour, "-fill", "white", "-opaque", colour, "-morphology", "Erode", "Square:2", "-define",
         "connected-components:verbose=true", "-define", "connected-components:area-threshold=3",
         "-connected-components", "8", "null:"], capture_output=True, text=True, timeout=120).stdout
    spots = []
    for cx, cy, mean in re.findall(r"^\s*\d+: \S+ ([0-9.]+),([0-9.]+) \d+ (\S+)$", text, re.M):
        if mean in ("srgb(255,255,255)", "gray(255)", "white"):
            spots.append((x + round(float(cx)), y + round(float(cy))))
    return spots


def picture_mean(path):
    """The mean grey level (0..1) of a whole picture file, as ImageMagick reads it."""
    return float(_output("convert", path, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"))


def region_mean(png, rect):
    x, y, width, height = rect
    value = _output("convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
                    "-format", "%[fx:mean]", "info:")
    return float(value)


def screen_words(png, rect):
    """The words tesseract reads inside rect of a screenshot (enlarged twice first), with its own
    layout analysis and as one block of text: the analysis can take a small page preview for a
    picture and read nothing of its lines that the block reading reads plainly."""
    x, y, width, height = rect
    crop = png[:-4] + "-words.png"
    _output("convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray", "-resize", "200%",
            crop)
    return set().union(*(words(_output("tesseract", crop, "-", "--psm", psm, timeout=180)) for psm in ("3", "6")))


def picture_words(path):
    """The words tesseract reads in a picture file."""
    return words(picture_text(path))


def check_words(found, expected, what, share=0.9):
    """Most of the expected words are among those found (OCR misses a few)."""
    missing = sorted(expected - found)
    check(len(expected & found) >= share * len(expected),
          f"{what} lacks {len(missing)} of {len(expected)} words: {missing[:30]}")


def pictures_differ(first, second, threshold=0.02):
    """True when two pictures of one size differ by more than threshold (root mean square, 0..1)."""
    result = subprocess.run(["compare", "-metric", "RMSE", first, second, "null:"], capture_output=True, text=True)
    match = re.search(r"\(([0-9.e-]+)\)", result.stderr)
    if not match:
        raise ScenarioFailure(f"compare could not compare {first} and {second}: {result.stderr.strip()}")
    return float(match.group(1)) > threshold


def pdf_info(path):
    """pdfinfo's fields; qpdf --check must find the file sound first."""
    _output("qpdf", "--check", path)
    return dict(re.findall(r"^([^:]+):\s*(.*)$", _output("pdfinfo", path), re.M))


def pdf_text(path):
    return _output("pdftotext", "-layout", path, "-")


def pdf_page_pictures(path):
    """pdfimages' list of the pictures in the PDF: (page, width, height) each."""
    rows = _output("pdfimages", "-list", path).splitlines()[2:]
    return [(int(r.split()[0]), int(r.split()[3]), int(r.split()[4])) for r in rows if r.strip()]


def tiff_directories(path):
    """tiffinfo's directories (pages) of a TIFF: a dict of its fields each."""
    text = _output("tiffinfo", path)
    pages = []
    for block in re.split(r"^TIFF Directory at offset .*$", text, flags=re.M)[1:]:
        fields = {}
        width = re.search(r"Image Width: (\d+) Image Length: (\d+)", block)
        if width:
            fields["width"], fields["height"] = int(width.group(1)), int(width.group(2))
        for name, value in re.findall(r"^\s+([A-Za-z /]+): (.*)$", block, re.M):
            fields.setdefault(name.strip(), value.strip())
        pages.append(fields)
    return pages


def video_streams(path):
    """ffprobe's streams and format of a video file."""
    data = json.loads(_output("ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path))
    return data.get("streams", []), data.get("format", {})


def docx_text(path):
    """The paragraphs of a Word document as python-docx reads them, one a line."""
    _output("unzip", "-tq", path)
    import docx  # Debian's python3-docx
    document = docx.Document(path)
    lines = [paragraph.text for paragraph in document.paragraphs]
    for table in document.tables:
        for row in table.rows:
            lines.append("\t".join(cell.text for cell in row.cells))
    return "\n".join(lines)


def picture_text(path):
    """The English text tesseract reads in a picture file."""
    return _output("tesseract", path, "-", "-l", "eng", timeout=300)


def words(text):
    return set(re.findall(r"[A-Za-z]{3,}", text.lower()))


def files_under(folder, pattern=r".*"):
    """Every file below folder whose name matches the pattern, as full paths."""
    found = []
    for base, _, names in os.walk(folder):
        found += [os.path.join(base, name) for name in names if re.search(pattern, name)]
    return sorted(found)
