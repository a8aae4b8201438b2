// Page deletion: files first, then the record, then the news to the main window.
#include "page_deletion.h"

#include <shell/trash.h>
#include <win/messages.h>
#include <win/text.h>

#include <filesystem>
#include <system_error>

#include "logger.h"
#include "page_list.h"
#include "program_messages.h"

namespace {

// Removes a page in a fixed order: DeletePage copies the record, disposes of the files it names,
// erases the record and posts the message. The copy is needed because the paths are used while
// other threads may work with the list.
std::filesystem::path disk_path(const std::u16string& path) { return std::filesystem::path(path); }

bool file_exists(const std::u16string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(disk_path(path), error);
}

void delete_working_file(const std::u16string& path) {
  if (!file_exists(path)) return;
  std::error_code error;
  if (!std::filesystem::remove(disk_path(path), error)) {
    g_logger.LogError("[%s--%d]Delete Working File Failed, FileName:%s, Error:%s", __FUNCTION__, __LINE__,
                      win::utf16_to_utf8(path).c_str(), error.message().c_str());
  }
}

}  // namespace

bool DeletePage(int index, bool recycle, HWND main_window) {
  if (index < 0) return false;
  const auto page = g_vecImageUnits.copy(static_cast<std::size_t>(index));
  if (!page) return false;

  // A refused move to the Trash is only logged, and the page still leaves the document. With
  // recycle false the displayed file stays where it is.
  if (recycle && file_exists(page->filePath) && !shell::MoveToTrash(page->filePath)) {
    g_logger.LogError("[%s--%d]Move To Trash Failed, the file stays, FileName:%s", __FUNCTION__, __LINE__,
                      win::utf16_to_utf8(page->filePath).c_str());
  }
  delete_working_file(page->sourcePath);
  delete_working_file(page->basePath);

  // The record is erased before the message is posted, so the main window finds the list already
  // shortened when it handles the index.
  g_vecImageUnits.erase(static_cast<std::size_t>(index));
  win::post_message(main_window, kMsgPageDeleted, static_cast<WPARAM>(index), 0);
  return true;
}
