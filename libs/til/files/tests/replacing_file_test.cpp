// Files written beside their final name and renamed into place.
#include "file_test_support.h"
#include "replacing_file.h"

#include <sys/stat.h>

using namespace files_test;

namespace {

using ReplacingFileTest = FilesTest;

// ReplacingFile works on a temporary file at temp_path(), and only commit() puts it in the
// target's place.
TEST_F(ReplacingFileTest, UncommittedWorkLeavesNothingAndCommitReplaces) {
  write_file(path("target"), {'o', 'l', 'd'});
  // chmod is not subject to the umask, so the mode is exactly 0640 and can be compared below.
  chmod(path("target").c_str(), 0640);
  {
    // The inner scope ends without a commit, so the destructor has to remove the temporary file.
    til::ReplacingFile file(path("target"));
    ASSERT_TRUE(file.create_from_existing());
    EXPECT_EQ(read_file(file.temp_path()), (std::vector<uint8_t>{'o', 'l', 'd'}));
    write_file(file.temp_path(), {'n', 'e', 'w'});
  }
  EXPECT_EQ(read_file(path("target")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(folder_entries(folder_).size(), 1u);

  til::ReplacingFile file(path("target"));
  ASSERT_TRUE(file.create());
  write_file(file.temp_path(), {'n', 'e', 'w'});
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(read_file(path("target")), (std::vector<uint8_t>{'n', 'e', 'w'}));
  struct stat info {};
  ASSERT_EQ(stat(path("target").c_str(), &info), 0);
  // The mask drops the file type bits. The new content came from create(), yet the target's 0640
  // survives.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(folder_entries(folder_).size(), 1u);
}

TEST_F(ReplacingFileTest, ImpossibleTargetsAreReported) {
  til::ReplacingFile missing_folder(path("no/such"));
  EXPECT_FALSE(missing_folder.create());
  til::ReplacingFile missing_file(path("absent"));
  EXPECT_FALSE(missing_file.create_from_existing());
  // A commit with nothing created before it has to report failure too.
  EXPECT_FALSE(missing_file.commit());
  EXPECT_TRUE(folder_entries(folder_).empty());
}

}  // namespace
