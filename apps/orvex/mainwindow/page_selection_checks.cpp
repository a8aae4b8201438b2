// The checks before a batch tool, an export or a deletion, and the file operations other windows
// ask of the main window.
#include "page_selection.h"

#include <shell/trash.h>

#include <filesystem>
#include <optional>

#include "controls/file_list.h"
#include "file_functions.h"
#include "image_files.h"
#include "logger.h"
#include "ocr/main_task.h"
#include "page_list.h"
#include "paired_page.h"
#include "program_globals.h"
#include "public_data.h"

namespace {
// Guards the commands that need files: the checks question the list and the disk, tell the user
// through the messageBox hook and return a status the caller must heed. CheckTargetSelection also
// changes the selection, while the pair search and the other queries leave it alone. Failures to
// load a page file are logged as well as shown.
const QString kNoTargetText = QStringLiteral("请先在右侧列表中选取目标文件！");
const QString kNotJpegText = QStringLiteral("选择了JPG格式以外的文件，将被忽略！");
}  // namespace

bool PageSelection::IsFileInOcrTask(const std::u16string& path) const { return MainTaskList.is_pending_input(path); }

// Returns the status of CheckFileOpenable unchanged, 0 meaning that the file can be opened; the
// message appears only for other values.
int PageSelection::CheckFileValidityWithWndMsg(const std::u16string& path, const char* callInfo) {
  const int status = CheckFileOpenable(path);
  if (status != 0) ShowFileLoadingFailed(path, callInfo, status);
  return status;
}

void PageSelection::ShowFileLoadingFailed(const std::u16string& path, const char* callInfo, int status,
                                          const QString& why) {
  const QString text = g_strLanguageCode == u"zho"
                           ? QStringLiteral("文件加载失败，请确认文件是否存在以及文件存储路径是否有效！")
                           : QStringLiteral(
                                 "File Loading failed, Please confirm whether the file exists and "
                                 "whether the file storage path is valid!");
  // The reason, when given, follows the general text on a line of its own; it is not written to
  // the log.
  m_hooks.messageBox(why.isEmpty() ? text : text + u'\n' + why);
  g_logger.LogError("[%s--%d]Invalid File---CallInfo = %s,FileStatus = %d,filename = %s",
                    "MainWindow::CheckFileValidityWithWndMsg", __LINE__, callInfo, status,
                    CPublicData::WideToAnsi(path).c_str());
}

int PageSelection::CheckTargetSelection(bool allowAll) {
  if (m_pages.empty()) return 0;
  std::vector<IMG_INDEX_PATH> items;
  // All checked files are fetched, not just JPEG ones, so that the others can be found and
  // unchecked below.
  if (GetCheckedPathIndexes(items, true) == 0) {
    m_hooks.messageBox(kNoTargetText);
    return 0;
  }
  if (!allowAll) {
    // Only JPEG files can be processed: the others are unchecked and stay so.
    std::size_t unchecked = 0;
    for (const IMG_INDEX_PATH& item : items) {
      if (IsJPGFile(std::filesystem::path(item.path))) continue;
      SetChecked(item.index, false);
      ++unchecked;
    }
    if (unchecked > 0) m_hooks.messageBox(kNotJpegText);
    // Of 3 checked files with 1 PNG, the PNG is unchecked, one message appears and the result is
    // 1. If all 3 are PNG, both messages appear and the result is 0.
    if (unchecked == items.size()) {
      m_hooks.messageBox(kNoTargetText);
      return 0;
    }
  }
  return 1;
}

// The halves of a spread are named alike but for the last character of the title, "L" and "R".
int PageSelection::FindPairedPage(int index, int* partner) const {
  // The partner is written only on success, so after a 0 the caller's variable keeps its old
  // value. The other half must itself be a page of the list; a file that merely exists on disk is
  // not enough.
  if (index < 0 || !partner) return 0;
  const std::optional<ImageUnitCells> page = m_pages.copy(static_cast<std::size_t>(index));
  if (!page) return 0;
  const std::optional<std::u16string> paired = PairedPageFile(page->filePath);
  if (!paired) return 0;
  const int found = m_pages.find_file(*paired);
  if (found < 0) return 0;
  *partner = found;
  return 1;
}

int PageSelection::GetFileListCount() const { return m_pList ? m_pList->GetItemCountAtomic() : -1; }

bool PageSelection::DeleteToRecycleBin(const std::u16string& path) const { return shell::MoveToTrash(path); }
