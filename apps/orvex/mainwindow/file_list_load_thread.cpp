// The import thread's loop and its two stages.
#include "file_list_load_thread.h"

#include <win/clock.h>
#include <win/messages.h>
#include <win/text.h>

#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include "image_files.h"
#include "list_item.h"
#include "logger.h"
#include "page_list.h"
#include "program_messages.h"
#include "public_data.h"

namespace {

// Keeps the UI thread's queue responsive while it builds one node per entry.
constexpr std::uint32_t kNodePauseMs = 5;

std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }

}  // namespace

// Starts the thread and blocks until it has published its id, so a message posted after
// construction finds a queue and a handler. The lambda may hold started by reference because of
// this wait.
CFileListLoadThread::CFileListLoadThread(std::u16string import_root) : import_root_(std::move(import_root)) {
  std::promise<win::ThreadId> started;
  std::future<win::ThreadId> thread_id = started.get_future();
  thread_ = std::thread([this, &started] {
    win::set_current_thread_name("file import");
    win::ensure_message_queue();
    win::set_thread_message_handler(
        [this](UINT message, WPARAM wparam, LPARAM lparam) { handle(message, wparam, lparam); });
    // Must follow the queue and handler setup: the constructor returns on this value and callers
    // may post at once.
    started.set_value(win::current_thread_id());
    win::run_message_loop();
  });
  thread_id_ = thread_id.get();
}

// The stages don't look for a quit request, so a running one finishes before join returns; 200
// entries still to post mean about a second of pauses.
CFileListLoadThread::~CFileListLoadThread() {
  win::post_thread_message(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
}

void CFileListLoadThread::ImportFiles(std::vector<std::u16string> files, std::vector<Notification> notify_windows,
                                      HWND progress_window, UINT progress_msg) {
  {
    // The message carries no data, so the inputs are stored before it is posted. There is one set,
    // not a queue: a second call before the stage has read them replaces the first.
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    notify_windows_ = std::move(notify_windows);
    progress_window_ = progress_window;
    progress_msg_ = progress_msg;
  }
  win::post_thread_message(thread_id_, kThreadMsgCopyFiles, 0, 0);
}

// Works on files_ as the copy stage left it, so call it after that stage has notified and its
// pages are in the list.
void CFileListLoadThread::PostBuildTree(HWND target, UINT node_msg, UINT done_msg, WPARAM wparam, LPARAM lparam) {
  {
    std::lock_guard lock(mutex_);
    tree_window_ = target;
    node_msg_ = node_msg;
    done_msg_ = done_msg;
  }
  win::post_thread_message(thread_id_, kThreadMsgBuildTree, wparam, lparam);
}

std::vector<ImageUnitCells> CFileListLoadThread::TakePages() {
  std::lock_guard lock(mutex_);
  // Leaves the member empty, so a second call returns nothing until another import ends.
  return std::exchange(pages_, {});
}

std::vector<PageFailure> CFileListLoadThread::TakeRefusals() {
  std::lock_guard lock(mutex_);
  return std::exchange(refusals_, {});
}

std::vector<std::u16string> CFileListLoadThread::GetFiles() const {
  std::lock_guard lock(mutex_);
  // A copy, unlike the two takers, because OnBuildTree still needs files_.
  return files_;
}

// Runs on the import thread, so the two stages follow one another and never overlap.
void CFileListLoadThread::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kThreadMsgCopyFiles) {
    OnCopyFiles();
  } else if (message == kThreadMsgBuildTree) {
    OnBuildTree(wparam, lparam);
  }
}

std::u16string CFileListLoadThread::make_import_folder() const {
  const std::u16string folder =
      import_root_ + u"/" + win::utf8_to_utf16(std::to_string(static_cast<std::uint32_t>(win::monotonic_ms())));
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder), error);
  // The failure is only logged here; the copies into the folder then fail and import_one reports
  // them as kCopyFailed.
  if (error)
    g_logger.LogError("[%s--%d]Create Import Folder Failed, Folder:%s", __FUNCTION__, __LINE__, utf8(folder).c_str());
  return folder;
}

