// The day's log: time-stamped lines, nothing before opening, message limits, appending, many threads.
#include "foundation/logger.h"

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opens a logger on a folder that does not exist yet, sends messages from one or several threads
// and reads the day's file back. A line consists of the time with milliseconds, a dash, the level,
// a colon and the message. Where lines are read back, the logger has first been closed or gone out
// of scope, so that its output is in the file.
class LoggerTest : public ::testing::Test {
 protected:
  std::string folder_text() const { return folder_.string() + "/"; }

  // tm_year counts from 1900 and tm_mon from 0. Nothing is padded, so a single-digit month or day
  // stays one digit in the name.
  fs::path today_file(const char* format = "%d-%d-%d.log") const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return folder_ / name;
  }

  static std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Members are initialised in the order of declaration, and folder_ is built from this one, so it
  // must stay first.
  test_support::TemporaryFolder temporary_;
  // The logger makes its folder; the tests see that it does.
  const fs::path folder_ = temporary_ / "logs";
};

TEST_F(LoggerTest, WritesTimeStampedLinesIntoTheDayFile) {
  CLogger logger;
  ASSERT_TRUE(logger.Open(folder_text().c_str()));
  EXPECT_TRUE(logger.LogError("[%s--%d]ReadDeviceParam Failed!, GLE = %d", "WinMain", 40, 2));
  EXPECT_TRUE(logger.LogInfo("[%s--%d]started", "WinMain", 41));
  // A debug message reports success but leaves no line, which is why two lines are expected from
  // three calls.
  EXPECT_TRUE(logger.LogDebug("[%s--%d]silent", "WinMain", 42));
  ASSERT_TRUE(logger.Close());

  const auto lines = lines_of(today_file());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d-ERROR:\[WinMain--40\]ReadDeviceParam Failed!, GLE = 2)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d-INFO:\[WinMain--41\]started)")))
      << lines[1];
}

TEST_F(LoggerTest, NothingIsWrittenBeforeOpenOrWhenTheFolderCannotBeMade) {
  CLogger logger;
  EXPECT_FALSE(logger.LogError("before open"));
  EXPECT_FALSE(logger.Close());

  // Only the last level of the folder is created.
  const std::string deep = folder_text() + "missing/parent/";
  EXPECT_FALSE(logger.Open(deep.c_str()));
  EXPECT_FALSE(logger.LogInfo("dropped"));
  // The failed attempt must not leave even the first missing level behind.
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(LoggerTest, MessagesFillTheirBufferAndLongerOnesAreCut) {
  struct Case {
    bool is_error;
    std::size_t length;
    std::size_t expected;
  };
  // Each limit is tried with a message that just fits and one that is too long. 1023 and 4095
  // leave one place for the terminating null in 1024 and 4096.
  const Case cases[] = {
      {true, 1023, 1023},
      {true, 5000, 1023},
      {false, 4095, 4095},
      {false, 9000, 4095},
  };
  CLogger logger;
  ASSERT_TRUE(logger.Open(folder_text().c_str()));
  for (const Case& c : cases) {
    const std::string text(c.length, 'x');
    if (c.is_error)
      logger.LogError("%s", text.c_str());
    else
      logger.LogInfo("%s", text.c_str());
  }
  logger.Close();

  const auto lines = lines_of(today_file());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The time takes offsets 0 to 11 and the dash 12, so a search from 13 skips the colons in the
    // time. For ERROR the colon is at 18, and a line of 1042 characters leaves 1042 - 18 - 1 =
    // 1023 for the message.
    const std::size_t colon = lines[i].find(':', 13);
    EXPECT_EQ(lines[i].size() - colon - 1, cases[i].expected) << "case " << i;
  }
}

TEST_F(LoggerTest, SecondStartOfTheDayAppends) {
  for (const char* text : {"first run", "second run"}) {
    // The logger is destroyed at the end of each pass, so the second one opens a file that already
    // has a line.
    CLogger logger;
    ASSERT_TRUE(logger.Open(folder_text().c_str()));
    logger.LogInfo("%s", text);
  }
  const auto lines = lines_of(today_file());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("first run"), std::string::npos);
  EXPECT_NE(lines[1].find("second run"), std::string::npos);
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole) {
  CLogger logger("%d-%d-%d_ImgPro.log", CLogger::kErrorMessageSize);
  ASSERT_TRUE(logger.Open(folder_text().c_str()));
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  std::vector<std::thread> threads;
  // t is copied because the loop changes it while threads run; the logger can be shared by
  // reference since it outlives them.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kLinesEach; ++i)
        logger.LogInfo("[%s--%d]thread %d line %d %s", "worker", t, t, i, std::string(300, 'a' + t).c_str());
    });
  // Closing before the threads end would drop late lines from the 1600 expected.
  for (auto& thread : threads) thread.join();
  logger.Close();

  const auto lines = lines_of(today_file("%d-%d-%d_ImgPro.log"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  // One letter followed by 299 repeats of it makes the 300 a thread writes, so text mixed in from
  // another thread breaks the match.
  const std::regex whole(R"(\d\d:\d\d:\d\d:\d\d\d-INFO:\[worker--(\d)\]thread \d line \d+ ([a-h])\2{299})");
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
