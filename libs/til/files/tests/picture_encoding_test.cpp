// The programs' picture files come out byte for byte as OpenCV's writers made them, which the
// files were written with before; OpenCV's codecs are the independent check here.
#include "picture_encoding.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

// Noise over a gradient: flat runs for the compressors and detail for the transforms.
cv::Mat picture(int width, int height, int channels) {
  // Each channel climbs at its own rate, so swapped channels would show: at x = 40, y = 0 they
  // hold 10, 20 and 30. Values past 255 wrap in the cast, which turns large pictures into repeated
  // ramps.
  cv::Mat gradient(height, width, CV_8UC(channels));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        gradient.ptr<uchar>(y)[x * channels + c] = static_cast<uchar>((x * (c + 1) + y * 3) / 4);
  cv::Mat noise(height, width, CV_8UC(channels));
  // The noise runs from 0 to 23 and changes from call to call, so a test has to give one and the
  // same picture to both encoders.
  cv::randu(noise, 0, 24);
  cv::Mat result = gradient + noise;
  cv::rectangle(result, {width / 4, height / 4, width / 3, height / 3}, cv::Scalar::all(200), cv::FILLED);
  return result;
}

// One picture to encode; the extension chooses the format for OpenCV and for picture_kind alike,
// and empty params leave both sides on their defaults.
struct Case {
  const char* extension;
  int width, height, channels;
  std::vector<int> params;  // OpenCV's writer pairs
};

class PictureEncoding : public ::testing::TestWithParam<Case> {};

// Encodes one picture twice, with OpenCV and with the code under test, and wants equal bytes.
// Decoding the result afterwards also checks it against the source, not only against the other
// encoder.
TEST_P(PictureEncoding, GivesOpenCvsBytes) {
  const Case& c = GetParam();
  const cv::Mat source = picture(c.width, c.height, c.channels);
  std::vector<uchar> expected;
  ASSERT_TRUE(cv::imencode(c.extension, source, expected, c.params));
  const auto kind = til::picture_kind(std::string("page") + c.extension);
  ASSERT_TRUE(kind.has_value());
  // picture_settings translates the same pairs that imencode was given, so both sides work with
  // equal settings.
  const std::vector<unsigned char> bytes = til::encode_picture(*kind, source, til::picture_settings(c.params));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size(), expected.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes; the size check above
  // gives the first hint.
  EXPECT_TRUE(bytes == expected);
  // And it reads back as the picture: the lossless kinds exactly (a BMP reader drops the alpha).
  const cv::Mat back = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.size(), source.size());
  // JPEG loses detail by design, so only the other kinds must come back exactly.
  if (*kind != til::PictureKind::jpeg) {
    cv::Mat shown = source;
    // Where the reader returned three channels for a four-channel source, the alpha is taken off
    // the source too, or the two could not be compared.
    if (back.channels() == 3 && source.channels() == 4) cv::cvtColor(source, shown, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(cv::norm(back, shown, cv::NORM_INF), 0);
  }
}

// Odd sizes such as 53 x 37 and 641 x 479 leave part-filled blocks and padded rows: 53 * 3 = 159
// bytes become 160 in a BMP. The list also covers one, three and four channels, an upper-case
// extension and settings away from the defaults.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureEncoding,
    ::testing::Values(Case{".jpg", 53, 37, 3, {}}, Case{".jpg", 640, 480, 3, {cv::IMWRITE_JPEG_QUALITY, 80}},
                      Case{".jpg", 641, 479, 1, {cv::IMWRITE_JPEG_QUALITY, 30}}, Case{".JPEG", 99, 65, 4, {}},
                      Case{".jpg", 64, 48, 3, {cv::IMWRITE_JPEG_QUALITY, 100}}, Case{".png", 53, 37, 3, {}},
                      Case{".png", 53, 37, 1, {}}, Case{".png", 640, 480, 4, {}},
                      Case{".png", 641, 479, 3, {cv::IMWRITE_PNG_COMPRESSION, 9, cv::IMWRITE_PNG_STRATEGY, 0}},
                      Case{".png", 200, 100, 3, {cv::IMWRITE_PNG_COMPRESSION, 3}},
                      Case{".png", 200, 100, 1, {cv::IMWRITE_PNG_STRATEGY, 1}}, Case{".bmp", 53, 37, 3, {}},
                      Case{".bmp", 53, 37, 1, {}}, Case{".bmp", 55, 37, 4, {}}, Case{".tif", 53, 37, 3, {}},
                      Case{".tiff", 641, 479, 1, {}}, Case{".tif", 3000, 20, 3, {}}, Case{".tif", 99, 65, 4, {}}));

TEST(PictureEncoding, RefusesWhatHasNoFileOfItsKind) {
  // Sixteen-bit samples and two channels are valid for a cv::Mat, yet every kind must answer them
  // with an empty result.
  const cv::Mat deep(20, 20, CV_16UC3, cv::Scalar::all(1000));
  const cv::Mat two_channels(20, 20, CV_8UC2, cv::Scalar::all(7));
  for (const auto kind :
       {til::PictureKind::jpeg, til::PictureKind::png, til::PictureKind::bmp, til::PictureKind::tiff}) {
    EXPECT_TRUE(til::encode_picture(kind, cv::Mat()).empty());
    EXPECT_TRUE(til::encode_picture(kind, deep).empty());
    EXPECT_TRUE(til::encode_picture(kind, two_channels).empty());
  }
  // Only the last extension counts, so page.jpg.txt is no picture, and a bare jpg without a dot
  // has none.
  for (const char* name : {"page", "page.gif", "page.webp", "page.jpg.txt", "jpg"})
    EXPECT_FALSE(til::picture_kind(name).has_value()) << name;
  EXPECT_EQ(til::picture_kind("A.Tiff"), til::PictureKind::tiff);
  // The dot in the folder name must not be taken for the extension, and .dib counts as a BMP.
  EXPECT_EQ(til::picture_kind("dir.png/page.dib"), til::PictureKind::bmp);
}

TEST(PictureEncoding, ARegionOfAPictureIsItsOwnRows) {
  const cv::Mat whole = picture(300, 200, 3);
  // The region shares the memory of the whole: its rows start 300 * 3 = 900 bytes apart but hold
  // only 121 * 3 = 363 of their own. An encoder that ran straight on from row to row would take in
  // the neighbouring pixels.
  const cv::Mat region = whole(cv::Rect(17, 9, 121, 77));
  for (const char* extension : {".jpg", ".png", ".bmp", ".tif"}) {
    std::vector<uchar> expected;
    ASSERT_TRUE(cv::imencode(extension, region, expected));
    const auto kind = til::picture_kind(std::string("page") + extension);
    ASSERT_TRUE(kind.has_value());
    EXPECT_TRUE(til::encode_picture(*kind, region) == expected) << extension;
  }
}

}  // namespace
