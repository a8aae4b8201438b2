// Merging a scan's captures into the page list in each scan mode.
#include "scan_merge.h"

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "message_recorder.h"
#include "page_list.h"
#include "program_messages.h"

namespace fs = std::filesystem;

namespace {

// Feeds scan jobs to the merge code and checks what the page list holds afterwards in each scan
// mode. Pages are made up from a name and a number, so the list can be compared by file stem and a
// replaced record field by field. The table of cases goes through StartScanMerge and joins it
// before reading the list and the owner's messages; the other tests call MergeScannedPages
// directly. Mode and current page are globals that must be set before the merge starts.
std::u16string name_of(const std::string& name) { return fs::path("/pages/" + name + ".jpg").u16string(); }

// The id goes into the size, an outline corner and two edge fields, so pages with different ids
// differ inside the nested blocks too, not only in their paths. An id of 77 gives 4077 by 3077.
ImageUnitCells page_named(const std::string& name, int id) {
  ImageUnitCells page;
  page.filePath = name_of(name);
  page.sourcePath = name_of(name + "_src");
  page.basePath = name_of(name + "_base");
  page.importBasePath = name_of(name + "_imp");
  page.previewPath = name_of(name + "_pre");
  page.width = 4000 + id;
  page.height = 3000 + id;
  page.dpi = 300;
  page.colorMode = 4;
  page.splitOrder = 2;
  page.outline.Corners[1] = {static_cast<float>(id), 2.f};
  page.edges.RB.CurveCnt = id;
  page.edges.LT.CtrlPts[39] = {static_cast<float>(id), 9.f};
  page.procParam.quality = 88;
  return page;
}

std::vector<std::string> names_in_list() {
  std::vector<std::string> names;
  // The stem drops folder and extension, so /pages/a.jpg reads as a in the expected lists.
  for (const auto& path : g_vecImageUnits.file_paths()) names.push_back(fs::path(path).stem().string());
  return names;
}

struct MergeCase {
  const char* title;
  int mode;
  std::vector<std::string> listed;
  std::vector<std::string> captured;
  int current_page;
  // Used in insert mode only; current_page is what the replacing mode goes by.
  int insert_index;
  std::vector<std::string> expected;
  UINT expected_message;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.title; }

// Every test leaves the program-wide list and modes as it found them.
class ScanMergeFields : public ::testing::Test {
 protected:
  void TearDown() override {
    g_vecImageUnits.clear();
    g_nScanMode = kScanAppend;
    g_nCurrentPage = -1;
  }
};

class ScanMergeTest : public ScanMergeFields, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(ScanMergeTest, ListFollowsTheModeAndTheOwnerIsToldOnce) {
  const MergeCase& c = GetParam();
  int id = 0;
  for (const auto& name : c.listed) g_vecImageUnits.append(page_named(name, ++id));
  g_nScanMode = c.mode;
  g_nCurrentPage = c.current_page;

  MessageRecorder owner;
  auto job = std::make_unique<SCAN_IMPORT_JOB>();
  job->owner = owner.window();
  job->insertIndex = c.insert_index;
  // The count runs on from the listed pages: after two of those the first capture gets id 103. A
  // capture with a listed name therefore still has other contents.
  for (const auto& name : c.captured) job->pages.push_back(page_named(name, 100 + ++id));
  // The job is handed over for good. Joining before anything is read makes sure the merge has
  // finished with the list and has posted its message.
  StartScanMerge(std::move(job)).join();

  owner.drain();
  EXPECT_EQ(owner.ids(), std::vector<UINT>{c.expected_message});
  EXPECT_EQ(names_in_list(), c.expected);
}

// Appending leaves out captures already listed: b, a, c onto a gives a, b, c. Replacing takes the
// first capture only, and with no current page changes nothing yet still reports a merge.
// Inserting keeps the capture order and starts at the index, so 2 in a, b, c puts both captures
// before c, while 9 in a list of one appends. A job without pages posts kMsgPageListUpdated
// instead.
INSTANTIATE_TEST_SUITE_P(
    Modes, ScanMergeTest,
    ::testing::Values(
        MergeCase{"AppendAllListed", kScanAppend, {"a", "b"}, {"b", "a"}, -1, 0, {"a", "b"}, kMsgScanMerged},
        MergeCase{"AppendNew", kScanAppend, {"a"}, {"b", "a", "c"}, 0, 0, {"a", "b", "c"}, kMsgScanMerged},
        MergeCase{"EmptyJob", kScanAppend, {"a"}, {}, 0, 0, {"a"}, kMsgPageListUpdated},
        MergeCase{"RescanTakesFirstOnly",
                  kScanReplaceCurrent,
                  {"a", "b", "c"},
                  {"n1", "Insert_n2", "n3"},
                  1,
                  0,
                  {"a", "n1", "c"},
                  kMsgScanMerged},
        MergeCase{"RescanWithoutCurrent", kScanReplaceCurrent, {"a"}, {"n1"}, -1, 0, {"a"}, kMsgScanMerged},
        MergeCase{"InsertFirst",
                  kScanInsert,
                  {"a", "b"},
                  {"Insert_1", "Insert_2"},
                  0,
                  0,
                  {"Insert_1", "Insert_2", "a", "b"},
                  kMsgScanMerged},
        MergeCase{"InsertMiddle",
                  kScanInsert,
                  {"a", "b", "c"},
                  {"Insert_1", "Insert_2"},
                  1,
                  2,
                  {"a", "b", "Insert_1", "Insert_2", "c"},
                  kMsgScanMerged},
        MergeCase{"InsertLast", kScanInsert, {"a", "b"}, {"Insert_1"}, 1, 2, {"a", "b", "Insert_1"}, kMsgScanMerged},
        MergeCase{
            "InsertPastTheEndAppends", kScanInsert, {"a"}, {"Insert_1"}, 0, 9, {"a", "Insert_1"}, kMsgScanMerged}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.title); });

