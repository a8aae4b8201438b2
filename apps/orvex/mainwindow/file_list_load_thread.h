// The import thread: copies chosen files into a fresh import folder, builds and orders their
// page records, then hands the file-list entries to the main window one by one.
#pragma once

#include <win/thread.h>
#include <win/types.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/file_problems.h"
#include "name_rule_groups.h"
#include "page_record.h"

class CFileListLoadThread {
 public:
  using Notification = std::pair<HWND, UINT>;

  // import_root: the working folder the per-import folders go in (base4imp).
  explicit CFileListLoadThread(std::u16string import_root);
  // Ends the thread's loop and waits for it.
  ~CFileListLoadThread();
  CFileListLoadThread(const CFileListLoadThread&) = delete;
  CFileListLoadThread& operator=(const CFileListLoadThread&) = delete;

  // Starts the copy stage: progress_msg (total, done) goes to progress_window per file, then
  // every notification is posted (0, 0).
  void ImportFiles(std::vector<std::u16string> files, std::vector<Notification> notify_windows, HWND progress_window,
                   UINT progress_msg);
  // Starts the node stage: one heap stu_ListItem per page, in order, posted as node_msg's
  // wParam to target 5 ms apart, then done_msg. lParam is the list the entries belong to;
  // wParam is the list's thumbnail flag, kept for the receiver.
  void PostBuildTree(HWND target, UINT node_msg, UINT done_msg, WPARAM wparam, LPARAM lparam);

  // The pages of the last import in their final order; the caller takes them.
  std::vector<ImageUnitCells> TakePages();
  // The displayed files of the last import, in the same order.
  std::vector<std::u16string> GetFiles() const;
  // The files the last import did not add, with the reason, in the given order; the caller takes
  // them.
  std::vector<PageFailure> TakeRefusals();
  bool IsBusy() const { return busy_.load() != 0; }

 private:
  void handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCopyFiles();
  void OnBuildTree(WPARAM wparam, LPARAM lparam);
  std::u16string make_import_folder() const;
  // The page of a picture or video, copied into folder; nothing, with the reason in problem, for a
  // file that cannot be read as a JPEG picture or cannot be copied.
  std::optional<ImageUnitCells> import_one(const std::u16string& file, const std::u16string& folder,
                                           FileProblem& problem) const;

  const std::u16string import_root_;
  mutable std::mutex mutex_;  // the inputs and results below; the stages run on the thread
  std::vector<std::u16string> files_;
  std::vector<ImageUnitCells> pages_;
  std::vector<PageFailure> refusals_;
  std::vector<CRulesAndCount> groups_;
  std::vector<Notification> notify_windows_;
  HWND progress_window_ = nullptr;
  UINT progress_msg_ = 0;
  HWND tree_window_ = nullptr;
  UINT node_msg_ = 0;
  UINT done_msg_ = 0;
  std::atomic<int> busy_{0};
  std::thread thread_;
  win::ThreadId thread_id_ = 0;
};
