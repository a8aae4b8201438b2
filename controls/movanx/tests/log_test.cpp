// The log file: exact lines with an injected clock, the length cut, emptying on open, whole lines
// from many threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/tavo_log.h"
#include "media_fixtures.h"

namespace {

// Runs TavoLog with a clock that stands still, so that written lines can be compared byte for
// byte. Open chooses the file and empties it, and the static Print formats a message into the log
// it is given, dropping it when that log is null or has no file. The tests read the file back from
// a scratch folder while the log object still exists, so each line must have reached the file by
// the time Print returns.
win::LocalTime fixed_time() { return {2024, 3, 5, 2, 9, 7, 2, 480}; }

TEST(TavoLogTest, WritesOneStampedLineEndingInCrLf) {
  test_support::TemporaryFolder folder;
  const auto file = folder.path() / "Movanx.log";
  TavoLog log(fixed_time);
  log.Open((folder.path() / "Movanx.log").u16string().c_str());
  TavoLog::Print(&log, "StartRecord() fail, error: %d", -21);
  EXPECT_EQ(test_support::read_file(file), "[2024-03-05 09:07:02] StartRecord() fail, error: -21\r\n");
}

TEST(TavoLogTest, CutsLongMessagesAndLines) {
  test_support::TemporaryFolder folder;
  const auto file = folder.path() / "long.log";
  TavoLog log(fixed_time);
  log.Open(file.u16string().c_str());
  TavoLog::Print(&log, "%s", std::string(3000, 'x').c_str());
  const std::string written = test_support::read_file(file);
  // The stamped line is cut to 1,023 characters, line end included.
  EXPECT_EQ(written.size(), 1023u);
  EXPECT_EQ(written.substr(0, 22), "[2024-03-05 09:07:02] ");
  // Only x follows the 22 characters of the stamp: 1023 - 22 = 1001 of the 3000 are kept, and the
  // CR LF fell to the cut as well.
  EXPECT_EQ(written.find_first_not_of('x', 22), std::string::npos);
}

TEST(TavoLogTest, OpenStartsTheFileEmptyAndWithoutAFileLinesAreDropped) {
  test_support::TemporaryFolder folder;
  const auto file = folder.path() / "again.log";
  TavoLog log(fixed_time);
  TavoLog::Print(&log, "before any file");
  TavoLog::Print(nullptr, "no log at all");
  log.Open(file.u16string().c_str());
  TavoLog::Print(&log, "first");
  log.Open(file.u16string().c_str());
  TavoLog::Print(&log, "second");
  EXPECT_EQ(test_support::read_file(file), "[2024-03-05 09:07:02] second\r\n");
  // A null name leaves the log without a file; the text already written stays.
  log.Open(nullptr);
  TavoLog::Print(&log, "after closing");
  EXPECT_EQ(test_support::read_file(file), "[2024-03-05 09:07:02] second\r\n");
}

TEST(TavoLogTest, LinesFromEightThreadsStayWhole) {
  test_support::TemporaryFolder folder;
  const auto file = folder.path() / "threads.log";
  TavoLog log(fixed_time);
  log.Open(file.u16string().c_str());
  constexpr int threads = 8;
  constexpr int lines = 500;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    // The log is shared by reference, but t is copied because the loop goes on changing it while
    // the threads run.
    writers.emplace_back([&log, t] {
      for (int i = 0; i < lines; ++i)
        TavoLog::Print(&log, "thread %d line %d %s", t, i, std::string(200, 'a' + t).c_str());
    });
  }
  for (auto& writer : writers) writer.join();
  std::istringstream text(test_support::read_file(file));
  int count = 0;
  for (std::string line; std::getline(text, line); ++count) {
    // getline removes the LF and leaves the CR as the last character.
    ASSERT_EQ(line.back(), '\r');
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[2024-03-05 09:07:02] thread %d line %d", &t, &i), 2) << line;
    // The line ends in 200 letters and the CR, so the letters begin 201 from its end. Thread 2
    // writes only c there; another letter would mean that two lines were mixed.
    EXPECT_EQ(line.substr(line.size() - 201, 200), std::string(200, char('a' + t)));
  }
  EXPECT_EQ(count, threads * lines);
}

}  // namespace
