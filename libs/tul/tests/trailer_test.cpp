// The integrity trailer: append, check, tamper and clear, odd paths, locks, special files, short reads.
#include <tul/tul.h>

#include <gtest/gtest.h>
#include <test_support/bounded_run.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "run_tool.h"

namespace {

constexpr std::size_t kPiece = 32u << 20;

// Content whose every 8-byte word differs, so that swapped or misplaced pieces show.
std::string patterned(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t word = (i / 8) * 0x9E3779B97F4A7C15ull;
    content[i] = static_cast<char>(word >> (8 * (i % 8)));
  }
  return content;
}

// The digest rule worked out with coreutils alone: md5sum of the content when it is one
// piece, else md5sum of the pieces' md5sum texts in order.
std::string digest_by_coreutils(const test_support::TemporaryFolder& folder, const std::filesystem::path& content,
                                std::size_t size) {
  const std::string dir = folder.path().string();
  if (size <= kPiece) {
    return run_tool("md5sum " + content.string()).substr(0, 32);
  }
  run_tool("split -b " + std::to_string(kPiece) + " -d -a 4 " + content.string() + " " + dir + "/piece.");
  const std::string result = run_tool("md5sum " + dir + "/piece.* | cut -c1-32 | tr -d '\\n' | md5sum").substr(0, 32);
  run_tool("rm -f " + dir + "/piece.*");
  return result;
}

class Trailer : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder_;
  std::filesystem::path file_ = folder_ / "data.bin";
  std::u16string path_ = test_support::u16(file_);

  int is_tamper() { return TUL_IsTamper(path_.c_str()); }
  int append() { return TUL_AppendTamperTag(path_.c_str()); }
  int clear() { return TUL_ClearTamperTag(path_.c_str()); }
};

}  // namespace

TEST_F(Trailer, AppendCheckTamperAndClear) {
  const std::string content = patterned(100);
  test_support::write_file(file_, content);
  const std::string md5 = run_tool("md5sum " + file_.string()).substr(0, 32);

  EXPECT_EQ(is_tamper(), 27);
  ASSERT_EQ(append(), 0);
  EXPECT_EQ(test_support::read_file(file_), content + "TAVO" + md5);
  EXPECT_EQ(is_tamper(), 0);

  ASSERT_EQ(append(), 0);  // a second trailer replaces the first
  EXPECT_EQ(test_support::read_file(file_), content + "TAVO" + md5);

  std::string changed = test_support::read_file(file_);
  changed[57] ^= 1;
  test_support::write_file(file_, changed);
  EXPECT_EQ(is_tamper(), 28);
  changed[57] ^= 1;
  changed[110] = changed[110] == 'f' ? 'e' : 'f';  // inside the stored digest
  test_support::write_file(file_, changed);
  EXPECT_EQ(is_tamper(), 28);

  ASSERT_EQ(clear(), 0);
  EXPECT_EQ(test_support::read_file(file_), content);
  EXPECT_EQ(clear(), 27);
  EXPECT_EQ(test_support::read_file(file_), content);
}

TEST_F(Trailer, ShortAndUntaggedFiles) {
  const std::string content = patterned(36);
  test_support::write_file(file_, content);
  EXPECT_EQ(is_tamper(), 27);
  ASSERT_EQ(append(), 0);  // its 36 bytes are content
  EXPECT_EQ(test_support::read_file(file_).size(), 72u);
  EXPECT_EQ(is_tamper(), 0);

  std::string lower_case = test_support::read_file(file_);
  lower_case.replace(36, 4, "tavo");
  test_support::write_file(file_, lower_case);
  EXPECT_EQ(is_tamper(), 27);
  EXPECT_EQ(clear(), 27);
  EXPECT_EQ(test_support::read_file(file_), lower_case);
}

