// The report's files: which dump the real program accepts (and deletes) and which it leaves
// alone, and the copies of the day's logs.
#include <report_files.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <win/process.h>
#include <win/text.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

// Runs the real program as a child process against a throw-away data folder. SetUp points
// XDG_DATA_HOME at m_data, and the child inherits it, so Info() and Temp() name the folders the
// child itself works in. m_elsewhere stands for the rest of the user's disk, which the program
// must leave alone.
class ErrvaneProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", m_data.path().c_str(), 1);
    // With Qt's offscreen platform the program can open its window on a machine that has no
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(Info() / "QJ_log");
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  fs::path Info() const { return m_data / "OrvexInfo"; }
  fs::path Temp() const { return m_data / "OrvexTemp"; }
  // The exit code, or nothing when the program did not end within a minute.
  static std::optional<int> Run(const std::vector<std::string>& arguments) {
    // ORVEX_PROGRAM_DIR must be set before the test runs, since its value goes straight into a
    // path.
    win::Process program = win::Process::start(fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "Errvane", arguments);
    if (!program.is_started()) return std::nullopt;
    const std::optional<int> code = program.wait(60000);
    // A program that is still waiting has to be ended here, or it would outlive the test. The
    // empty result then compares unequal to the expected 0 and fails the case.
    if (!code) program.terminate();
    return code;
  }

  test_support::TemporaryFolder m_data;
  test_support::TemporaryFolder m_elsewhere;
};

// An exit code of 0 is the sign of a refusal: an accepted dump opens a window and waits for the
// user, so Run would time out and return nothing. Each case then checks that the file it named is
// still there.
TEST_F(ErrvaneProgram, RefusesEveryPathButADumpDirectlyInTheInfoFolder) {
  ASSERT_TRUE(write_file(Info() / "config.ini", "[SoftVersion]\n"));
  ASSERT_TRUE(write_file(m_elsewhere / "other.dmp", "other"));
  // A folder with the dump extension shows that the name alone is not enough to be accepted.
  fs::create_directories(Info() / "folder.dmp");
  fs::create_directories(Info() / "sub");
  ASSERT_TRUE(write_file(Info() / "sub" / "deeper.dmp", "deeper"));
  fs::create_symlink(m_elsewhere / "other.dmp", Info() / "link.dmp");
  // A hard link is an ordinary file to a symlink check; only its link count, here 2, tells it from
  // a dump with a single name. Both temporary folders must be on one file system, or creating the
  // link throws.
  fs::create_hard_link(m_elsewhere / "other.dmp", Info() / "second-name.dmp");
  ASSERT_TRUE(write_file(Info() / "crash.dmp.txt", "text"));

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    // Left empty where the argument names nothing on disk, and the check for survival is then
    // skipped.
    fs::path kept;
  } cases[] = {
      {"no argument", {}, {}},
      {"empty argument", {""}, {}},
      {"missing file", {(Info() / "missing.dmp").string()}, {}},
      {"a setting file of the user", {(Info() / "config.ini").string()}, Info() / "config.ini"},
      {"a dump elsewhere", {(m_elsewhere / "other.dmp").string()}, m_elsewhere / "other.dmp"},
      {"a folder", {(Info() / "folder.dmp").string()}, Info() / "folder.dmp"},
      {"a dump in a subfolder", {(Info() / "sub" / "deeper.dmp").string()}, Info() / "sub" / "deeper.dmp"},
      {"a climb out of the folder",
       {(Info() / ".." / ".." / m_elsewhere.path().filename() / "other.dmp").string()},
       m_elsewhere / "other.dmp"},
      {"a link to a file elsewhere", {(Info() / "link.dmp").string()}, Info() / "link.dmp"},
      // Once taken: the file elsewhere went into the report.
      {"a second name of a file elsewhere", {(Info() / "second-name.dmp").string()}, Info() / "second-name.dmp"},
      {"another extension", {(Info() / "crash.dmp.txt").string()}, Info() / "crash.dmp.txt"},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(Run(one.arguments), 0) << one.what;
    if (!one.kept.empty()) {
      // symlink_status looks at the link itself. A plain exists would follow link.dmp to its
      // target and still succeed after the link had been deleted.
      EXPECT_TRUE(fs::exists(fs::symlink_status(one.kept))) << one.what;
    }
  }
  // Four of the cases lead to this one file: by its own path, by the climb, by the link and by the
  // second name. Its text must have survived all of them.
  EXPECT_EQ(read_file(m_elsewhere / "other.dmp"), "other");
  EXPECT_FALSE(fs::exists(Temp() / "other.dmp"));
}

