// The page list's operations, each one step under the list's lock.
#include "page_list.h"

#include <iterator>
#include <unordered_set>

// Holds the shared page list and carries out each change or look-up of it under one mutex. Records
// are built on the heap before the lock is taken, and replaced or removed ones are freed after it
// is released, so other threads wait only for pointer work and look-ups. The atomics beside the
// list are not covered by its lock: a change to the list and one to the current page are two
// separate steps. An index obtained from one call may be out of date by the next, so the indexed
// operations check it again.
PageList g_vecImageUnits;
std::atomic<int> g_nCurrentPage{-1};
std::atomic<int> g_nScanMode{kScanAppend};
std::atomic<std::int64_t> g_nScanPosition{-1};

namespace {

// Takes the vector by value so that callers can move their pages in; each page then gets a heap
// record of its own.
std::vector<std::unique_ptr<ImageUnitCells>> to_heap(std::vector<ImageUnitCells> pages) {
  std::vector<std::unique_ptr<ImageUnitCells>> records;
  records.reserve(pages.size());
  for (auto& page : pages) records.push_back(std::make_unique<ImageUnitCells>(std::move(page)));
  return records;
}

}  // namespace

std::size_t PageList::size() const {
  std::lock_guard lock(mutex_);
  return pages_.size();
}

void PageList::append(ImageUnitCells page) {
  auto record = std::make_unique<ImageUnitCells>(std::move(page));
  std::lock_guard lock(mutex_);
  pages_.push_back(std::move(record));
}

// The move iterators are needed because unique_ptr cannot be copied.
void PageList::append(std::vector<ImageUnitCells> pages) {
  auto records = to_heap(std::move(pages));
  std::lock_guard lock(mutex_);
  pages_.insert(pages_.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

std::size_t PageList::append_new_files(std::vector<ImageUnitCells> pages) {
  // Records are made before the lock is taken; only the look-up and the hand-over hold it.
  auto records = to_heap(std::move(pages));
  std::lock_guard lock(mutex_);
  // The views point into the filePath strings of heap records. Growing pages_ or handing a record
  // over moves only pointers, so the views stay valid.
  std::unordered_set<std::u16string_view> listed;
  listed.reserve(pages_.size() + records.size());
  for (const auto& page : pages_) listed.insert(page->filePath);
  pages_.reserve(pages_.size() + records.size());
  std::size_t joined = 0;
  for (auto& record : records) {
    // Paths that joined are in the set as well, so repeats within the batch are dropped: with "a"
    // listed, adding "b", "a", "b" appends one page and returns 1.
    if (!listed.insert(record->filePath).second) continue;
    pages_.push_back(std::move(record));
    ++joined;
  }
  return joined;
}

bool PageList::insert(std::size_t index, std::vector<ImageUnitCells> pages) {
  auto records = to_heap(std::move(pages));
  std::lock_guard lock(mutex_);
  // Checked under the lock, since another thread may have shortened the list while the records
  // were made.
  if (index > pages_.size()) return false;
  pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(records.begin()),
                std::make_move_iterator(records.end()));
  return true;
}

bool PageList::assign(std::size_t index, ImageUnitCells page) {
  auto record = std::make_unique<ImageUnitCells>(std::move(page));
  std::lock_guard lock(mutex_);
  if (index >= pages_.size()) return false;
  // After the swap record holds the old page. It was declared before the lock, so it is destroyed
  // after the unlock.
  pages_[index].swap(record);
  return true;
}

bool PageList::erase(std::size_t index) {
  // Declared ahead of the lock so that the removed record is freed once the lock is released.
  std::unique_ptr<ImageUnitCells> removed;
  std::lock_guard lock(mutex_);
  if (index >= pages_.size()) return false;
  removed = std::move(pages_[index]);
  pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

// The copy is completed while the lock is held, so no other thread can change the record halfway
// through.
std::optional<ImageUnitCells> PageList::copy(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= pages_.size()) return std::nullopt;
  return *pages_[index];
}

int PageList::find_file(std::u16string_view file_path) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->filePath == file_path) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::u16string> PageList::file_paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> paths;
  paths.reserve(pages_.size());
  for (const auto& page : pages_) paths.push_back(page->filePath);
  return paths;
}

void PageList::clear() {
  // The old records are swapped into this vector, which outlives the lock, so a long list is freed
  // without blocking other threads.
  std::vector<std::unique_ptr<ImageUnitCells>> removed;
  std::lock_guard lock(mutex_);
  removed.swap(pages_);
}
