"""Text recognition of a scanned letter: Text recognition with the Word format for the ticked page,
and Quick OCR with the text format for the page shown. Each opens the OCR settings over the main
window, names its file in the save chooser and runs as a task; the Word document is read back by
python-docx, the text file as UTF-8, both holding the letter's words."""

import os

from harness import check, wait_for
from harness.checks import check_words, docx_text, words
from harness.pictures import demo_text_words
from harness.steps import scan_pages

# The recognition of a page in the sanitizer build on a loaded machine.
RECOGNITION_TIMEOUT = 240


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan_pages(s, main, 1)
    letter = demo_text_words(s.source_dir, "letter")
    output = os.path.join(s.work, "recognised")
    os.makedirs(output)

    main.click("list_select_Null")
    main.wait_control("SelectNum", lambda c: c.text == "1/1", "the page ticked")
    main.click("batch_ocr")
    word = recognise(s, main, "Word (*.docx)", os.path.join(output, "letter.docx"), first=True)
    check_words(words(docx_text(word)), letter, "the Word document")
    s.shot("word-done")

    main.click("QuickOcr")
    text = recognise(s, main, "TXT (*.txt)", os.path.join(output, "letter.txt"))
    with open(text, encoding="utf-8") as file:
        check_words(words(file.read()), letter, "the text file")
    s.shot("text-done")
    s.quit(main)


def recognise(s, main, format_name, path, first=False):
    """The OCR settings: English, the format, Start; the file named in the save chooser; the
    finished file."""
    settings = s.wait_window("OcrPromptWindowBefore")
    s.check_dialog(settings, main)
    check(settings.control("Lang1_").selected and settings.control("Lang1_").text == "English",
          f"the recognition language is {settings.control('LanguageShow')}")
    settings.choose("Combo_OCR", format_name)
    s.shot("ocr-settings")
    settings.click("OcrPromptCheckButton")
    # The task window shows the new task and asks for its file: the chooser is the task window's.
    # It opens with the first task and stays.
    tasks = s.wait_window("UIDoublePDFDialog", title="Tasks")
    s.save_file(tasks, path)
    settings.wait_gone()
    if first:
        s.check_dialog(tasks, main)
    written = s.wait_file(path, timeout=RECOGNITION_TIMEOUT)[0]
    # The task window lists the task as completed, with the file's name.
    name = os.path.basename(path)
    wait_for(lambda: tasks.controls(text=name) and len(tasks.controls(text="Completed")) >= 1,
             f"the task window to show {name} completed")
    return written
