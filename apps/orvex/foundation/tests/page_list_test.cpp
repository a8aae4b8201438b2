// The page list's operations, and whole records under many threads at once.
#include "page_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The digits are ASCII, whose codes are the same in UTF-16, so widening them one by one is a
// correct conversion.
std::u16string path_of(int id) {
  std::u16string path = u"/pages/p";
  for (char c : std::to_string(id)) path.push_back(static_cast<char16_t>(c));
  return path + u".jpg";
}

// A record whose every part carries its id, so a torn record shows.
ImageUnitCells page_with_id(int id) {
  ImageUnitCells page;
  page.filePath = path_of(id);
  page.basePath = page.filePath + u".base";
  page.width = id;
  page.height = id;
  page.edges.RT.CurveCnt = id;
  page.edges.LB.CPCnt = id;
  page.outline.Reserved = id;
  page.procParam.nIntensity = id;
  return page;
}

// The width serves as the id and all other marked parts must agree with it. The marks lie in the
// paths, both edges, the outline and the parameters, so a read that caught half of another
// thread's write shows a mismatch. A field marked in page_with_id has to be checked here as well.
bool is_whole(const ImageUnitCells& page) {
  const int id = page.width;
  return page.filePath == path_of(id) && page.basePath == path_of(id) + u".base" && page.height == id &&
         page.edges.RT.CurveCnt == id && page.edges.LB.CPCnt == id && page.outline.Reserved == id &&
         page.procParam.nIntensity == id;
}

std::vector<ImageUnitCells> pages_with_ids(std::initializer_list<int> ids) {
  std::vector<ImageUnitCells> pages;
  for (int id : ids) pages.push_back(page_with_id(id));
  return pages;
}

// The size and the visits are separate calls, so the ids are one consistent picture only while no
// other thread changes the list.
std::vector<int> ids_of(const PageList& list) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < list.size(); ++i)
    list.visit(i, [&](const ImageUnitCells& page) { ids.push_back(page.width); });
  return ids;
}

TEST(PageList, AppendInsertAssignEraseKeepOrder) {
  PageList list;
  list.append(page_with_id(1));
  list.append(pages_with_ids({2, 3}));
  EXPECT_EQ(ids_of(list), (std::vector<int>{1, 2, 3}));

  // Inserting at 0 gives 10, 11, 1, 2, 3; index 3 then puts 12 before the 2; and an index equal to
  // the size appends 13. One past the size is refused and adds nothing.
  EXPECT_TRUE(list.insert(0, pages_with_ids({10, 11})));
  EXPECT_TRUE(list.insert(3, pages_with_ids({12})));
  EXPECT_TRUE(list.insert(list.size(), pages_with_ids({13})));
  EXPECT_EQ(ids_of(list), (std::vector<int>{10, 11, 1, 12, 2, 3, 13}));
  EXPECT_FALSE(list.insert(list.size() + 1, pages_with_ids({14})));

  // Seven records make 0 to 6 the valid indexes, so assigning at 7 fails. After erase(0) six are
  // left, and index 6, valid a moment ago, is refused.
  EXPECT_TRUE(list.assign(2, page_with_id(20)));
  EXPECT_FALSE(list.assign(7, page_with_id(21)));
  EXPECT_TRUE(list.erase(0));
  EXPECT_FALSE(list.erase(6));
  EXPECT_EQ(ids_of(list), (std::vector<int>{11, 20, 12, 2, 3, 13}));

  EXPECT_EQ(list.find_file(path_of(12)), 2);
  // Paths are matched with case, so the capital P finds nothing and the answer is -1.
  EXPECT_EQ(list.find_file(u"/pages/P12.jpg"), -1);
  EXPECT_EQ(list.file_paths().at(1), path_of(20));
  EXPECT_FALSE(list.copy(6).has_value());
  // Past the end the callback must not run at all; returning false after calling it would not be
  // enough.
  EXPECT_FALSE(list.visit(6, [](const ImageUnitCells&) { FAIL(); }));
}

