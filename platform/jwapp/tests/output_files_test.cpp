// Output files of an operation: the base and the target are replaced together or not at all,
// whatever the target's name, and a failure never costs the caller a file it had.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <random>

using namespace jwapp_test;

namespace {

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(3);
    save(folder / "shot.jpg", place_page(render_page({}, random).image, {}, random).picture);
    test_support::write_file(folder / "base.jpg", "the base the caller had");
    test_support::write_file(folder / "target.jpg", "the target the caller had");
  }

  int cut(const std::string& base, const std::string& target) {
    const std::u16string s = wide(folder / "shot.jpg"), b = wide(folder / base), t = wide(folder / target);
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    PageCorners corners{};
    return JW_CutSinglePageWithBase(s.c_str(), b.c_str(), t.c_str(), &param, &corners);
  }

  void expect_untouched(const char* what) {
    EXPECT_EQ(test_support::read_file(folder / "base.jpg"), "the base the caller had") << what;
    EXPECT_EQ(test_support::read_file(folder / "target.jpg"), "the target the caller had") << what;
    EXPECT_EQ(test_support::folder_entries(folder.path()),
              (std::vector<std::string>{"base.jpg", "shot.jpg", "target.jpg"}))
        << what;
  }

  test_support::TemporaryFolder folder;
};

TEST_F(OutputFiles, AFailedTargetKeepsTheBaseThatWasThere) {
  EXPECT_EQ(cut("base.jpg", "no/such/folder/target.jpg"), JW_ERR_WRITE);
  expect_untouched("target folder missing");
  {
    // The pictures are far larger than this: the disk fills in the middle of the group.
    test_support::FileSizeLimit limit(4096);
    EXPECT_EQ(cut("base.jpg", "target.jpg"), JW_ERR_WRITE);
  }
  expect_untouched("disk full");
}

TEST_F(OutputFiles, TheLongestValidNamesAreWritten) {
  const std::string base = std::string(246, 'b') + ".jpg";
  const std::string target = std::string(246, 't') + ".jpg";
  ASSERT_EQ(cut(base, target), JW_OK);
  EXPECT_EQ(test_support::folder_entries(folder.path()).size(), 5u);
  EXPECT_FALSE(test_support::read_file(folder / target).empty());
}

}  // namespace