// Files of one title from two folders each get a copy of their own: the record names exactly
// the copy made for it. A file that cannot be a page, or whose copy fails, gets no page.
std::optional<ImageUnitCells> CFileListLoadThread::import_one(const std::u16string& file, const std::u16string& folder,
                                                              FileProblem& problem) const {
  // Built before the check because its isVideo decides whether the JPEG test applies.
  ImageUnitCells page = CPublicData::BuildImageUnit(file, folder);
  problem = page.isVideo != 0 ? FileProblem::kNone : JpegFileProblem(std::filesystem::path(utf8(file)));
  if (problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]Import File Refused, FileName:%s, Reason:%s", __FUNCTION__, __LINE__, utf8(file).c_str(),
                      FileProblemText(problem).toUtf8().constData());
    return std::nullopt;
  }
  const std::u16string copy =
      CPublicData::MakeUniqueFileName(folder + u"/" + CPublicData::GetFileTitle(file), CPublicData::GetFileExt(file));
  std::error_code error;
  if (!std::filesystem::copy_file(std::filesystem::path(file), std::filesystem::path(copy), error)) {
    g_logger.LogError("[%s--%d]Copy Import File Failed, FileName:%s, Error:%s", __FUNCTION__, __LINE__,
                      utf8(file).c_str(), error.message().c_str());
    // Removes what a broken copy may have left. It reuses error, so the log call has to come
    // first.
    std::filesystem::remove(std::filesystem::path(copy), error);
    problem = FileProblem::kCopyFailed;
    return std::nullopt;
  }
  page.importBasePath = copy;
  return page;
}

// Copies the inputs under the lock, does the slow file work without it, and publishes the results
// under it again, so the UI thread is not held up by a long copy.
void CFileListLoadThread::OnCopyFiles() {
  busy_ = 1;
  std::vector<std::u16string> files;
  std::vector<Notification> notify_windows;
  HWND progress_window = nullptr;
  UINT progress_msg = 0;
  {
    std::lock_guard lock(mutex_);
    // Cleared at the start so that a caller taking results during this import doesn't get those of
    // the previous one.
    pages_.clear();
    refusals_.clear();
    files = files_;
    notify_windows = notify_windows_;
    progress_window = progress_window_;
    progress_msg = progress_msg_;
  }
  // Needs no lock: only this stage, on the import thread, touches groups_.
  groups_.clear();
  const std::u16string folder = make_import_folder();
  std::vector<PageFailure> refusals;
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileProblem problem = FileProblem::kNone;
    if (const std::optional<ImageUnitCells> page = import_one(files[i], folder, problem)) {
      CPublicData::AddToNameRuleGroup(groups_, &*page);
    } else {
      refusals.push_back({files[i], problem});
    }
    // Sent for refused files too, so the count reaches the total: three files give (3, 1), (3, 2),
    // (3, 3).
    win::post_message(progress_window, progress_msg, files.size(), i + 1);
  }
  CPublicData::SortNameRuleGroups(groups_);

  std::vector<ImageUnitCells> pages;
  std::vector<std::u16string> ordered_files;
  for (auto& group : groups_) {
    for (auto& page : group.groupPages) {
      // The path is read before the page is moved from; both vectors keep the same order.
      ordered_files.push_back(page.filePath);
      pages.push_back(std::move(page));
    }
  }
  groups_.clear();
  {
    std::lock_guard lock(mutex_);
    pages_ = std::move(pages);
    // Replaces the requested files with the imported ones: five requested and one refused leave
    // four, matching pages_ one to one.
    files_ = std::move(ordered_files);
    refusals_ = std::move(refusals);
  }
  // Results are published and the flag cleared before the notifications, so a receiver can take
  // the pages at once and sees IsBusy false.
  busy_ = 0;
  for (const auto& [window, message] : notify_windows) win::post_message(window, message, 0, 0);
}

void CFileListLoadThread::OnBuildTree(WPARAM, LPARAM lparam) {
  busy_ = 1;
  std::vector<std::u16string> files;
  HWND target = nullptr;
  UINT node_msg = 0;
  UINT done_msg = 0;
  {
    std::lock_guard lock(mutex_);
    files = files_;
    target = tree_window_;
    node_msg = node_msg_;
    done_msg = done_msg_;
  }
  // The main window appended the pages before asking, so item i of this import sits at
  // the list's position (pages before it) + i.
  const std::size_t listed = g_vecImageUnits.size();
  // With 12 pages listed and 5 imported, numbering starts at 7. The test keeps the unsigned
  // subtraction from wrapping.
  const std::size_t first_index = listed >= files.size() ? listed - files.size() : 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* entry =
        new stu_ListItem{static_cast<int>(first_index + i), 0, files[i], reinterpret_cast<CMyDuiListviewUI*>(lparam)};
    // A posted entry belongs to the receiver; one that could not be posted is freed here.
    if (!win::post_message(target, node_msg, reinterpret_cast<WPARAM>(entry), 0)) delete entry;
    win::sleep_ms(kNodePauseMs);
  }
  busy_ = 0;
  // Posted after the last entry, as the sign that no more follow.
  win::post_message(target, done_msg, 0, 0);
}
