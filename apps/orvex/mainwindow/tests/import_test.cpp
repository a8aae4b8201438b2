// An import from the file choice to the last list entry, in a host window that records it all.
#include <gtest/gtest.h>
#include <test_support/crafted_files.h>
#include <test_support/file_size_limit.h>
#include <test_support/temporary_folder.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "file_list_load_thread.h"
#include "import_choice.h"
#include "list_item.h"
#include "logger.h"
#include "message_recorder.h"
#include "page_list.h"
#include "program_messages.h"

namespace fs = std::filesystem;

namespace {

// A JPEG of one colour, padded after its end marker to exactly `bytes` when asked.
void write_jpeg(const fs::path& path, const cv::Scalar& colour, std::uintmax_t bytes = 0) {
  // An ASSERT here ends only this helper, not the test that called it. The parent folder is made
  // first, so a caller can name a file in a subfolder such as in/a.
  fs::create_directories(path.parent_path());
  std::vector<unsigned char> encoded;
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(24, 32, CV_8UC3, colour), encoded));
  // resize would cut the picture if the size asked for were below the encoded one; the callers ask
  // for 10 MB and more, far above a 32 x 24 picture of one colour.
  if (bytes > 0) encoded.resize(bytes, 0);
  // The stream is a temporary, so the file is flushed and closed when this statement ends and the
  // next line of a test can read it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(encoded.data()), encoded.size());
}

// Each test works in a temporary folder: "in" holds the files to choose, "log" what the logger
// writes, and the tests give "base4imp" to the load thread for its copies. The logger and the page
// list are global, so they are opened, closed and emptied around each test; pages left behind
// would shift the list indices the next test counts on.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    // log_text iterates this folder, and a directory_iterator throws when the folder does not
    // exist.
    fs::create_directories(root_ / "log");
    g_logger.Open((root_ / "log").string().append("/").c_str());
  }
  // Runs before the fixture's members are destroyed, so the log is closed while the temporary
  // folder still exists.
  void TearDown() override {
    g_logger.Close();
    g_vecImageUnits.clear();
  }

  // Builds the path only and creates nothing, so it also names files that are meant to be missing.
  // The UTF-16 form is the one the page list and the refusals hold, which lets the tests compare
  // paths exactly.
  std::u16string in(const std::string& name) const { return (root_ / "in" / name).u16string(); }

  // Joins the log files in whatever order the folder gives them, so a test may search for text
  // within one line but not rely on the order of lines from different files.
  std::string log_text() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(root_ / "log")) {
      std::ifstream file(entry.path());
      text += std::string(std::istreambuf_iterator<char>(file), {});
    }
    return text;
  }

  test_support::TemporaryFolder folder_;
  fs::path root_;
};

