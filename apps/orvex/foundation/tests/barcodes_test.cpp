// Barcodes of an image file: a QR code and an EAN-13 in one picture, read as zbarimg reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "public_data.h"
#include "temp_home.h"

namespace {

// Draws an EAN-13 code (13 digits, check digit included) with bars of module pixels.
cv::Mat draw_ean13(const std::string& digits, int module) {
  // The other two digit codes are derived from this table, indexed by digit. For 0, 0001101
  // inverted gives the right-hand code 1110010, and that reversed gives the even code 0100111.
  static const char* const kLeftOdd[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
  // The first digit has no bars of its own; it picks which of the next six digits use the even
  // code. A leading 4 selects LGLLGG, so the second, fifth and sixth of them are even.
  static const char* const kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                        "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  std::string bits = "101";
  // The digits index the tables directly, so the text must hold 13 characters from 0 to 9.
  const char* parity = kParity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i) {
    std::string code = kLeftOdd[digits[i] - '0'];
    if (parity[i - 1] == 'G') {  // the even code: the right-hand code read backwards
      for (char& bit : code) bit = bit == '1' ? '0' : '1';
      std::reverse(code.begin(), code.end());
    }
    bits += code;
  }
  bits += "01010";
  for (int i = 7; i <= 12; ++i) {
    std::string code = kLeftOdd[digits[i] - '0'];
    for (char& bit : code) bit = bit == '1' ? '0' : '1';
    bits += code;
  }
  bits += "101";
  const int quiet = 12 * module;
  // The bits add up to 3 + 42 + 5 + 42 + 3 = 95. At 3 pixels per module, with 36 white pixels on
  // either side, the image is 357 wide.
  cv::Mat image(140, static_cast<int>(bits.size()) * module + 2 * quiet, CV_8UC1, cv::Scalar(255));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') {
      cv::rectangle(image, cv::Rect(quiet + static_cast<int>(i) * module, 10, module, 120), cv::Scalar(0), cv::FILLED);
    }
  }
  return image;
}

// Serves as the reference reader: -q silences the status text and --raw leaves out the symbol
// type, so each output line is the text of one code.
std::vector<std::string> zbarimg(const std::filesystem::path& file) {
  FILE* pipe = ::popen(("zbarimg -q --raw '" + file.string() + "'").c_str(), "r");
  std::vector<std::string> texts;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    // fgets keeps the line end, which would make every comparison fail.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    texts.push_back(text);
  }
  ::pclose(pipe);
  return texts;
}

using Barcodes = TempHome;

TEST_F(Barcodes, QrCodeAndEan13InOnePicture) {
  // zbar guesses the character set of a QR code without a marker; plain ASCII has only one reading.
  const std::string qr_text = "Orvex page 0042 / scan";
  // A missing or failing qrencode ends the test here, before an absent picture is read.
  ASSERT_EQ(std::system(("qrencode -s 6 -m 4 -o '" + (root() / "qr.png").string() + "' '" + qr_text + "'").c_str()), 0);
  const cv::Mat qr = cv::imread((root() / "qr.png").string(), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(qr.empty());
  const cv::Mat ean = draw_ean13("4006381333931", 3);
  // The 40 extra pixels leave 20 white ones on each outer edge. The codes are stacked directly,
  // kept apart by their own white margins.
  cv::Mat page(qr.rows + ean.rows + 40, std::max(qr.cols, ean.cols) + 40, CV_8UC1, cv::Scalar(255));
  qr.copyTo(page(cv::Rect(20, 20, qr.cols, qr.rows)));
  ean.copyTo(page(cv::Rect(20, 20 + qr.rows, ean.cols, ean.rows)));
  const std::filesystem::path file = root() / "page.png";
  ASSERT_TRUE(cv::imwrite(file.string(), page));

  std::vector<std::string> ours;
  for (const std::u16string& text : CPublicData::DecodeBarcodes(wide(file).c_str())) {
    ours.push_back(win::utf16_to_utf8(text));
  }
  std::vector<std::string> expected = zbarimg(file);
  // The order in which codes are found does not matter. The literal list below is already sorted,
  // as digits come before letters.
  std::sort(ours.begin(), ours.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"4006381333931", qr_text}));
  EXPECT_EQ(ours, expected);
}

TEST_F(Barcodes, NothingFromUnreadableOrMissingFiles) {
  write_file(root() / "broken.jpg", "not a picture");
  EXPECT_TRUE(CPublicData::DecodeBarcodes(wide(root() / "broken.jpg").c_str()).empty());
  EXPECT_TRUE(CPublicData::DecodeBarcodes(wide(root() / "missing.jpg").c_str()).empty());
  EXPECT_TRUE(CPublicData::DecodeBarcodes(nullptr).empty());
  // This picture is readable but holds no code, unlike the files above, which fail to load.
  const cv::Mat blank(200, 200, CV_8UC1, cv::Scalar(255));
  cv::imwrite((root() / "blank.png").string(), blank);
  EXPECT_TRUE(CPublicData::DecodeBarcodes(wide(root() / "blank.png").c_str()).empty());
}

TEST(PagePoints, ClampAndScale) {
  JW_Point2f point = CPublicData::MakePoint2f(-5, 700);
  // The upper limits are inclusive: 700 becomes 480, not 479, and -5 becomes 0.
  CPublicData::ClampPoint(&point, 0, 0, 640, 480);
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 480);
  static EdgeCurve curve{};
  curve.CurveCnt = 2;
  curve.CPCnt = 1;
  curve.CurvePts[0] = {1, 2};
  curve.CurvePts[2] = {3, 3};
  curve.CtrlPts[0] = {4, 5};
  curve.CtrlPts[1] = {7, 7};
  // The counts decide what is scaled. CurveCnt 2 covers CurvePts[0] and [1], so [2] keeps its 3;
  // CPCnt 1 covers CtrlPts[0] alone, whose 4 becomes 8 while the 7 in [1] stays.
  CPublicData::ScaleEdgePoints(&curve, 2);
  EXPECT_EQ(curve.CurvePts[0].y, 4);
  EXPECT_EQ(curve.CurvePts[2].x, 3) << "beyond the count stays";
  EXPECT_EQ(curve.CtrlPts[0].x, 8);
  EXPECT_EQ(curve.CtrlPts[1].x, 7);
  EXPECT_EQ(CPublicData::MakePoint(3, 4).y, 4);
}

}  // namespace
