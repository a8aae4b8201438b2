// Log lines: the time prefix and CRLF, long texts, create and append, missing folders, many threads.
#include <tul/tul.h>

#include <gtest/gtest.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_file.h"

namespace {

// Mostly one-digit values, so the zero fill is tested too: 9, 5, 3 and 42 must appear as
// 09:05:03.042.
win::LocalTime fixed_time() { return {2024, 3, 2, 6, 9, 5, 3, 42}; }

// CLog::print takes a va_list, so this wrapper lets the tests pass plain arguments. The result is
// kept in a variable because va_end has to run before the return.
int print(CLog& log, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = log.print(format, args);
  va_end(args);
  return result;
}

std::vector<std::string> lines_of(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each search starts just past the last CRLF. For "a\r\nb\r\n" start goes 0, 3, 6 and ends at
  // the size; a last line without its CRLF leaves start short of it. Empty content gives no lines.
  for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(content.substr(start, end - start));
  }
  EXPECT_EQ(start, content.size()) << "text after the last line end";
  return lines;
}

// True when `line` starts with a prefix of the form "[2024-03-02 09:05:03.042] ".
bool has_time_prefix(const std::string& line) {
  // A 'd' stands for any digit and every other character for itself. The shape is 26 characters
  // long, which is the 26 the tests skip to reach the text.
  const std::string shape = "[dddd-dd-dd dd:dd:dd.ddd] ";
  if (line.size() < shape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // The cast matters because isdigit is undefined for negative values, and bytes of UTF-8 text
    // can be negative as char.
    const bool matches = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
    if (!matches) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(LogFile, LineIsTimePrefixTextAndCrLf) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "camvex2024-03-02.log";
  {
    // The inner scope destroys the logger before the file is read.
    CLog log(path.c_str(), CLog::Mode::overwrite, fixed_time);
    EXPECT_EQ(print(log, u"%d", 7), 0);
    // %s takes UTF-16 text and %hs narrow text. The file is UTF-8, so each of the two wide
    // characters becomes three bytes.
    EXPECT_EQ(print(log, u"Hardware ID: %s, %hs", u"\u626B\u63CF", "ok"), 0);
  }
  EXPECT_EQ(test_support::read_file(path),
            "[2024-03-02 09:05:03.042] 7\r\n"
            "[2024-03-02 09:05:03.042] Hardware ID: \xE6\x89\xAB\xE6\x8F\x8F, ok\r\n");
}

TEST(LogFile, TextsAroundTheFixedBufferSizeAreWrittenWhole) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "long.log";
  // 4096 characters and one more are the two sides of the fixed buffer's limit; the third text is
  // far beyond it.
  const std::u16string exact(4096, u'a');
  const std::u16string longer(4097, u'b');
  const std::u16string much_longer(100000, u'c');
  {
    CLog log(path.c_str(), CLog::Mode::overwrite, fixed_time);
    EXPECT_EQ(print(log, u"%s", exact.c_str()), 0);
    EXPECT_EQ(print(log, u"%s", longer.c_str()), 0);
    EXPECT_EQ(print(log, u"<%s>", much_longer.c_str()), 0);
  }
  const std::string prefix = "[2024-03-02 09:05:03.042] ";
  const std::vector<std::string> lines = lines_of(test_support::read_file(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], prefix + std::string(4096, 'a'));
  EXPECT_EQ(lines[1], prefix + std::string(4097, 'b'));
  EXPECT_EQ(lines[2], prefix + "<" + std::string(100000, 'c') + ">");
}

TEST(LogFile, ExportsUseTheLocalClock) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "now.log";
  CLog* log = TUL_Log_Create(test_support::u16(path).c_str());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(TUL_Log_Print(log, u"%s=%d", u"value", 12), 0);
  EXPECT_EQ(TUL_Log_Delete(log), 0);
  const std::string content = test_support::read_file(path);
  // The real clock gives no fixed value to compare with, so only the form of the prefix is
  // checked.
  EXPECT_TRUE(has_time_prefix(content)) << content;
  EXPECT_EQ(content.substr(26), "value=12\r\n");
}