// Nine files are chosen, two are left out and seven go through both stages of the import. The
// first stage reports its pages ready; the window's callback then lists them and starts the
// second, which sends one entry per page.
TEST_F(ImportTest, ChosenFilesBecomePagesAndEntriesInNamingRuleOrder) {
  write_jpeg(root_ / "in/a/page_0001.jpg", {255, 0, 0});
  write_jpeg(root_ / "in/b/page_0001.jpg", {0, 0, 255});
  // Sorted as plain text these would run scan10, scan100, scan9; the order expected below is by
  // number, 9, 10, 100.
  for (const char* name : {"scan100.jpg", "scan9.jpg", "scan10.jpg", "photo.jpeg", "listed.jpg"})
    write_jpeg(root_ / "in" / name, {0, 255, 0});
  // 10 x 1024 x 1024 = 10,485,760 bytes is the largest size still accepted; the next file has one
  // byte more and is refused.
  write_jpeg(root_ / "in/Big.JPG", {9, 9, 9}, 10'485'760);
  write_jpeg(root_ / "in/huge.jpeg", {9, 9, 9}, 10'485'761);
  // Takes list index 0 before the choice, so the same file chosen again must be left out and the
  // new pages start at index 1.
  ImageUnitCells listed;
  listed.filePath = in("listed.jpg");
  g_vecImageUnits.append(listed);

  // The thread and the entries are declared before the window whose callback refers to them, so
  // they are destroyed after it.
  CFileListLoadThread thread((root_ / "base4imp").u16string());
  std::vector<std::unique_ptr<stu_ListItem>> entries;
  // A made-up address that is passed through the message and compared with each entry's owner; it
  // must never be followed.
  auto* const list = reinterpret_cast<CMyDuiListviewUI*>(0x1234);
  // The callback names main_window inside its own initialiser, which works because it runs only
  // later, when a message arrives.
  MessageRecorder main_window([&](const RecordedMessage& message) {
    if (message.message == kMsgImportPagesReady) {
      g_vecImageUnits.append(thread.TakePages());
      // The 1 is the list index of the first new page, since the page listed before holds 0; the
      // entries come back numbered 1 to 7.
      thread.PostBuildTree(main_window.window(), kMsgImportNode, kMsgImportNodesDone, 1,
                           reinterpret_cast<LPARAM>(list));
    } else if (message.message == kMsgImportNode) {
      // The message carries a raw pointer that its receiver owns, so it goes into a unique_ptr at
      // once.
      entries.emplace_back(reinterpret_cast<stu_ListItem*>(message.wparam));
    }
  });

  const std::vector<std::u16string> chosen{in("scan100.jpg"),     in("a/page_0001.jpg"), in("huge.jpeg"),
                                           in("listed.jpg"),      in("scan9.jpg"),       in("Big.JPG"),
                                           in("b/page_0001.jpg"), in("photo.jpeg"),      in("scan10.jpg")};
  // The lambda takes the place of the file dialog and returns the choice without showing anything.
  const ImportChoice choice = ChooseImportFiles(main_window.window(), [&](HWND) { return chosen; });
  const std::vector<std::u16string>& kept = choice.files;
  ASSERT_EQ(kept.size(), 7u);
  ASSERT_EQ(choice.leftOut.size(), 2u);
  EXPECT_EQ(choice.leftOut[0].path, in("huge.jpeg"));
  EXPECT_EQ(choice.leftOut[0].problem, FileProblem::kTooLarge);
  EXPECT_EQ(choice.leftOut[1].path, in("listed.jpg"));
  EXPECT_EQ(choice.leftOut[1].problem, FileProblem::kAlreadyListed);
  thread.ImportFiles(kept, {{main_window.window(), kMsgImportPagesReady}}, main_window.window(), kMsgProgress);
  // This is the last message of the second stage, which the callback starts only after the first,
  // so one wait covers both.
  ASSERT_TRUE(main_window.wait_for(kMsgImportNodesDone));
  EXPECT_FALSE(thread.IsBusy());

  // 1385 sent, 1386 posted, progress per file, then the two stages.
  std::vector<UINT> expected{kMsgRemoveKeyboardHook, kMsgInstallKeyboardHook};
  // 2 hook messages, 7 progress, 1 ready, 7 entries and 1 done make 18. The whole list is
  // compared, so an extra, missing or swapped message fails the test.
  for (int i = 0; i < 7; ++i) expected.push_back(kMsgProgress);
  expected.push_back(kMsgImportPagesReady);
  for (int i = 0; i < 7; ++i) expected.push_back(kMsgImportNode);
  expected.push_back(kMsgImportNodesDone);
  EXPECT_EQ(main_window.ids(), expected);
  // Indices 0 and 1 are the hook messages and 2 to 8 the progress, so 8 is the seventh file's
  // report.
  const auto& last_progress = main_window.messages()[8];
  EXPECT_EQ(last_progress.wparam, 7u);
  EXPECT_EQ(last_progress.lparam, 7);

  const std::vector<std::u16string> order{in("Big.JPG"),         in("photo.jpeg"), in("a/page_0001.jpg"),
                                          in("b/page_0001.jpg"), in("scan9.jpg"),  in("scan10.jpg"),
                                          in("scan100.jpg")};
  EXPECT_EQ(thread.GetFiles(), order);
  // The loop indexes both lists by i, so a difference in length has to stop the test here.
  ASSERT_EQ(entries.size(), order.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]->path, order[i]);
    EXPECT_EQ(entries[i]->index, static_cast<int>(i + 1));  // after the page listed before
    EXPECT_EQ(entries[i]->loaded, 0);
    EXPECT_EQ(entries[i]->owner, list);
  }
  std::vector<std::u16string> listed_files{in("listed.jpg")};
  listed_files.insert(listed_files.end(), order.begin(), order.end());
  EXPECT_EQ(g_vecImageUnits.file_paths(), listed_files);

  // Each same-title page has a copy of its own, with its own pixels; ".jpeg" stays ".jpeg".
  const auto first = g_vecImageUnits.copy(3);
  // List index 0 is the page listed before, 1 Big.JPG and 2 photo.jpeg, so the two page_0001.jpg
  // are 3 and 4.
  const auto second = g_vecImageUnits.copy(4);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->importBasePath, second->importBasePath);
  // OpenCV reads pixels as blue, green, red, so [0] is blue and [2] is red. Row 12, column 16 is
  // the middle of the 24 rows and 32 columns; the limits 240 and 15 below leave room for JPEG
  // loss.
  const auto centre = [](const std::u16string& path) {
    return cv::imread(fs::path(path).string()).at<cv::Vec3b>(12, 16);
  };
  EXPECT_GT(centre(first->importBasePath)[0], 240);  // blue, as folder a's file
  EXPECT_LT(centre(first->importBasePath)[2], 15);
  EXPECT_GT(centre(second->importBasePath)[2], 240);  // red, as folder b's file
  EXPECT_LT(centre(second->importBasePath)[0], 15);
  EXPECT_EQ(fs::path(g_vecImageUnits.copy(2)->importBasePath).extension(), ".jpeg");
  EXPECT_EQ(g_vecImageUnits.copy(1)->width, 32);

  const std::string log = log_text();
  EXPECT_NE(log.find("[ChooseImportFiles--"), std::string::npos);
  EXPECT_NE(log.find("]The Jpg File Already Exist, FileName:" + fs::path(in("listed.jpg")).string()),
            std::string::npos);
  EXPECT_NE(log.find("]The Jpg FileSize Is More Than 10M, FileName:" + fs::path(in("huge.jpeg")).string()),
            std::string::npos);
  // A file of exactly the limit is not reported, neither as too large nor otherwise.
  EXPECT_EQ(log.find("Big.JPG"), std::string::npos);
}

