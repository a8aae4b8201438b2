// Files replaced through a temporary beside them: alone, in groups, on failure and after a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <unistd.h>
#include <win/replacing_file.h>

#include <string>
#include <vector>

namespace {

using test_support::folder_entries;
using test_support::read_file;
using test_support::write_file;

// Checks that a file is replaced as a whole or stays as it was. A writer creates a temporary in
// the target's folder, fills it through temp_path() and calls commit(), which puts it in the
// target's place; without a commit the temporary disappears with its object. Groups do the same
// for several files together. Each test works in its own fresh folder and compares the sorted list
// of entries, so a forgotten temporary shows up as an extra name.
class ReplacingFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder / name).string(); }
  std::vector<std::string> entries() const { return folder_entries(folder.path()); }

  test_support::TemporaryFolder folder;
};

TEST_F(ReplacingFileTest, CommitReplacesKeepingPermissionsAndUncommittedWorkLeavesNothing) {
  write_file(path("page.jpg"), "old");
  // Set explicitly so that the check after the commit can tell that the mode was carried over from
  // the replaced file.
  chmod(path("page.jpg").c_str(), 0640);
  {
    // This object leaves its scope without a commit, so its destructor has to remove the temporary
    // and the old content must survive.
    win::ReplacingFile file(path("page.jpg"));
    // Unlike create(), this starts the temporary with a copy of the current file, for writers that
    // change only part of it.
    ASSERT_TRUE(file.create_from_existing());
    EXPECT_EQ(read_file(file.temp_path()), "old");
    // Writers that choose their format by the name see the final file's extension.
    EXPECT_TRUE(file.temp_path().ends_with(".jpg")) << file.temp_path();
    write_file(file.temp_path(), "new");
  }
  EXPECT_EQ(read_file(path("page.jpg")), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"page.jpg"});

  win::ReplacingFile file(path("page.jpg"));
  ASSERT_TRUE(file.create());
  write_file(file.temp_path(), "new");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(read_file(path("page.jpg")), "new");
  struct stat info {};
  ASSERT_EQ(stat(path("page.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"page.jpg"});

  // A file others must never read is theirs to read at no moment.
  win::ReplacingFile secret(path("page.jpg"));
  ASSERT_TRUE(secret.create(0600));
  // The mode is read before anything is written or committed, since the temporary itself must
  // already be closed to others.
  ASSERT_EQ(stat(secret.temp_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ReplacingFileTest, ImpossibleTargetsAreReported) {
  win::ReplacingFile missing_folder(path("no/such"));
  EXPECT_FALSE(missing_folder.create());
  win::ReplacingFile missing_file(path("absent"));
  EXPECT_FALSE(missing_file.create_from_existing());
  // Opening a FIFO for reading normally blocks until a writer appears, so copying from one without
  // checking its type could hang.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  win::ReplacingFile fifo(path("fifo"));
  EXPECT_FALSE(fifo.create_from_existing()) << "refused, not waited on";
  // With no temporary created, there is nothing to commit.
  EXPECT_FALSE(missing_file.commit());
  // A file cannot be renamed over a folder, so this write fails only at its last step and must
  // still clean up its temporary.
  std::filesystem::create_directory(folder / "taken");
  EXPECT_EQ(win::write_whole_file(path("taken"), "x", 1), win::WholeFileWrite::not_written);
  EXPECT_EQ(entries(), (std::vector<std::string>{"fifo", "taken"}));
}

TEST_F(ReplacingFileTest, AFailedWriteKeepsTheOldFileWholeAndLeavesNoTemporary) {
  const std::string old(3000, 'o');
  write_file(path("data.bin"), old);
  // 65536 bytes against a limit of 16384, so the write breaks off partway. The 3000 old bytes lie
  // below the limit.
  const std::string larger(64 * 1024, 'n');
  {
    // The limit holds for the whole process, so it is confined to this block and lifted before the
    // checks.
    test_support::FileSizeLimit limit(16 * 1024);
    EXPECT_EQ(win::write_whole_file(path("data.bin"), larger.data(), larger.size()), win::WholeFileWrite::not_written);
  }
  EXPECT_EQ(read_file(path("data.bin")), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(ReplacingFileTest, TheLongestValidNameFitsItsTemporary) {
  // 246 + 4 = 250 bytes, close to the usual limit of 255 for one name. A temporary named by adding
  // a longer suffix to it could not be created.
  const std::string name = std::string(246, 'n') + ".tif";
  ASSERT_EQ(win::write_whole_file(path(name), "first", 5), win::WholeFileWrite::written);
  ASSERT_EQ(win::write_whole_file(path(name), "second", 6), win::WholeFileWrite::written);
  EXPECT_EQ(read_file(path(name)), "second");
  win::ReplacingFile file(path(name));
  ASSERT_TRUE(file.create());
  EXPECT_LT(std::filesystem::path(file.temp_path()).filename().string().size(), 80u);
}

TEST_F(ReplacingFileTest, TheNextWriteRemovesWhatAnEndedWriterLeftAndNothingElse) {
  // A child that has ended and been waited for supplies a process id that belongs to no running
  // writer.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  // The temporary's name holds the writer's process id between dashes. Swapping that part makes a
  // file look as if another process had left it.
  const std::string own_pid = "-" + std::to_string(getpid()) + "-";
  // What a writer that crashed and one still writing left: temporaries of the same final name.
  std::string crashed_name;
  std::string living_name;
  // The parent of the test process is still running, so its id stands for a writer that is still
  // at work.
  for (auto [pid, name] : {std::pair{ended, &crashed_name}, std::pair{getppid(), &living_name}}) {
    win::ReplacingFile file(path("book.pdf"));
    ASSERT_TRUE(file.create());
    std::string leftover = file.temp_path();
    leftover.replace(leftover.rfind(own_pid), own_pid.size(), "-" + std::to_string(pid) + "-");
    // After this rename the object's own temp_path() no longer exists, so its destructor leaves
    // the renamed file for the check below.
    ASSERT_EQ(rename(file.temp_path().c_str(), leftover.c_str()), 0);
    *name = std::filesystem::path(leftover).filename().string();
  }
  write_file(path("other.pdf"), "other");
  ASSERT_EQ(win::write_whole_file(path("book.pdf"), "book", 4), win::WholeFileWrite::written);
  const std::vector<std::string> left = entries();
  EXPECT_EQ(std::count(left.begin(), left.end(), crashed_name), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), living_name), 1);
  // The three are book.pdf, other.pdf and the temporary of the living writer.
  EXPECT_EQ(left.size(), 3u);
}

// A group is renamed only when every member is written, and a failed rename puts back what the
// earlier renames replaced.
TEST_F(ReplacingFileTest, AGroupReplacesAllOrLeavesEveryExistingFileAsItWas) {
  // The two cases fail at different stages: one member cannot create its temporary, the other is
  // fully written and fails only when it is renamed.
  struct Case {
    const char* what;
    const char* second;  // the second member's final name
    bool second_written;
  };
  const Case cases[] = {
      {"second folder missing", "missing/target.jpg", false},
      {"second final name is a folder", "folder", true},
  };
  std::filesystem::create_directory(folder / "folder");
  write_file(path("folder/inside"), "x");
  for (const Case& c : cases) {
    write_file(path("base.jpg"), "old base");
    // With no earlier fresh.jpg to restore, undoing the group has to mean that no such file is
    // left.
    std::filesystem::remove(path("fresh.jpg"));
    win::ReplacingGroup group;
    for (const char* name : {"base.jpg", "fresh.jpg"}) {
      win::ReplacingFile& member = group.add(path(name));
      ASSERT_TRUE(member.create());
      write_file(member.temp_path(), "new");
    }
    win::ReplacingFile& second = group.add(path(c.second));
    EXPECT_EQ(second.create(), c.second_written) << c.what;
    // In the first case two members are complete and ready, yet the one that was never created
    // must hold back the whole group.
    EXPECT_FALSE(group.commit()) << c.what;
    EXPECT_EQ(read_file(path("base.jpg")), "old base") << c.what;
    EXPECT_EQ(entries(), (std::vector<std::string>{"base.jpg", "folder"})) << c.what;
  }

  win::ReplacingGroup group;
  for (const char* name : {"base.jpg", "fresh.jpg"}) {
    win::ReplacingFile& member = group.add(path(name));
    ASSERT_TRUE(member.create());
    // Each file gets its own name as content, so a mix-up between members would be noticed.
    write_file(member.temp_path(), name);
  }
  ASSERT_TRUE(group.commit());
  EXPECT_EQ(read_file(path("base.jpg")), "base.jpg");
  EXPECT_EQ(read_file(path("fresh.jpg")), "fresh.jpg");
  EXPECT_EQ(entries(), (std::vector<std::string>{"base.jpg", "folder", "fresh.jpg"}));
}

}  // namespace