TEST(PageList, AppendNewFilesSkipsListedPathsAndRepeatsInTheJob) {
  PageList list;
  list.append(pages_with_ids({1, 2}));
  // Ids 2 and 1 are already listed and the second 3 repeats one from the same job, so 3 and 4 are
  // added, in job order, and the count returned is 2.
  auto job = pages_with_ids({2, 3, 3, 1, 4});
  EXPECT_EQ(list.append_new_files(std::move(job)), 2u);
  EXPECT_EQ(ids_of(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(list.append_new_files(pages_with_ids({4, 1})), 0u);
  EXPECT_EQ(list.size(), 4u);
}

TEST(PageList, EditChangesOneRecordInPlace) {
  PageList list;
  list.append(page_with_id(5));
  EXPECT_TRUE(list.edit(0, [](ImageUnitCells& page) { page.colorMode = 4; }));
  // The copy is taken after edit has returned, so it shows that the change reached the list's own
  // record.
  EXPECT_EQ(list.copy(0)->colorMode, 4);
}

// Merges, deletes from workers and UI-side visits at once: every record seen is whole and
// the count adds up.
TEST(PageList, SixteenThreadsSeeOnlyWholeRecords) {
  PageList list;
  constexpr int kMergers = 6;
  constexpr int kDeleters = 4;
  constexpr int kReaders = 6;
  constexpr int kRounds = 40;
  constexpr int kPagesPerMerge = 5;
  std::atomic<int> torn{0};
  std::atomic<int> erased{0};
  std::atomic<bool> merging_done{false};

  std::vector<std::thread> threads;
  for (int m = 0; m < kMergers; ++m) {
    threads.emplace_back([&, m] {
      for (int r = 0; r < kRounds; ++r) {
        std::vector<ImageUnitCells> job;
        // The ids run from 0 to (5 * 40 + 39) * 5 + 4 = 1199 without a repeat. They must be
        // unique, or append_new_files would skip pages and the final count of erased records could
        // not reach 1200.
        for (int p = 0; p < kPagesPerMerge; ++p) job.push_back(page_with_id((m * kRounds + r) * kPagesPerMerge + p));
        if (r % 3 == 0) {
          // Index 0 is valid for a list of any length, so this insert cannot be refused however
          // much the deleters have removed meanwhile.
          list.insert(0, std::move(job));
        } else {
          list.append_new_files(std::move(job));
        }
      }
    });
  }
  for (int d = 0; d < kDeleters; ++d) {
    threads.emplace_back([&] {
      // The flag is read before the list: once it is true nothing more is added, so an empty list
      // then stays empty and the thread may leave. An empty list alone proves nothing, as the next
      // merge may be on its way.
      while (!merging_done.load() || !list.empty()) {
        // erase is false on an empty list, so the counter holds real removals.
        if (list.erase(0)) erased.fetch_add(1);
        std::this_thread::yield();
      }
    });
  }
  for (int v = 0; v < kReaders; ++v) {
    threads.emplace_back([&, v] {
      while (!merging_done.load()) {
        const std::size_t count = list.size();
        // The count may be out of date at once, because deleters keep shrinking the list. An index
        // that has vanished makes visit return false and copy return nothing, and neither counts
        // as torn.
        for (std::size_t i = v % 2; i < count; i += 7) {
          list.visit(i, [&](const ImageUnitCells& page) {
            if (!is_whole(page)) torn.fetch_add(1);
          });
          if (auto copy = list.copy(i); copy && !is_whole(*copy)) torn.fetch_add(1);
        }
        for (const auto& path : list.file_paths()) {
          // Here a path stands without its record, so there is no id to compare it with and the
          // common beginning is what can be checked.
          if (path.rfind(u"/pages/p", 0) != 0) torn.fetch_add(1);
        }
      }
    });
  }
  for (int m = 0; m < kMergers; ++m) threads[m].join();
  // The flag may be set only after all mergers are joined, since the deleters take it to mean that
  // no page will follow. The mergers were started first, so they are threads 0 to 5 and the loop
  // below joins the rest.
  merging_done.store(true);
  for (std::size_t t = kMergers; t < threads.size(); ++t) threads[t].join();

  EXPECT_EQ(torn.load(), 0);
  // 6 * 40 * 5 = 1200 pages went in, and each must have been erased exactly once.
  EXPECT_EQ(erased.load(), kMergers * kRounds * kPagesPerMerge);
  EXPECT_TRUE(list.empty());
}

}  // namespace