// A file that cannot be read as a JPEG picture, or whose copy fails, gets no page: it comes back
// with its reason, in the given order, and the log names it. So do pictures the page view cannot
// show (huge from their header, cut short) and files no reader may wait on; a phone picture with
// its own data after the end marker is a page like any other.
TEST_F(ImportTest, FilesThatCannotBePagesComeBackWithTheirReasons) {
  // The picture that becomes a page, and the source of the bytes for the damaged and extended
  // files below.
  write_jpeg(root_ / "in/good.jpg", {0, 255, 0});
  fs::create_directories(root_ / "in/folder.jpg");
  std::ofstream(root_ / "in/empty.jpg").close();
  std::ofstream(root_ / "in/text.jpg") << "a letter, not a picture\n";
  cv::imwrite((root_ / "in/picture.png").string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)));
  // The same PNG bytes under two names get two reasons: kPngNamedJpeg as png.jpg, kNotPicture as
  // picture.png.
  fs::copy_file(root_ / "in/picture.png", root_ / "in/png.jpg");
  std::ifstream read_back(root_ / "in/good.jpg", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(read_back)), {});
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / "in" / name, std::ios::binary) << bytes;
  };
  // Only the size in the header changes. 65500 x 65500 pixels of three bytes would need about 12.9
  // GB decoded, so the file has to be refused before it is decoded.
  std::vector<uint8_t> bomb(whole.begin(), whole.end());
  ASSERT_TRUE(test_support::set_jpeg_size(bomb, 65500, 65500));
  write("bomb.jpg", std::string(bomb.begin(), bomb.end()));
  // Keeps the first two fifths of the bytes, so the end of the picture data and its end marker are
  // gone.
  write("cut.jpg", whole.substr(0, whole.size() * 2 / 5));
  write("trailer.jpg", whole + std::string(100'000, '\x5A'));
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does; an
  // import that opened it that way would hang the test.
  ASSERT_EQ(mkfifo((root_ / "in/fifo.jpg").c_str(), 0600), 0);
  CFileListLoadThread thread((root_ / "base4imp").u16string());
  MessageRecorder main_window;
  const std::vector<std::u16string> files{in("gone.jpg"),    in("empty.jpg"),  in("good.jpg"),    in("text.jpg"),
                                          in("png.jpg"),     in("folder.jpg"), in("picture.png"), in("bomb.jpg"),
                                          in("trailer.jpg"), in("cut.jpg"),    in("fifo.jpg")};
  thread.ImportFiles(files, {{main_window.window(), kMsgImportPagesReady}}, nullptr, kMsgProgress);
  ASSERT_TRUE(main_window.wait_for(kMsgImportPagesReady));
  const auto pages = thread.TakePages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(thread.GetFiles(), (std::vector<std::u16string>{in("good.jpg"), in("trailer.jpg")}));
  const std::vector<PageFailure> refused = thread.TakeRefusals();
  const std::pair<std::u16string, FileProblem> expected[] = {
      {in("gone.jpg"), FileProblem::kMissing},          {in("empty.jpg"), FileProblem::kEmpty},
      {in("text.jpg"), FileProblem::kNotPicture},       {in("png.jpg"), FileProblem::kPngNamedJpeg},
      {in("folder.jpg"), FileProblem::kNotRegularFile}, {in("picture.png"), FileProblem::kNotPicture},
      {in("bomb.jpg"), FileProblem::kPictureTooLarge},  {in("cut.jpg"), FileProblem::kCutShort},
      {in("fifo.jpg"), FileProblem::kNotRegularFile}};
  // Eleven files less the two pages leave nine refusals, in the order the files were given.
  ASSERT_EQ(refused.size(), std::size(expected));
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(refused[i].path, expected[i].first);
    EXPECT_EQ(refused[i].problem, expected[i].second) << fs::path(refused[i].path).filename();
  }
  // Only the pages were copied into the import folder.
  std::size_t copies = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "base4imp")) copies += entry.is_regular_file();
  EXPECT_EQ(copies, 2u);
  EXPECT_NE(log_text().find("Import File Refused, FileName:" + fs::path(in("text.jpg")).string()), std::string::npos);

  // A copy the disk cannot take leaves no page and no half copy.
  std::vector<unsigned char> large;
  // Random pixels at quality 100 hardly compress, so the file is large enough for a limit of half
  // its size to stop the copy midway.
  cv::Mat picture(256, 256, CV_8UC3);
  cv::randu(picture, 0, 255);
  ASSERT_TRUE(cv::imencode(".jpg", picture, large, {cv::IMWRITE_JPEG_QUALITY, 100}));
  std::ofstream(root_ / "in/large.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
  {
    // Set only after the source file was written whole, and lifted at the end of the block, so it
    // meets the copy and not the test's own files.
    test_support::FileSizeLimit limit(large.size() / 2);
    MessageRecorder second;
    thread.ImportFiles({in("large.jpg")}, {{second.window(), kMsgImportPagesReady}}, nullptr, kMsgProgress);
    ASSERT_TRUE(second.wait_for(kMsgImportPagesReady));
  }
  // The first import's pages were taken above, so a page found here could only come from the
  // failed copy.
  EXPECT_TRUE(thread.TakePages().empty());
  const std::vector<PageFailure> copy = thread.TakeRefusals();
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].problem, FileProblem::kCopyFailed);
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "base4imp")) {
    EXPECT_NE(entry.path().filename(), "large.jpg") << "a half copy is left behind";
  }
}