// The accepted dump opens the window: the program copies the day's log and waits for the user
// (the clean-up when the window closes is tested in process).
TEST_F(ErrvaneProgram, TakesADumpInTheInfoFolderAndWaitsWithTheLogCopied) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // The main log's name uses local time without zero padding, so 5 March 2026 gives 2026-3-5.log.
  const std::string log = std::to_string(today.tm_year + 1900) + "-" + std::to_string(today.tm_mon + 1) + "-" +
                          std::to_string(today.tm_mday) + ".log";
  ASSERT_TRUE(write_file(Info() / "QJ_log" / log, "main log"));
  ASSERT_TRUE(write_file(Info() / "20261218_01020304.dmp", "dump"));

  // Started directly and not through Run, because the test needs the program alive while it
  // watches the Temp folder.
  win::Process program = win::Process::start(fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "Errvane",
                                             {(Info() / "20261218_01020304.dmp").string()});
  ASSERT_TRUE(program.is_started()) << program.error();
  bool copied = false;
  // Up to 600 looks with 100 ms between them give the program about a minute to start and copy the
  // log, and the loop ends as soon as the copy has its full text.
  for (int i = 0; i < 600 && !copied; ++i) {
    copied = read_file(Temp() / log) == "main log";
    if (!copied) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(copied);
  // No exit code after a further second means the program is still waiting for the user.
  EXPECT_FALSE(program.wait(1000).has_value());
  EXPECT_TRUE(program.terminate());
  EXPECT_EQ(read_file(Info() / "20261218_01020304.dmp"), "dump");
}

// std::tm counts years from 1900 and months from 0, so a tm_mon of 2 is March. A one-digit month
// and day make the padded and unpadded log names differ.
std::tm March5th2026() {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 2;
  day.tm_mday = 5;
  return day;
}

// The logs are created in the reverse of the expected order, so the order of the result cannot
// come from the order of creation. The camera log has a padded date in its name, while the main
// and ImgPro logs do not.
TEST(GatherDayLogs, CopiesTheDaysLogsThatExistInKindOrder) {
  test_support::TemporaryFolder logs;
  test_support::TemporaryFolder temp;
  const std::tm day = March5th2026();
  ASSERT_TRUE(write_file(logs / "camvex2026-03-05.log", "camera"));
  ASSERT_TRUE(write_file(logs / "2026-3-5_ImgPro.log", "imgpro"));
  ASSERT_TRUE(write_file(logs / "2026-3-5.log", "main"));
  // Another day's log and the zero-padded form of the main log's name are not the day's.
  ASSERT_TRUE(write_file(logs / "2026-3-4_JWApp.log", "yesterday"));
  ASSERT_TRUE(write_file(logs / "2026-03-05.log", "padded"));
  // A stale copy is overwritten.
  ASSERT_TRUE(write_file(temp / "2026-3-5.log", "stale"));

  ReportFiles report;
  GatherDayLogs(logs.path(), temp.path(), day, report);

  const std::vector<std::u16string> expected = {
      win::utf8_to_utf16((temp / "2026-3-5.log").string()),
      win::utf8_to_utf16((temp / "2026-3-5_ImgPro.log").string()),
      win::utf8_to_utf16((temp / "camvex2026-03-05.log").string()),
  };
  // Comparing whole vectors checks the order as well as the names.
  EXPECT_EQ(report.files, expected);
  // present holds one bit for each kind found. The JWApp bit is missing because the only JWApp log
  // is from the day before.
  EXPECT_EQ(report.present, kMainLog | kImgProLog | kCameraLog);
  EXPECT_EQ(report.kindPaths.at(kCameraLog), expected[2]);
  EXPECT_EQ(report.kindPaths.count(kJWAppLog), 0u);
  EXPECT_EQ(read_file(temp / "2026-3-5.log"), "main");
  EXPECT_EQ(read_file(temp / "camvex2026-03-05.log"), "camera");
  EXPECT_FALSE(fs::exists(temp / "2026-03-05.log"));

  // Deleting the report's files removes the copies in the temp folder only; the originals in the
  // log folder keep their text.
  DeleteReportFiles(report);
  EXPECT_TRUE(fs::is_empty(temp.path()));
  EXPECT_EQ(read_file(logs / "2026-3-5.log"), "main");
}

