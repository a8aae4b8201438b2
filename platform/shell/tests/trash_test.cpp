// The Trash as the desktop's own tools read it, in a private data folder.
#include <shell/trash.h>

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Files to trash and the data folder both lie under root_, so a test touches nothing of the user's
// own Trash.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    data_home_ = root_ / "data";
    fs::create_directories(data_home_);
    // Another user writes into it in the read-only case.
    fs::permissions(root_, fs::perms::all);
    fs::permissions(data_home_, fs::perms::all);
    // Must be set before the first MoveToTrash, since Qt finds the home Trash through this
    // variable; a forked child inherits it.
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives the owner write access back so the folder's contents can be removed. Tests without a
    // "locked" folder land in the ignored error code instead of throwing.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ignored);
  }

  fs::path make_file(const fs::path& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
  }

  // Returns what trash-list prints for the private data folder. If the tool is missing the result
  // is empty, so the callers' searches for a path fail rather than pass.
  std::string trash_list() const {
    const std::string command = "XDG_DATA_HOME='" + data_home_.string() + "' trash-list 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  test_support::TemporaryFolder folder_;
  fs::path root_;
  fs::path data_home_;
};

std::u16string u16(const fs::path& path) { return path.u16string(); }

TEST_F(TrashTest, TrashedFileIsListedWithItsOriginalPathAndGoneFromItsFolder) {
  const fs::path page = make_file("pages/page 0001.jpg", "page");
  ASSERT_TRUE(shell::MoveToTrash(u16(page)));
  EXPECT_FALSE(fs::exists(page));
  EXPECT_NE(trash_list().find(page.string()), std::string::npos) << trash_list();
}

TEST_F(TrashTest, TwoFilesOfOneNameFromTwoFoldersAreBothKept) {
  const fs::path first = make_file("a/page.jpg", "first");
  const fs::path second = make_file("b/page.jpg", "second");
  ASSERT_TRUE(shell::MoveToTrash(u16(first)));
  ASSERT_TRUE(shell::MoveToTrash(u16(second)));
  const std::string listed = trash_list();
  EXPECT_NE(listed.find(first.string()), std::string::npos) << listed;
  EXPECT_NE(listed.find(second.string()), std::string::npos) << listed;
  int kept = 0;
  // Two files in one folder cannot share a name, so the contents are compared: had the second
  // replaced the first, kept would be 1.
  for (const auto& entry : fs::directory_iterator(data_home_ / "Trash" / "files")) {
    std::ifstream in(entry.path());
    std::string text;
    in >> text;
    kept += (text == "first" || text == "second");
  }
  EXPECT_EQ(kept, 2);
}

TEST_F(TrashTest, MissingOrEmptyPathIsRefused) {
  EXPECT_FALSE(shell::MoveToTrash(u16(root_ / "no such file.jpg")));
  EXPECT_FALSE(shell::MoveToTrash(u""));
}

// A file in a folder its user may not change stays where it is.
TEST_F(TrashTest, FileInReadOnlyFolderStays) {
  const fs::path page = make_file("locked/page.jpg", "page");
  fs::permissions(root_ / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  // Root ignores permission bits, so as root the folder stays 0755 and the child becomes another
  // user, who can read but not write there; otherwise the owner's own write bit goes (0500).
  const bool as_root = geteuid() == 0;
  if (!as_root) fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);

  // Dropping root cannot be undone, so a child does it and the parent keeps its rights for the
  // checks and TearDown.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 3
    // marks a failed switch, 1 a file that was moved, 0 a refusal.
    if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    _exit(shell::MoveToTrash(u16(page)) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(page));
}

}  // namespace