// An empty choice is how the chooser reports a cancel. The keyboard hook messages must still come
// as a pair, or the hook would stay removed.
TEST_F(ImportTest, CancelledChooserChangesNothing) {
  ImageUnitCells listed;
  listed.filePath = in("listed.jpg");
  g_vecImageUnits.append(listed);
  MessageRecorder main_window;
  const ImportChoice cancelled =
      ChooseImportFiles(main_window.window(), [](HWND) { return std::vector<std::u16string>{}; });
  EXPECT_TRUE(cancelled.files.empty());
  EXPECT_TRUE(cancelled.leftOut.empty());
  // The second hook message is posted, not sent, so it is recorded only once the queue has been
  // worked off.
  main_window.drain();
  EXPECT_EQ(main_window.ids(), (std::vector<UINT>{kMsgRemoveKeyboardHook, kMsgInstallKeyboardHook}));
  EXPECT_EQ(g_vecImageUnits.file_paths(), std::vector<std::u16string>{in("listed.jpg")});
}

// The files past the first 2,000 are left out, each named as past the limit.
TEST_F(ImportTest, AtMostTwoThousandFilesAreLookedAt) {
  // None of these files exists, yet the first 2,000 are kept: the choice does not refuse a missing
  // file, the import does.
  std::vector<std::u16string> chosen;
  for (int i = 0; i < 2100; ++i) chosen.push_back(in("missing" + std::to_string(i) + ".jpg"));
  MessageRecorder main_window;
  const ImportChoice choice = ChooseImportFiles(main_window.window(), [&](HWND) { return chosen; });
  EXPECT_EQ(choice.files.size(), kMaxImportFiles);
  ASSERT_EQ(choice.leftOut.size(), 100u);
  // The names count from 0, so 0 to 1999 are kept and 2000 to 2099 are the hundred left out.
  EXPECT_EQ(choice.leftOut.front().path, in("missing2000.jpg"));
  EXPECT_EQ(choice.leftOut.back().path, in("missing2099.jpg"));
  for (const PageFailure& left : choice.leftOut) EXPECT_EQ(left.problem, FileProblem::kPastImportLimit);
}

}  // namespace