TEST(LogFile, CreateEmptiesAndCreateExAppends) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "modes.log";
  const std::u16string wide_path = test_support::u16(path);
  test_support::write_file(path, "old line\r\n");

  // The flag means overwrite: false keeps the old content and true empties the file.
  CLog* appending = TUL_Log_CreateEx(wide_path.c_str(), false);
  TUL_Log_Print(appending, u"new");
  TUL_Log_Delete(appending);
  const std::string appended = test_support::read_file(path);
  // rfind with position 0 can match only at the very start, so this tests a prefix. The bracket
  // shows that the new line follows the old one directly.
  EXPECT_EQ(appended.rfind("old line\r\n[", 0), 0u) << appended;
  EXPECT_EQ(lines_of(appended).size(), 2u);

  CLog* overwriting = TUL_Log_CreateEx(wide_path.c_str(), true);
  TUL_Log_Delete(overwriting);
  // Opening alone empties the file; no line was printed.
  EXPECT_EQ(test_support::read_file(path), "");

  test_support::write_file(path, "old line\r\n");
  CLog* created = TUL_Log_Create(wide_path.c_str());
  TUL_Log_Delete(created);
  EXPECT_EQ(test_support::read_file(path), "");
}

TEST(LogFile, MissingFolderGivesASilentLogger) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "no such folder" / "x.log";
  CLog* log = TUL_Log_Create(test_support::u16(path).c_str());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(TUL_Log_Print(log, u"%d", 1), 0);
  // Longer than the fixed buffer, so the path for long texts is also run without an open file.
  const std::u16string long_text(5000, u'x');
  EXPECT_EQ(TUL_Log_Print(log, u"%s", long_text.c_str()), 0);
  EXPECT_EQ(TUL_Log_Delete(log), 0);
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

TEST(LogFile, BadArguments) {
  EXPECT_EQ(TUL_Log_Create(nullptr), nullptr);
  EXPECT_EQ(TUL_Log_CreateEx(nullptr, true), nullptr);
  EXPECT_EQ(TUL_Log_Print(nullptr, u"x"), 1);
  EXPECT_EQ(TUL_Log_Delete(nullptr), 1);
  test_support::TemporaryFolder folder;
  CLog* log = TUL_Log_Create(test_support::u16(folder / "x.log").c_str());
  EXPECT_EQ(TUL_Log_Print(log, nullptr), 2);
  TUL_Log_Delete(log);
  // The refused call must leave nothing behind, not even a time prefix.
  EXPECT_EQ(test_support::read_file(folder / "x.log"), "");
}

TEST(LogFile, ManyThreadsNeverTearALine) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "threads.log";
  // Payloads run from 50 characters for thread 0 to 50 + 15 * 300 = 4550 for thread 15, so threads
  // 14 and 15 go past 4096.
  constexpr int kThreads = 16;
  constexpr int kLinesPerThread = 400;
  CLog* log = TUL_Log_Create(test_support::u16(path).c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([log, t] {
      // Lines of different lengths, some past the fixed buffer, so writes differ in size.
      const std::u16string payload(static_cast<std::size_t>(50 + t * 300), static_cast<char16_t>(u'a' + t));
      for (int i = 0; i < kLinesPerThread; ++i) {
        TUL_Log_Print(log, u"thread %d line %d %s", t, i, payload.c_str());
      }
    });
  }
  // All threads must be done before the logger they share is deleted.
  for (auto& thread : threads) {
    thread.join();
  }
  TUL_Log_Delete(log);

  std::set<std::pair<int, int>> seen;
  for (const std::string& line : lines_of(test_support::read_file(path))) {
    ASSERT_TRUE(has_time_prefix(line)) << line.substr(0, 80);
    std::istringstream fields(line.substr(26));
    std::string thread_word, line_word, payload;
    int t = -1, i = -1;
    // The payload is one repeated letter without spaces, so a single >> reads all of it.
    fields >> thread_word >> t >> line_word >> i >> payload;
    ASSERT_EQ(thread_word + line_word, "threadline") << line.substr(0, 80);
    // The thread number is checked before it is used to work out the expected length and letter.
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // A line mixed from two threads would have a foreign letter or the wrong length.
    ASSERT_EQ(payload, std::string(static_cast<std::size_t>(50 + t * 300), static_cast<char>('a' + t)));
    seen.insert({t, i});
  }
  // 16 * 400 = 6400 different pairs. A set drops repeats, so a line written twice cannot hide a
  // lost one.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
}
