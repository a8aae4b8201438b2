// The file choice of an import.
#include "import_choice.h"

#include <win/messages.h>
#include <win/text.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "logger.h"
#include "page_list.h"
#include "program_messages.h"

namespace {

// Turns the user's file choice into the paths to import and a list of those left out, each with
// its reason. The keyboard hook is removed while the chooser runs and requested back right after
// it. The choice is cut to the import limit first; what remains is checked against the listed
// pages, then by size for JPEG names. Files refused by those checks go ahead of the ones past the
// limit.
bool is_jpeg_name(const std::u16string& path) {
  std::u16string extension = std::filesystem::path(path).extension().u16string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; });
  return extension == u".jpg" || extension == u".jpeg";
}

bool is_too_large(const std::u16string& path) {
  if (!is_jpeg_name(path)) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
  // Exactly 10,485,760 bytes still passes. A file whose size can't be read is not refused here.
  return !error && size > kMaxImportJpegBytes;
}

}  // namespace

ImportChoice ChooseImportFiles(HWND main_window, const PictureChooser& chooser) {
  win::send_message(main_window, kMsgRemoveKeyboardHook, 0, 0);
  std::vector<std::u16string> chosen = chooser ? chooser(main_window) : std::vector<std::u16string>{};
  // The hook comes back whatever was chosen, a cancel included.
  win::post_message(main_window, kMsgInstallKeyboardHook, 0, 0);
  ImportChoice choice;
  // Recorded before the resize below drops them: of 2,003 chosen paths, indexes 2000 to 2002 land
  // here. Places freed by later refusals are not refilled.
  for (std::size_t i = kMaxImportFiles; i < chosen.size(); ++i) {
    choice.leftOut.push_back({chosen[i], FileProblem::kPastImportLimit});
  }
  if (chosen.size() > kMaxImportFiles) chosen.resize(kMaxImportFiles);

  const std::vector<std::u16string> listed_files = g_vecImageUnits.file_paths();
  // The views point into listed_files, which must stay alive and unchanged while the set is used.
  const std::unordered_set<std::u16string_view> listed(listed_files.begin(), listed_files.end());
  std::vector<PageFailure> refused;
  for (auto& path : chosen) {
    if (listed.contains(path)) {
      g_logger.LogInfo("[%s--%d]The Jpg File Already Exist, FileName:%s", __FUNCTION__, __LINE__,
                       win::utf16_to_utf8(path).c_str());
      refused.push_back({path, FileProblem::kAlreadyListed});
    } else if (is_too_large(path)) {
      g_logger.LogInfo("[%s--%d]The Jpg FileSize Is More Than 10M, FileName:%s", __FUNCTION__, __LINE__,
                       win::utf16_to_utf8(path).c_str());
      refused.push_back({path, FileProblem::kTooLarge});
    } else {
      choice.files.push_back(std::move(path));
    }
  }
  // In the chosen order: the files looked at first, then those past the limit.
  refused.insert(refused.end(), choice.leftOut.begin(), choice.leftOut.end());
  choice.leftOut = std::move(refused);
  return choice;
}
