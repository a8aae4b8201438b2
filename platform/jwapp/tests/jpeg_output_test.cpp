// JPEG outputs of every size, camera pages included: each decodes strictly (djpeg refuses any
// fault in the data) to the picture that was encoded, within what the encoding loses.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>

using namespace jwapp_test;

TEST(JpegOutput, EverySizeDecodesStrictlyToWhatWasEncoded) {
  struct Case {
    cv::Size size;
    int mode;  // unchanged keeps the colour, gray makes a one-channel output
  };
  // Camera pages, heights that are no multiple of the encoder's row groups, a tall narrow
  // strip and a small page.
  const Case cases[] = {{{3264, 2448}, JW_COLOR_UNCHANGED}, {{2448, 3264}, JW_COLOR_GRAY},
                        {{777, 1031}, JW_COLOR_UNCHANGED},  {{513, 4100}, JW_COLOR_GRAY},
                        {{4608, 3457}, JW_COLOR_UNCHANGED}, {{300, 200}, JW_COLOR_UNCHANGED}};
  std::mt19937 random(8);
  const cv::Mat page = render_page({}, random).image;
  for (const Case& one : cases) {
    SCOPED_TRACE(std::to_string(one.size.width) + " x " + std::to_string(one.size.height));
    TempFolder folder;
    cv::Mat source;
    cv::resize(page, source, one.size, 0, 0, cv::INTER_CUBIC);
    cv::imwrite(folder.file("source.png").string(), source);
    const auto s = wide(folder.file("source.png")), t = wide(folder.file("out.jpg"));
    const IMG_PROCESS_PARAM param = param_with(one.mode);
    ASSERT_EQ(JW_ColorConvert(s.c_str(), t.c_str(), &param), JW_OK);
    EXPECT_EQ(std::system(("djpeg -strict -outfile /dev/null '" + folder.file("out.jpg").string() + "'").c_str()), 0);
    const cv::Mat out = cv::imread(folder.file("out.jpg").string(), cv::IMREAD_UNCHANGED);
    cv::Mat expected = source;
    if (one.mode == JW_COLOR_GRAY) cv::cvtColor(source, expected, cv::COLOR_BGR2GRAY);
    ASSERT_EQ(out.size(), expected.size());
    ASSERT_EQ(out.channels(), expected.channels());
    // Quality 80 leaves print on white a few levels off on average; a block of another
    // stripe, or differences run on from one, are tens of levels off.
    cv::Mat difference;
    cv::absdiff(out, expected, difference);
    EXPECT_LT(cv::mean(difference)[0], 3.0);
    for (int top = 0; top + 16 <= out.rows; top += 16)
      ASSERT_LT(cv::mean(difference.rowRange(top, top + 16))[0], 8.0) << "rows from " << top;
  }
}
