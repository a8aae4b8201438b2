#!/usr/bin/env python3
"""Makes the formula documents' reference templates from pandoc's default reference document:
"_eng" as it is, "_chs" and "_cht" with a CJK face for East Asian text.
Usage: formula_templates.py PANDOC OUTPUT_FOLDER"""
import os, re, subprocess, sys, zipfile

FACES = {"eng": None, "chs": ("Noto Sans CJK SC", "zh-CN"), "cht": ("Noto Sans CJK TC", "zh-TW")}


def with_face(source, target, face):
    with zipfile.ZipFile(source) as original, zipfile.ZipFile(target + ".partial", "w", zipfile.ZIP_DEFLATED) as out:
        for item in original.infolist():
            data = original.read(item.filename)
            if face and item.filename == "word/styles.xml":
                name, language = face
                data = re.sub(rb'w:eastAsiaTheme="\w+"', b'w:eastAsia="%s"' % name.encode(), data)
                data = re.sub(rb'(<w:lang [^>]*w:eastAsia=)"[^"]*"', rb'\1"%s"' % language.encode(), data)
            out.writestr(item, data)
    os.replace(target + ".partial", target)


def main():
    pandoc, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    default = os.path.join(folder, "reference.docx.partial")
    with open(default, "wb") as out:
        subprocess.run([pandoc, "--print-default-data-file", "reference.docx"], stdout=out, check=True)
    for suffix, face in FACES.items():
        with_face(default, os.path.join(folder, "FormulaRecoTemplate_%s.docx" % suffix), face)
    os.remove(default)


if __name__ == "__main__":
    main()
