// Zip packing checked with unzip and zipinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "export/zip_files.h"
#include "export_fixtures.h"

namespace {

namespace fs = std::filesystem;
using export_test::quoted;
using export_test::run;
using test_support::u16;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string entries(const fs::path& archive) { return run("zipinfo -1 " + quoted(archive) + " 2>&1"); }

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

TEST(ZipFiles, AFileThatCannotBeAddedLeavesNoArchive) {
  test_support::TemporaryFolder folder;
  write(folder / "a.txt", "a");
  const fs::path archive = folder / "report.zip";
  write(archive, "an archive of an earlier send");

  EXPECT_FALSE(ZipFiles(u16(archive), {u16(folder / "a.txt"), u16(folder / "gone.log")}));

  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(test_support::folder_entries(folder.path()), std::vector<std::string>{"a.txt"});
}

TEST(ZipFiles, ALinkToAFolderIsNotFollowed) {
  test_support::TemporaryFolder folder;
  write(folder / "outside/secret.txt", "s");
  write(folder / "logs/a.txt", "a");
  fs::create_directory_symlink(folder / "outside", folder / "logs/link");
  const fs::path archive = folder / "report.zip";

  ASSERT_TRUE(ZipFiles(u16(archive), {u16(folder / "logs")}));

  EXPECT_EQ(entries(archive), "logs/\nlogs/a.txt\n");
}

}  // namespace
