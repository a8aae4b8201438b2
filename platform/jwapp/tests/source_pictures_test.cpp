// How the page library reads its sources, seen through a colour conversion that keeps the
// picture as it was read: phone JPEGs carry their own data after the end marker and an
// Exif orientation, some are CMYK; each reads as OpenCV's decoder reads the bare picture.
// A file whose data ends before its picture does is refused with the read error.
#include <jwapp/jwapp.h>

#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <random>

using namespace jwapp_test;

namespace {

// Each test builds JPEG bytes in memory, passes them through read_back, which has the library
// convert them from one temporary file to another, and compares the result with OpenCV's decode of
// the expected bytes. Pixels must match exactly, so the conversion has to leave colours alone and
// the output has to be lossless. Damaged input is judged by the returned code and by the absence
// of an output file. The fixture's folder holds the files of one test, and its fixed names are
// reused by successive read_back calls.
void write_bytes(const std::filesystem::path& path, const std::vector<uchar>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A textured picture tall enough to be decoded in several pieces of rows side by side.
std::vector<uchar> photo(const std::vector<int>& parameters = {}) {
  cv::Mat picture(900, 640, CV_8UC3);
  cv::randu(picture, 0, 255);
  // Blurring turns the per-pixel noise into smooth texture that still differs from place to place,
  // so shifted or missing rows would show in a comparison.
  cv::GaussianBlur(picture, picture, cv::Size(9, 9), 3);
  std::vector<uchar> jpeg;
  std::vector<int> quality = {cv::IMWRITE_JPEG_QUALITY, 90};
  quality.insert(quality.end(), parameters.begin(), parameters.end());
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(cv::imencode(".jpg", picture, jpeg, quality));
  return jpeg;
}

// An Exif block holding only an orientation, put right after the start marker.
std::vector<uchar> with_orientation(std::vector<uchar> jpeg, int orientation) {
  // The length bytes 0, 34 count themselves (2), the Exif signature (6) and the little-endian
  // block (26): 8 of header, 2 of entry count, one 12-byte entry and 4 zeros for no further
  // directory. Adding or removing a byte means changing the 34.
  const std::vector<uchar> segment = {0xFF,
                                      0xE1,
                                      0,
                                      34,
                                      'E',
                                      'x',
                                      'i',
                                      'f',
                                      0,
                                      0,
                                      'I',
                                      'I',
                                      42,
                                      0,
                                      8,
                                      0,
                                      0,
                                      0,
                                      1,
                                      0,
                                      0x12,
                                      1,
                                      3,
                                      0,
                                      1,
                                      0,
                                      0,
                                      0,
                                      uchar(orientation),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
  // The start marker takes two bytes, so the segment goes in at offset 2.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

class SourcePictures : public ::testing::Test {
 protected:
  // The picture the library read from these bytes, saved losslessly; empty when refused,
  // with the refusal's code.
  cv::Mat read_back(const std::vector<uchar>& bytes, int* code = nullptr) {
    write_bytes(folder_.file("source.jpg"), bytes);
    // Drops the result of an earlier call, so that a refused source cannot seem to have produced a
    // picture.
    std::filesystem::remove(folder_.file("read.png"));
    const IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    const std::u16string source = wide(folder_.file("source.jpg")), target = wide(folder_.file("read.png"));
    const int result = JW_ColorConvert(source.c_str(), target.c_str(), &param);
    if (code) *code = result;
    return result == JW_OK ? cv::imread(folder_.file("read.png").string(), cv::IMREAD_UNCHANGED) : cv::Mat();
  }

  // IMREAD_COLOR applies the Exif orientation and gives three channels, which makes this the
  // reference for turned and CMYK sources too.
  static cv::Mat decoded(const std::vector<uchar>& bytes) { return cv::imdecode(bytes, cv::IMREAD_COLOR); }

  TempFolder folder_;
};

TEST_F(SourcePictures, DataAfterTheEndMarkerIsNotThePictures) {
  std::mt19937 random(7);
  // 3 << 20 is 3,145,728 bytes; by chance about 48 pairs among them equal the end marker FF D9, so
  // a search for the last such pair would go astray. The fixed seed repeats the same bytes on each
  // run.
  std::vector<uchar> noise(3 << 20);
  for (uchar& byte : noise) byte = uchar(random());
  const std::string note = "maker data";
  const std::vector<std::pair<const char*, std::vector<uchar>>> trailers = {
      {"ten bytes", std::vector<uchar>(note.begin(), note.end())},
      {"a second picture", photo()},
      {"a megabyte of zeros", std::vector<uchar>(1 << 20, 0)},
      {"3 MiB of noise", noise},
  };
  for (const bool progressive : {false, true}) {
    const std::vector<uchar> bare = photo({cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
    for (const auto& [name, trailer] : trailers) {
      SCOPED_TRACE(std::string(name) + (progressive ? ", progressive" : ", baseline"));
      std::vector<uchar> bytes = bare;
      bytes.insert(bytes.end(), trailer.begin(), trailer.end());
      const cv::Mat read = read_back(bytes);
      ASSERT_FALSE(read.empty());
      // A largest difference of 0 means that every channel of every pixel is equal.
      EXPECT_EQ(cv::norm(read, decoded(bare), cv::NORM_INF), 0);
    }
  }
}

TEST_F(SourcePictures, FilesCutBeforeTheirPictureEndsAreReadErrors) {
  for (const bool progressive : {false, true}) {
    const std::vector<uchar> whole = photo({cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
    // Multiplying before dividing keeps the integer shares close: 1001 bytes give 2002 / 5 = 400.
    // The last case drops only the two marker bytes, so even a file with all its picture data is
    // refused.
    for (const auto& [name, length] :
         {std::pair{"40 %", whole.size() * 2 / 5}, std::pair{"90 %", whole.size() * 9 / 10},
          std::pair{"no end marker", whole.size() - 2}}) {
      SCOPED_TRACE(std::string(name) + (progressive ? ", progressive" : ", baseline"));
      // Starts as success, so the check below passes only if the call reported the error.
      int code = JW_OK;
      EXPECT_TRUE(read_back(std::vector<uchar>(whole.begin(), whole.begin() + std::ptrdiff_t(length)), &code).empty());
      EXPECT_EQ(code, JW_ERR_READ);
      EXPECT_FALSE(std::filesystem::exists(folder_.file("read.png")));
    }
  }
}

TEST_F(SourcePictures, ExifOrientationsAndInksReadAsOpenCvReadsThem) {
  const std::vector<uchar> bare = photo();
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::vector<uchar> turned = with_orientation(bare, orientation);
    const cv::Mat expected = decoded(turned);
    // Orientations 5 to 8 swap the sides, so 640 x 900 becomes 900 wide. This proves that the
    // decoder saw the inserted block; otherwise both readers could ignore it and still agree.
    ASSERT_EQ(expected.cols, orientation >= 5 ? 900 : 640);
    const cv::Mat read = read_back(turned);
    // Sizes are checked first because cv::norm throws on pictures of different sizes.
    ASSERT_EQ(read.size(), expected.size());
    EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0);
  }
  // Adobe's CMYK files store inverted inks.
  const std::string cmyk = folder_.file("cmyk.jpg").string();
  // Needs ImageMagick's convert on the path; OpenCV's encoder is not used for CMYK here.
  ASSERT_EQ(std::system(("convert -size 640x900 plasma:fractal -colorspace CMYK -quality 90 '" + cmyk + "'").c_str()),
            0);
  std::ifstream file(cmyk, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uchar> inks((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const cv::Mat read = read_back(inks);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(cv::norm(read, decoded(inks), cv::NORM_INF), 0);
}

}  // namespace
