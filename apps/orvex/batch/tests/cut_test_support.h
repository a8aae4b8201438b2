// Shared by the cut tests: rectangle comparison with readable failures, and generated page files
// in the page list with a scripted empty-cut answer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include <test_support/temporary_folder.h>

#include "batch/cut_geometry.h"
#include "batch/pro_cut_page.h"
#include "batch_fixtures.h"
#include "foundation/page_list.h"

namespace batch_test {

inline std::string ShowRect(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

inline void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
  EXPECT_TRUE(RectsEqual(actual, expected)) << what << ": " << ShowRect(actual) << " instead of " << ShowRect(expected);
}

// True when the columns [first, last] of the page are white: every pixel of the 8-pixel blocks
// wholly inside, and on average the whole band (a block shared with the text rings a little).
inline bool WhiteColumns(const std::filesystem::path& file, int first, int last) {
  const cv::Mat page = cv::imread(file.string(), cv::IMREAD_COLOR);
  const int blockFirst = (first + 7) / 8 * 8;
  const int blockLast = (last + 1) / 8 * 8 - 1;
  double lowest = 0;
  cv::minMaxLoc(page.colRange(blockFirst, blockLast + 1).clone().reshape(1), &lowest);
  const cv::Scalar mean = cv::mean(page.colRange(first, last + 1));
  return lowest >= 250 && std::min({mean[0], mean[1], mean[2]}) >= 250;
}

inline std::string SizeAndDpi(const std::filesystem::path& file) {
  return Shell("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(file));
}

// Pages of width x height at 300 dpi, each with a record in g_vecImageUnits; the empty-cut question
// is answered with answer and tickDontAsk, and the asked file names are kept.
class CutPageTest : public ::testing::Test {
 protected:
  CutPageTest(int width, int height) : m_width(width), m_height(height) {}
  ~CutPageTest() override { g_vecImageUnits.clear(); }
  std::filesystem::path Page(const std::string& name, PageKind kind = PageKind::kColour) {
    const std::filesystem::path file = folder / name;
    MakePage(file, kind, m_width, m_height, 300);
    ImageUnitCells record;
    record.filePath = file.u16string();
    g_vecImageUnits.append(std::move(record));
    return file;
  }
  EmptyCutDecision Decision() {
    return EmptyCutDecision([this](const std::u16string& name, bool& dontAskAgain) {
      asked.push_back(name);
      dontAskAgain = tickDontAsk;
      return answer;
    });
  }

  test_support::TemporaryFolder folder;
  std::vector<std::u16string> asked;
  int answer = 1;
  bool tickDontAsk = false;

 private:
  int m_width;
  int m_height;
};

}  // namespace batch_test