// Four log names are set up, and only the ImgPro one is an ordinary file with a single name. The
// others are a symbolic link, a hard link and a FIFO, and none of them may reach the report.
TEST(GatherDayLogs, ReadsAndWritesNoLinkAndNoFileWithASecondName) {
  test_support::TemporaryFolder logs;
  test_support::TemporaryFolder temp;
  test_support::TemporaryFolder elsewhere;
  const std::tm day = March5th2026();
  ASSERT_TRUE(write_file(elsewhere / "private.txt", "private"));
  ASSERT_TRUE(write_file(elsewhere / "kept.txt", "kept"));
  // Once copied into the report: a link and a second name of a file elsewhere at log names.
  fs::create_symlink(elsewhere / "private.txt", logs / "2026-3-5.log");
  fs::create_hard_link(elsewhere / "private.txt", logs / "2026-3-5_JWApp.log");
  ASSERT_TRUE(write_file(logs / "2026-3-5_ImgPro.log", "imgpro"));
  // Opening a FIFO for reading normally blocks until a writer appears, so code that simply opened
  // every matching name would hang here.
  ASSERT_TRUE(::mkfifo((logs / "camvex2026-03-05.log").c_str(), 0600) == 0);
  // Once written through: a link at the copy's name.
  fs::create_symlink(elsewhere / "kept.txt", temp / "2026-3-5_ImgPro.log");

  ReportFiles report;
  GatherDayLogs(logs.path(), temp.path(), day, report);
  EXPECT_EQ(report.files, std::vector<std::u16string>{win::utf8_to_utf16((temp / "2026-3-5_ImgPro.log").string())});
  EXPECT_EQ(report.present, kImgProLog);
  // The link at the copy's name has to give way to a real file. Writing through it would have put
  // the log's text into kept.txt.
  EXPECT_FALSE(fs::is_symlink(temp / "2026-3-5_ImgPro.log"));
  EXPECT_EQ(read_file(temp / "2026-3-5_ImgPro.log"), "imgpro");
  EXPECT_EQ(read_file(elsewhere / "kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(temp / "2026-3-5.log"));
  EXPECT_FALSE(fs::exists(temp / "2026-3-5_JWApp.log"));

  // A log folder that is a link to another folder is not read at all.
  test_support::TemporaryFolder other_temp;
  const fs::path linked = elsewhere / "linked-logs";
  fs::create_directory_symlink(logs.path(), linked);
  ReportFiles through_link;
  // The trailing slash matters: with it the system resolves the link, and a check of the path as
  // given would see a plain folder. The folder behind it still holds the ImgPro log taken above,
  // so an empty result can only come from refusing the link.
  GatherDayLogs(linked.string() + "/", other_temp.path(), day, through_link);
  EXPECT_TRUE(through_link.files.empty());
  EXPECT_TRUE(fs::is_empty(other_temp.path()));
}

}  // namespace
