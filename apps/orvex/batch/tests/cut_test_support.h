// Shared by the cut tests: rectangle comparison with readable failures, and generated page files
// in the page list with a scripted empty-cut answer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
