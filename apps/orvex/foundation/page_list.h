// The page list: the working document, one record per page in display order, behind one lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_record.h"

// The import thread, the scan merge, the batch delete worker and the UI thread all change or
// read the list; every access takes the one lock, and no reference to a record outlives it.
// Records live on the heap so that erasing or inserting near the front of a long list moves
// pointers, not 80 KB records.
class PageList {
 public:
  PageList() = default;
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;

  std::size_t size() const;
  bool empty() const { return size() == 0; }

  void append(ImageUnitCells page);
  void append(std::vector<ImageUnitCells> pages);
  // Appends, in order, every page whose filePath no page of the list has yet; returns how
  // many joined. Paths compare exactly, case included.
  std::size_t append_new_files(std::vector<ImageUnitCells> pages);
  // Puts the pages, in order, before position index (index == size() appends). False, with
  // nothing changed, for an index past the end.
  bool insert(std::size_t index, std::vector<ImageUnitCells> pages);
  bool assign(std::size_t index, ImageUnitCells page);
  bool erase(std::size_t index);

  std::optional<ImageUnitCells> copy(std::size_t index) const;
  // Runs visitor(const ImageUnitCells&) under the lock; false for an index out of range.
  template <class Visitor>
  bool visit(std::size_t index, Visitor&& visitor) const {
    std::lock_guard lock(mutex_);
    if (index >= pages_.size()) return false;
    visitor(static_cast<const ImageUnitCells&>(*pages_[index]));
    return true;
  }
  // Runs editor(ImageUnitCells&) under the lock; false for an index out of range.
  template <class Editor>
  bool edit(std::size_t index, Editor&& editor) {
    std::lock_guard lock(mutex_);
    if (index >= pages_.size()) return false;
    editor(*pages_[index]);
    return true;
  }

  // Index of the first page showing file_path, or -1.
  int find_file(std::u16string_view file_path) const;
  // The displayed files of all pages, in list order.
  std::vector<std::u16string> file_paths() const;
  // Empties the list (program end and tests; the running program only appends and erases).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<ImageUnitCells>> pages_;
};

// The working document of the main program.
extern PageList g_vecImageUnits;
// Index of the current page, -1 when none.
extern std::atomic<int> g_nCurrentPage;

// Mode of the scan in progress.
enum ScanMode : int {
  kScanAppend = 0,
  kScanReplaceCurrent = 1,
  kScanInsert = 2,
};
extern std::atomic<int> g_nScanMode;
// The scan window numbers its captures from this value; -1 after a merge or an import.
extern std::atomic<std::int64_t> g_nScanPosition;