TEST_F(Trailer, EmptyMissingAndBadPaths) {
  test_support::write_file(file_, "");
  EXPECT_EQ(is_tamper(), 26);
  EXPECT_EQ(append(), 26);
  EXPECT_EQ(clear(), 26);
  EXPECT_EQ(test_support::read_file(file_), "");

  const std::u16string missing = test_support::u16(folder_ / "missing.bin");
  EXPECT_EQ(TUL_IsTamper(missing.c_str()), 9);
  EXPECT_EQ(TUL_AppendTamperTag(missing.c_str()), 9);
  EXPECT_EQ(TUL_ClearTamperTag(missing.c_str()), 9);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.bin"));  // checking never creates

  const std::u16string folder = test_support::u16(folder_.path());
  EXPECT_EQ(TUL_IsTamper(folder.c_str()), 9);
  EXPECT_EQ(TUL_IsTamper(nullptr), 2);
  EXPECT_EQ(TUL_AppendTamperTag(nullptr), 2);
  EXPECT_EQ(TUL_ClearTamperTag(nullptr), 2);
}

TEST_F(Trailer, NonAsciiPath) {
  const auto file = folder_ / "\xE6\x89\xAB\xE6\x8F\x8F.bin";
  test_support::write_file(file, patterned(1000));
  const std::u16string path = test_support::u16(folder_.path()) + u"/\u626B\u63CF.bin";
  ASSERT_EQ(TUL_AppendTamperTag(path.c_str()), 0);
  EXPECT_EQ(TUL_IsTamper(path.c_str()), 0);
  EXPECT_EQ(test_support::read_file(file).size(), 1036u);
}

// A file being changed cannot be checked or changed at once; checks may overlap.
TEST_F(Trailer, LockedFilesAreRefused) {
  test_support::write_file(file_, patterned(1000));
  ASSERT_EQ(append(), 0);
  const int other = ::open(file_.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);

  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(is_tamper(), 9);
  EXPECT_EQ(append(), 9);
  EXPECT_EQ(clear(), 9);

  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  EXPECT_EQ(is_tamper(), 0);
  EXPECT_EQ(append(), 9);
  ::close(other);
  EXPECT_EQ(clear(), 0);
}

TEST_F(Trailer, DigestMatchesCoreutilsAcrossPieceBoundaries) {
  for (std::size_t size : {std::size_t{1}, kPiece, kPiece + 1, 3 * kPiece + (4u << 20), 10 * kPiece - 7}) {
    test_support::write_file(file_, patterned(size));
    const std::string expected = digest_by_coreutils(folder_, file_, size);
    ASSERT_EQ(append(), 0) << size;
    char stored[37] = {};
    std::ifstream in(file_, std::ios::binary);
    in.seekg(-36, std::ios::end);
    in.read(stored, 36);
    EXPECT_EQ(std::string(stored), "TAVO" + expected) << size;
    EXPECT_EQ(std::filesystem::file_size(file_), size + 36) << size;
    EXPECT_EQ(is_tamper(), 0) << size;
  }
}

// A FIFO, socket or device never holds a check or a change: each gives the file error at once.
TEST_F(Trailer, SpecialFilesAreRefusedWithoutWaiting) {
  const auto fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::u16string path = test_support::u16(fifo);
  for (int (*call)(const char16_t*) : {&TUL_IsTamper, &TUL_AppendTamperTag, &TUL_ClearTamperTag}) {
    const test_support::BoundedRun run =
        test_support::run_bounded([&] { return call(path.c_str()); }, 512, std::chrono::seconds(10));
    EXPECT_EQ(run.end, test_support::BoundedRun::End::exited);
    EXPECT_EQ(run.code, 9);
  }
}

// Another process cutting the file short while it is checked gives the read error, not a
// crash: the content is read, not mapped.
TEST_F(Trailer, FileCutShortDuringTheCheckGivesTheReadError) {
  test_support::write_file(file_, patterned(6 * kPiece));
  ASSERT_EQ(append(), 0);
  const std::string opened_by_checker = std::filesystem::canonical(file_).string();
  // The file is cut as soon as the checking process holds it open.
  const test_support::BoundedRun run = test_support::run_bounded(
      [&] { return is_tamper(); }, 1024, std::chrono::seconds(60),
      [&](pid_t checker) {
        const std::filesystem::path descriptors = "/proc/" + std::to_string(checker) + "/fd";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, error))
          if (std::filesystem::read_symlink(entry.path(), error).string() == opened_by_checker)
            return ::truncate(file_.c_str(), 1 << 20) == 0;
        return false;
      });
  EXPECT_EQ(run.end, test_support::BoundedRun::End::exited);
  EXPECT_EQ(run.code, 20);
}
