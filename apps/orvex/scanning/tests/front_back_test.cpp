// Front and back synthesis: page sizes, fitting into a half, and the two-step composition on disk.
#include "scanning/front_back.h"

#include <gtest/gtest.h>
#include <win/text.h>

#include <opencv2/imgcodecs.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns what it wrote to standard output; error output is
// not captured. If popen fails the pipe is null, the loop does not start and the result is empty,
// so a comparison with the expected text fails instead of crashing.
std::string run_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  // fgets takes at most 255 characters a turn, so longer output arrives in pieces that are joined
  // here.
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  return output;
}

// The folder name carries the process id, so parallel test processes do not share files, and
// TearDown empties it for the next test in the same process.
class FrontBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("front_back_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Mat takes rows before columns, hence height first, and the colour is blue, green, red. The
  // path comes back as UTF-16 because ComposeFrontBack takes char16_t text.
  std::u16string write_image(const char* name, int width, int height, cv::Scalar colour) {
    const fs::path path = folder_ / name;
    EXPECT_TRUE(cv::imwrite(path.string(), cv::Mat(height, width, CV_8UC3, colour)));
    return win::utf8_to_utf16(path.string());
  }

  fs::path folder_;
};

TEST(FrontBackPageTest, PaperSizesFollowTheResolution) {
  // Sizes are millimetres times dpi over 25.4, cut down to whole pixels: 297 mm at 300 dpi is
  // 3507.87, so 3507. Paper 0 is A4, paper 1 is A3, and orientation 1 swaps the sides. A dpi of 0
  // gives an empty size.
  struct Case {
    int paper, orientation, dpi;
    cv::Size expected;
  } const cases[] = {
      {0, 0, 300, {2480, 3507}},
      {1, 1, 300, {4960, 3507}},
      {1, 0, 150, {1753, 2480}},
      {0, 1, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SynthesisPageSize(c.paper, c.orientation, c.dpi), c.expected) << c.paper << " " << c.orientation;
  }
  // An odd pixel is left over at the end: 201 / 2 = 100, so the second half covers rows 100 to 199
  // and row 200 belongs to neither. Orientation 1 splits the width instead, 101 / 2 = 50.
  EXPECT_EQ(SynthesisHalf({100, 201}, 0, true), cv::Rect(0, 100, 100, 100));
  EXPECT_EQ(SynthesisHalf({101, 200}, 1, true), cv::Rect(50, 0, 50, 200));
}

TEST(FrontBackPageTest, ASmallImageSitsCentredAndALargeOneShrinksToFit) {
  cv::Mat canvas(100, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  FitImageIntoCell(cv::Mat(10, 20, CV_8UC3, cv::Scalar(0, 0, 255)), canvas, 0, 0, 200, 50);
  // The 20 x 10 image starts at column (200 - 20) / 2 = 90 and row (50 - 10) / 2 = 20. The next
  // two checks look one row above it and one column past its last, 109.
  EXPECT_EQ(canvas.at<cv::Vec3b>(20, 90), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(canvas.at<cv::Vec3b>(19, 90), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(canvas.at<cv::Vec3b>(25, 110), cv::Vec3b(255, 255, 255));

  FitImageIntoCell(cv::Mat(100, 400, CV_8UC3, cv::Scalar(255, 0, 0)), canvas, 0, 50, 200, 50);
  // 400 x 100 into 200 x 50: half size, filling the cell.
  EXPECT_EQ(canvas.at<cv::Vec3b>(50, 0), cv::Vec3b(255, 0, 0));
  EXPECT_EQ(canvas.at<cv::Vec3b>(99, 199), cv::Vec3b(255, 0, 0));
}

TEST_F(FrontBackTest, FrontThenBackMakeOneA4PageAtThePagesResolution) {
  const std::u16string front = write_image("front.jpg", 600, 400, cv::Scalar(0, 0, 255));
  const std::u16string back = write_image("back.jpg", 600, 400, cv::Scalar(255, 0, 0));
  // The page is written over the front's own file. The second call passes no front and adds the
  // back to that page, so the order of the two calls matters.
  ASSERT_EQ(ComposeFrontBack(front.c_str(), nullptr, front.c_str(), 0, 0, 100), 0);
  ASSERT_EQ(ComposeFrontBack(nullptr, back.c_str(), front.c_str(), 0, 0, 100), 0);

  const std::string front_path = win::utf16_to_utf8(front);
  // An external tool reads the size from the file. At 100 dpi A4 is 826.77 x 1169.29, cut to 826 x
  // 1169.
  EXPECT_EQ(run_output("identify -format '%w x %h' '" + front_path + "'"), "826 x 1169");
  const cv::Mat page = cv::imread(front_path);
  // JPEG is lossy, so each channel may be off by less than 40.
  const auto near = [](cv::Vec3b pixel, cv::Vec3b expected) { return cv::norm(pixel, expected, cv::NORM_INF) < 40; };
  // Row 292 is a quarter of 1169 and row 876 three quarters, the middles of the two halves; column
  // 413 is half of 826.
  EXPECT_TRUE(near(page.at<cv::Vec3b>(292, 413), {0, 0, 255}));    // front in the top half
  EXPECT_TRUE(near(page.at<cv::Vec3b>(876, 413), {255, 0, 0}));    // back in the bottom half
  EXPECT_TRUE(near(page.at<cv::Vec3b>(10, 10), {255, 255, 255}));  // blank paper around them
  // Proves the folder is not empty, so the loop below really checks that no working file was left
  // behind.
  EXPECT_EQ(fs::directory_iterator(folder_) == fs::directory_iterator(), false);
  for (const auto& entry : fs::directory_iterator(folder_)) {
    EXPECT_TRUE(entry.path().filename() == "front.jpg" || entry.path().filename() == "back.jpg") << entry.path();
  }
}

TEST_F(FrontBackTest, AnUnreadableSideStaysBlankAndAMissingPageIsNotWritten) {
  const std::u16string front = win::utf8_to_utf16((folder_ / "front.jpg").string());
  const std::u16string missing = win::utf8_to_utf16((folder_ / "missing.jpg").string());
  ASSERT_EQ(ComposeFrontBack(missing.c_str(), nullptr, front.c_str(), 1, 1, 50), 0);
  const cv::Mat page = cv::imread(win::utf16_to_utf8(front));
  ASSERT_EQ(page.size(), cv::Size(826, 584));
  // reshape(1) lays the three channels out as single values, so one dark channel anywhere would be
  // counted.
  EXPECT_EQ(cv::countNonZero(page.reshape(1) < 200), 0);

  const std::u16string back = write_image("back.jpg", 10, 10, cv::Scalar(0, 0, 0));
  // Adding a back needs a page already on disk; without one the call fails and creates nothing.
  EXPECT_EQ(ComposeFrontBack(nullptr, back.c_str(), missing.c_str(), 0, 0, 50), -1);
  EXPECT_FALSE(fs::exists(folder_ / "missing.jpg"));
}

}  // namespace
