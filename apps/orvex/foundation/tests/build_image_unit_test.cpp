// The page record of an imported file.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "page_record.h"
#include "public_data.h"
#include "temp_home.h"

namespace {

// Builds page records from file paths and checks the fields filled from the path and the picture
// against those left at their defaults. A real picture in the temporary home supplies the size,
// while the video cases use paths alone.
class BuildImageUnitTest : public TempHome {};

TEST_F(BuildImageUnitTest, RecordNamesTheFileItsCopyAndItsSize) {
  const auto picture = root() / "in" / "page_0001.jpeg";
  std::filesystem::create_directories(picture.parent_path());
  // cv::Mat takes rows before columns, so this picture is 64 wide and 48 high.
  ASSERT_TRUE(cv::imwrite(picture.string(), cv::Mat(48, 64, CV_8UC3, cv::Scalar(200, 100, 50))));

  const ImageUnitCells page = CPublicData::BuildImageUnit(wide(picture), u"/work/base4imp/123");
  EXPECT_EQ(page.filePath, wide(picture));
  // Only the file name is taken over; it is joined to the given folder.
  EXPECT_EQ(page.importBasePath, u"/work/base4imp/123/page_0001.jpeg");
  EXPECT_EQ(page.width, 64);
  EXPECT_EQ(page.height, 48);
  EXPECT_EQ(page.isVideo, 0);
  EXPECT_EQ(page.dpi, 0);
  EXPECT_TRUE(page.sourcePath.empty());
  EXPECT_TRUE(page.basePath.empty());
  EXPECT_EQ(page.splitOrder, 1);
  EXPECT_EQ(page.procParam.quality, 70);
}

TEST_F(BuildImageUnitTest, OnlyALowerCaseMp4IsAVideo) {
  struct Case {
    const char16_t* path;
    int isVideo;
  };
  // Only the exact ending counts: .mp4.jpg is a picture, and a bare mp4 has no dot.
  const Case cases[] = {{u"/v/VIDEO_1.mp4", 1}, {u"/v/VIDEO_1.MP4", 0}, {u"/v/clip.mp4.jpg", 0}, {u"/v/mp4", 0}};
  for (const auto& c : cases) {
    const ImageUnitCells page = CPublicData::BuildImageUnit(c.path, u"/f");
    EXPECT_EQ(page.isVideo, c.isVideo) << win::utf16_to_utf8(c.path);
    EXPECT_EQ(page.width, 0);
  }
}

}  // namespace