TEST_F(ScanMergeFields, RescanReplacesEveryFieldOfTheCurrentPage) {
  g_vecImageUnits.append(page_named("a", 1));
  g_vecImageUnits.append(page_named("b", 2));
  g_nScanMode = kScanReplaceCurrent;
  g_nCurrentPage = 1;

  ImageUnitCells capture = page_named("new", 77);
  // The values from here on fill fields page_named leaves alone, so that a field forgotten in the
  // replacement would show up as a difference.
  capture.isVideo = 1;
  capture.synthesis = 1;
  capture.paperType = 1;
  capture.synthOrientation = 1;
  capture.scanStyle = 5;
  capture.recutMode = 3;
  capture.nominalWidth = 3264;
  capture.procParam.nIntensity = 2;
  capture.outline.Reserved = 7;
  // Copied now because the capture itself is moved into the job below and cannot be compared
  // afterwards.
  const ImageUnitCells expected = capture;

  MessageRecorder owner;
  auto job = std::make_unique<SCAN_IMPORT_JOB>();
  job->owner = owner.window();
  job->pages.push_back(std::move(capture));
  EXPECT_EQ(MergeScannedPages(std::move(job)), 0);

  const auto page = g_vecImageUnits.copy(1);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->sourcePath, expected.sourcePath);
  EXPECT_EQ(page->basePath, expected.basePath);
  EXPECT_EQ(page->importBasePath, expected.importBasePath);
  EXPECT_EQ(page->filePath, expected.filePath);
  EXPECT_EQ(page->previewPath, expected.previewPath);
  // Every field from dpi on, blocks included, byte for byte.
  const auto int_fields = [](const ImageUnitCells& p) {
    // Gathered into one vector so that a mismatch prints all the values side by side. A new
    // integer field has to be added here to be covered.
    return std::vector<std::int64_t>{
        p.dpi,   p.imageKind, p.scanStyle, p.colorMode, p.recutMode,        p.nominalWidth, p.pairFlag, p.prevFlag,
        p.spare, p.isVideo,   p.synthesis, p.paperType, p.synthOrientation, p.splitOrder,   p.width,    p.height};
  };
  EXPECT_EQ(int_fields(*page), int_fields(expected));
  // Comparing raw bytes takes in members this test does not name, so the nested blocks need no
  // list of their own.
  EXPECT_EQ(0, std::memcmp(&page->outline, &expected.outline, sizeof(PageCorners)));
  EXPECT_EQ(0, std::memcmp(&page->procParam, &expected.procParam, sizeof(IMG_PROCESS_PARAM)));
  EXPECT_EQ(0, std::memcmp(&page->edges, &expected.edges, sizeof(PageEdgeSet)));
  // The page next to the replaced one must keep its record.
  EXPECT_EQ(g_vecImageUnits.copy(0)->filePath, name_of("a"));
}

// Captures stay on disk whatever the mode: the merge only moves records.
TEST_F(ScanMergeFields, NoCaptureFileIsDeleted) {
  const test_support::TemporaryFolder captures;
  const fs::path& folder = captures.path();
  // Replacing is the telling case: it uses one of the four captures, and the files of the other
  // three must survive as well.
  for (int mode : {kScanAppend, kScanReplaceCurrent, kScanInsert}) {
    g_vecImageUnits.clear();
    g_vecImageUnits.append(page_named("a", 1));
    g_nScanMode = mode;
    g_nCurrentPage = 0;
    MessageRecorder owner;
    auto job = std::make_unique<SCAN_IMPORT_JOB>();
    job->owner = owner.window();
    std::vector<fs::path> files;
    for (const char* name : {"Insert_1", "page_2", "Insert_3", "page_4"}) {
      // The mode number in the name keeps the files of the three rounds apart in the shared
      // folder.
      files.push_back(folder / (std::to_string(mode) + name + ".jpg"));
      std::ofstream(files.back()) << name;
      ImageUnitCells page;
      page.filePath = files.back().u16string();
      job->pages.push_back(page);
    }
    // Called directly rather than through StartScanMerge, so there is nothing to join before
    // looking at the files.
    MergeScannedPages(std::move(job));
    for (const auto& file : files) EXPECT_TRUE(fs::exists(file)) << file << " mode " << mode;
  }
}

}  // namespace
