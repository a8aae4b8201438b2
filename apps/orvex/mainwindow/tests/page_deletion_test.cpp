// Deleting a page: which files go where, the record leaving the list, and the one notice.
#include "page_deletion.h"

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logger.h"
#include "message_recorder.h"
#include "page_list.h"
#include "program_messages.h"

namespace fs = std::filesystem;

namespace {

// Runs DeletePage on real files in a temporary folder, then checks what is left on disk, in
// g_vecImageUnits and among the window's messages. The fixture points XDG_DATA_HOME into that
// folder, so files sent to the Trash can be counted there. The table of cases puts the page under
// test between two others and deletes index 1; a second test deletes from an empty list. The last
// test deletes in a forked child, which may have to give up root, and the parent judges by its
// exit status, the disk and the log.
class PageDeletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    // Opened to everyone because the child of the last test may run as another user and must still
    // get through this folder to its log and data folders.
    fs::permissions(root_, fs::perms::all);
    fs::create_directories(root_ / "data");
    fs::permissions(root_ / "data", fs::perms::all);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    g_vecImageUnits.clear();
    std::error_code ignored;
    // Only one test makes this folder, so the error for a missing one is dropped. Where it exists,
    // the owner needs the write permission back before the file inside can be removed.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ignored);
  }

  // With create false the parent folders are still made but the file is not, which gives a page
  // whose displayed file is missing.
  fs::path file(const std::string& relative, bool create = true) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    if (create) std::ofstream(path) << relative;
    return path;
  }

  // Three pages; the middle one is the page under test.
  void list_pages(const ImageUnitCells& middle) {
    ImageUnitCells other;
    other.filePath = file("storage/first.jpg").u16string();
    g_vecImageUnits.append(other);
    g_vecImageUnits.append(middle);
    other.filePath = file("storage/last.jpg").u16string();
    g_vecImageUnits.append(other);
  }

  std::vector<fs::path> trashed() const {
    std::vector<fs::path> files;
    const fs::path folder = root_ / "data" / "Trash" / "files";
    // The folder may not exist when nothing was trashed; that reads as an empty Trash instead of
    // making the iterator throw.
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    return files;
  }

  test_support::TemporaryFolder folder_;
  fs::path root_;
};

struct DeletionCase {
  const char* title;
  bool displayed_exists;
  bool recycle;
  bool video;
};

void PrintTo(const DeletionCase& c, std::ostream* os) { *os << c.title; }

class PageDeletionCases : public PageDeletionTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(PageDeletionCases, WorkingFilesGoRecordLeavesAndOneNoticeIsPosted) {
  const DeletionCase& c = GetParam();
  ImageUnitCells page;
  page.filePath = file(c.video ? "storage/VIDEO_1.mp4" : "storage/IMG_1.jpg", c.displayed_exists).u16string();
  page.sourcePath = file("temp/sources/IMG_1.jpg").u16string();
  page.basePath = file("temp/base/IMG_1.jpg").u16string();
  page.importBasePath = file("temp/base4imp/1/IMG_1.jpg").u16string();
  page.previewPath = file(c.video ? "program/skin/Video_Small_Icon.png" : "temp/preview/IMG_1.jpg").u16string();
  page.isVideo = c.video;
  list_pages(page);

  MessageRecorder main_window;
  ASSERT_TRUE(DeletePage(1, c.recycle, main_window.window()));
  main_window.drain();

  ASSERT_EQ(main_window.count(kMsgPageDeleted), 1);
  EXPECT_EQ(main_window.messages().front().wparam, 1u);
  EXPECT_EQ(g_vecImageUnits.size(), 2u);
  EXPECT_EQ(g_vecImageUnits.find_file(page.filePath), -1);

  EXPECT_FALSE(fs::exists(fs::path(page.sourcePath)));
  EXPECT_FALSE(fs::exists(fs::path(page.basePath)));
  EXPECT_TRUE(fs::exists(fs::path(page.importBasePath)));
  EXPECT_TRUE(fs::exists(fs::path(page.previewPath)));
  // ToTrash gives stay false and trashed true. DisplayedMissing gives false for both.
  // WithoutRecycleFlag gives stay true, so the file remains in place and the Trash is empty.
  const bool should_stay = c.displayed_exists && !c.recycle;
  EXPECT_EQ(fs::exists(fs::path(page.filePath)), should_stay);
  const bool should_be_trashed = c.displayed_exists && c.recycle;
  EXPECT_EQ(trashed().size(), should_be_trashed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageDeletionCases,
                         ::testing::Values(DeletionCase{"ToTrash", true, true, false},
                                           DeletionCase{"DisplayedMissing", false, true, false},
                                           DeletionCase{"WithoutRecycleFlag", true, false, false},
                                           DeletionCase{"VideoPage", true, true, true}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(PageDeletionTest, NoSuchPageChangesNothing) {
  MessageRecorder main_window;
  // The list is empty here, so index 0 is already past the end, just as -1 is before the start.
  EXPECT_FALSE(DeletePage(0, true, main_window.window()));
  EXPECT_FALSE(DeletePage(-1, true, main_window.window()));
  EXPECT_TRUE(main_window.drain().empty());
}

// A displayed file the Trash refuses stays where it is; the page still leaves the list.
TEST_F(PageDeletionTest, FileTheTrashRefusesStaysAndIsLogged) {
  const fs::path displayed = file("locked/IMG_1.jpg");
  fs::permissions(root_ / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(root_ / "log");
  fs::permissions(root_ / "log", fs::perms::all);
  // Permission bits do not bind root. As root the folder stays writable for its owner alone and
  // the child switches user; otherwise the owner's own write permission is taken away. Either way
  // the file cannot be moved out of the folder.
  const bool as_root = geteuid() == 0;
  if (!as_root) fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Exit code 3 tells a failed switch from 4, a wrong deletion result.
    if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    g_logger.Open((root_ / "log").string().append("/").c_str());
    ImageUnitCells page;
    page.filePath = displayed.u16string();
    g_vecImageUnits.append(page);
    MessageRecorder main_window;
    const bool deleted = DeletePage(0, true, main_window.window());
    main_window.drain();
    g_logger.Close();
    // Leaving by _exit keeps the child from running the rest of the test program and the fixture's
    // clean-up, which would touch the folder the parent is about to inspect.
    _exit(deleted && main_window.count(kMsgPageDeleted) == 1 && g_vecImageUnits.empty() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(displayed));

  std::string log;
  // Reads whatever files the logger made, so the test does not depend on how they are named.
  for (const auto& entry : fs::directory_iterator(root_ / "log")) {
    std::ifstream in(entry.path());
    log += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(log.find("Move To Trash Failed, the file stays, FileName:" + displayed.string()), std::string::npos) << log;
}

}  // namespace
