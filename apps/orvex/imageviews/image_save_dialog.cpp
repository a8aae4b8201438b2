// SaveImg's file chooser: the program's save dialog, the chosen file remembered for a failure.
#include "image_save_dialog.h"

#include <pixfunc/pixfunc.h>
#include <win/text.h>

#include <mutex>

#include "foundation/file_dialogs.h"
#include "foundation/picture_writing.h"
#include "foundation/text_lookup.h"

namespace {

// Installs the chooser behind SaveImg, converting between its UTF-8 and the program's UTF-16, and
// remembers the answer under a lock so that the caller can ask for the file after a failed save.
std::mutex choice_lock;
std::u16string last_choice;

void remember(const std::u16string& file) {
  const std::lock_guard lock(choice_lock);
  last_choice = file;
}

std::u16string ask_program_chooser(const std::u16string& filter) {
  std::u16string file;
  // A non-zero result becomes an empty name, the sign of a cancelled choice.
  if (SelectFileToSave(file, filter, TranslateText(QStringLiteral("另存为")).toStdU16String(), nullptr) != 0) return {};
  return file;
}

}  // namespace

void InstallImageSaveDialog(ImageSaveChooser choose) {
  if (!choose) choose = ask_program_chooser;
  SetSaveImgDialog([choose = std::move(choose)](const std::string& filter) {
    // The chooser runs before the lock is taken, so an open dialog does not block
    // LastImageSaveChoice.
    const std::u16string file = choose(win::utf8_to_utf16(filter));
    remember(file);
    return win::utf16_to_utf8(file);
  });
}

std::u16string LastImageSaveChoice() {
  const std::lock_guard lock(choice_lock);
  return last_choice;
}

FileProblem ImageSaveProblem(const std::u16string& file, int error) {
  // The file's kind is tested first, so error does not matter for an unsupported one.
  if (!til::picture_kind(std::filesystem::path(win::utf16_to_utf8(file)))) return FileProblem::kNotImageType;
  return WriteProblemOf(error);
}
