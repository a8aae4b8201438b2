// Zip packing checked with unzip and zipinfo.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "export/zip_files.h"
#include "export_fixtures.h"

namespace {

namespace fs = std::filesystem;
using export_test::quoted;
using export_test::run;
using test_support::u16;

// Creates the parent folders too, so tests can name nested files directly. The temporary stream
// closes at the end of the statement, so the text is on disk before anything is packed.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Names come one per line in the order they are stored, so comparisons also fix the entry order.
// An error from zipinfo lands in the same text and shows in the failed check.
std::string entries(const fs::path& archive) { return run("zipinfo -1 " + quoted(archive) + " 2>&1"); }

// unzip -t reads every entry and checks its CRC. run hands back output and not an exit status, so
// "ok" is printed only on success.
bool tests_clean(const fs::path& archive) {
  return run("unzip -t " + quoted(archive) + " >/dev/null 2>&1 && echo ok") == "ok\n";
}

TEST(ZipFiles, FoldersKeepTheirTreeUnderTheirOwnName) {
  test_support::TemporaryFolder folder;
  write(folder / "logs/a.txt", "a");
  write(folder / "logs/old/b.txt", "b");
  fs::create_directories(folder / "empty");
  write(folder / "deep/dump.dmp", "dump");
  const fs::path archive = folder / "out/report.zip";
  fs::create_directories(archive.parent_path());

  // Three kinds of path are covered: a folder with a tree, an empty folder given with a trailing
  // slash, and a single file. The file is stored as dump.dmp, without its folder deep, while the
  // empty folder keeps an entry of its own.
  ASSERT_TRUE(ZipFiles(u16(archive), {u16(folder / "logs"), u16(folder / "empty/"), u16(folder / "deep/dump.dmp")}));

  EXPECT_TRUE(tests_clean(archive));
  EXPECT_EQ(entries(archive), "logs/\nlogs/a.txt\nlogs/old/\nlogs/old/b.txt\nempty/\ndump.dmp\n");
  EXPECT_EQ(run("unzip -p " + quoted(archive) + " logs/old/b.txt"), "b");
}

TEST(ZipFiles, NamesBeyondAsciiAreStoredAsUtf8) {
  test_support::TemporaryFolder folder;
  write(folder / "日志 2024.txt", "text");
  const fs::path archive = folder / "报告.zip";

  ASSERT_TRUE(ZipFiles(u16(archive), {u16(folder / "日志 2024.txt")}));

  EXPECT_TRUE(tests_clean(archive));
  EXPECT_EQ(entries(archive), "日志 2024.txt\n");
}

// A pack that fails, for a file it cannot add or a disk that fills up while the archive is
// written, returns false and leaves an earlier archive of that name whole, with nothing beside it.
TEST(ZipFiles, AFailedPackKeepsAnEarlierArchiveWhole) {
  // Each case makes the pack fail in one way: a path that does not exist, or a cap on how large a
  // file may grow.
  struct Case {
    const char* name;
    bool missing_file;
    std::uint64_t disk_left;  // 0: no limit
  };
  const Case cases[] = {
      {"a file that cannot be added", true, 0},
      {"a disk that fills up", false, 64 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TemporaryFolder folder;
    write(folder / "old.txt", "the earlier report");
    const fs::path archive = folder / "report.zip";
    ASSERT_TRUE(ZipFiles(u16(archive), {u16(folder / "old.txt")}));
    const std::string earlier = test_support::read_file(archive);
    // Noise does not deflate: the new archive is as large as the file.
    {
      // Random bytes make the new archive about 1 MiB, well past the 64 KiB cap. Text that
      // compresses well could fit under it, and the pack would succeed.
      std::ifstream noise("/dev/urandom", std::ios::binary);
      std::string bytes(1 << 20, '\0');
      noise.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(test_support::write_file(folder / "dump.dmp", bytes));
    }
    std::vector<std::u16string> paths = {u16(folder / "dump.dmp")};
    // The missing file comes after the readable one, so there is already something to pack before
    // the failure.
    if (c.missing_file) paths.push_back(u16(folder / "gone.log"));

    bool packed = true;
    {
      // The limit exists only inside this block. It has to be gone before the checks below, which
      // start other programs and read files back.
      std::optional<test_support::FileSizeLimit> limit;
      if (c.disk_left != 0) limit.emplace(c.disk_left);
      packed = ZipFiles(u16(archive), paths);
    }

    EXPECT_FALSE(packed);
    EXPECT_EQ(test_support::read_file(archive), earlier);
    EXPECT_TRUE(tests_clean(archive));
    // The exact list also shows that no partly written archive stays behind under another name.
    EXPECT_EQ(test_support::folder_entries(folder.path()),
              (std::vector<std::string>{"dump.dmp", "old.txt", "report.zip"}));
  }
}

TEST(ZipFiles, ALinkToAFolderIsNotFollowed) {
  test_support::TemporaryFolder folder;
  write(folder / "outside/secret.txt", "s");
  write(folder / "logs/a.txt", "a");
  // The link sits inside the packed folder and points to a folder outside it. Neither the link nor
  // secret.txt may appear in the archive, and the pack still succeeds.
  fs::create_directory_symlink(folder / "outside", folder / "logs/link");
  const fs::path archive = folder / "report.zip";

  ASSERT_TRUE(ZipFiles(u16(archive), {u16(folder / "logs")}));

  EXPECT_EQ(entries(archive), "logs/\nlogs/a.txt\n");
}

}  // namespace
