// The edge clipping cut on page files: the white spine and the cut top and bottom on both pages
// (pixels read back), whole-page margins leaving files alone, files that are no JPEG, a file named
// by two pairs, the remembered empty-cut answer, kept densities and a stop between files.
#include "batch/edge_clip_cut.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/imgcodecs.hpp>

#include "cut_test_support.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

// True when the page's text reaches into the columns [first, last].
bool TextInColumns(const std::filesystem::path& file, int first, int last) {
  const cv::Mat page = cv::imread(file.string(), cv::IMREAD_COLOR);
  double lowest = 0;
  // minMaxLoc wants a single channel for this, so reshape(1) lays the colour channels side by
  // side. The result is the darkest channel value in the band.
  cv::minMaxLoc(page.colRange(first, last + 1).clone().reshape(1), &lowest);
  return lowest < 100;
}

class EdgeClipCut : public CutPageTest {
 protected:
  // The sizes expected below all follow from 3000 x 2000 pages.
  EdgeClipCut() : CutPageTest(3000, 2000) {}
  // Outer 2800 with a 100 spine margin and 50 at top and bottom on both pages.
  static EdgeClipSettings Margins(bool spineCut, bool edgeCut) {
    // The fields run outer, spine, top, bottom. The outer value is a distance from the spine edge:
    // on a left page, whose spine is at the right, 2800 puts the left side at 3000 - 2800 = 200.
    // The two flags decide whether a spine, top or bottom margin is cut away or kept as white.
    EdgeClipSettings settings;
    settings.leftEdits = LeftMarginFields(u"2800", u"100", u"50", u"50");
    settings.rightEdits = RightMarginFields(u"2800", u"100", u"50", u"50");
    settings.spineCut = spineCut;
    settings.edgeCut = edgeCut;
    return settings;
  }
};

TEST_F(EdgeClipCut, AnUncutSpineStaysWhiteBesideTheCutTopAndBottom) {
  const auto left = Page("bookL.jpg");
  const auto right = Page("bookR.jpg");
  EmptyCutDecision decision = Decision();
  const EdgeClipSettings settings = Margins(false, true);
  EXPECT_EQ(CutEdgePicture(left.u16string(), {}, settings, decision).outcome, PageOutcome::kDone);
  // The side comes from the cut data: the right member of a default pair marks a right page, while
  // the plain {} passed above stands for a left one.
  EXPECT_EQ(CutEdgePicture(right.u16string(), __cutDatas{}.right, settings, decision).outcome, PageOutcome::kDone);
  // The outer 200 columns are cut, 3000 to 2800, but the 100 of the spine margin stay in the
  // width. The height loses 50 at the top and 50 at the bottom.
  EXPECT_EQ(SizeAndDpi(left), "2800 1900 300");
  EXPECT_EQ(SizeAndDpi(right), "2800 1900 300");
  EXPECT_TRUE(WhiteColumns(left, 2700, 2799)) << "the left page's spine margin";
  EXPECT_TRUE(WhiteColumns(right, 0, 99)) << "the right page's spine margin";
  // The text check keeps about ten columns away from the white margin, so ringing at its border
  // cannot be taken for text.
  EXPECT_TRUE(TextInColumns(left, 0, 2690)) << "the page's text kept";
  EXPECT_TRUE(TextInColumns(right, 110, 2799)) << "the page's text kept";
  EXPECT_EQ(g_vecImageUnits.copy(0)->width, 2800);
  EXPECT_EQ(g_vecImageUnits.copy(1)->height, 1900);
  EXPECT_TRUE(asked.empty());
}

TEST_F(EdgeClipCut, CutSidesLoseTheirMarginsAndUncutOnesKeepThePageSize) {
  struct Case {
    bool spineCut, edgeCut, rightPage;
    const char* expected;
  };
  // The outer side is cut in every row, so 2800 is the widest result. Cutting the spine takes
  // another 100, and cutting top and bottom takes 100 off the height.
  const Case cases[] = {
      {true, true, false, "2700 1900 300"},   {true, false, false, "2700 2000 300"},
      {false, false, false, "2800 2000 300"}, {true, true, true, "2700 1900 300"},
      {false, false, true, "2800 2000 300"},
  };
  EmptyCutDecision decision = Decision();
  int n = 0;
  for (const Case& c : cases) {
    const auto file = Page("page" + std::to_string(n++) + ".jpg");
    const __cutDatas pair;
    EXPECT_EQ(
        CutEdgePicture(file.u16string(), c.rightPage ? pair.right : pair.left, Margins(c.spineCut, c.edgeCut), decision)
            .outcome,
        PageOutcome::kDone);
    EXPECT_EQ(SizeAndDpi(file), c.expected) << c.spineCut << c.edgeCut << c.rightPage;
    if (!c.edgeCut) {
      const cv::Mat page = cv::imread(file.string(), cv::IMREAD_COLOR);
      double lowest = 0;
      // The top margin is 50 rows high, but only six whole 8-row JPEG blocks, 48 rows, are
      // checked. Rows 48 and 49 share a block with the page's content.
      cv::minMaxLoc(page.rowRange(0, 48).clone().reshape(1), &lowest);
      EXPECT_GE(lowest, 250) << "rows above the cut are white";
    }
  }
}

// A page cut on every side holds the pixels of its cut rectangle, not of a rectangle as large
// elsewhere on the page.
TEST_F(EdgeClipCut, APageCutOnEverySideHoldsThePixelsOfItsRectangle) {
  struct Case {
    const char* name;
    bool rightPage;
    cv::Rect kept;
  };
  // Both rectangles are 2700 x 1900: a left page keeps columns 200 to 2899, a right page 100 to
  // 2799. Sizes alone would not reveal swapped sides, so the pixels are compared.
  const Case cases[] = {
      {"keptL.jpg", false, cv::Rect(200, 50, 2700, 1900)},
      {"keptR.jpg", true, cv::Rect(100, 50, 2700, 1900)},
  };
  EmptyCutDecision decision = Decision();
  for (const Case& c : cases) {
    const auto file = Page(c.name);
    // Read before the cut, which overwrites the file in place.
    const cv::Mat source = cv::imread(file.string(), cv::IMREAD_COLOR);
    const __cutDatas pair;
    ASSERT_EQ(
        CutEdgePicture(file.u16string(), c.rightPage ? pair.right : pair.left, Margins(true, true), decision).outcome,
        PageOutcome::kDone);
    const cv::Mat cut = cv::imread(file.string(), cv::IMREAD_COLOR);
    // A fatal check, because absdiff needs pictures of equal size.
    ASSERT_EQ(cut.size(), c.kept.size()) << c.name;
    cv::Mat difference;
    cv::absdiff(cut, source(c.kept), difference);
    const cv::Scalar mean = cv::mean(difference);
    // The mean difference may reach nearly 3 per channel, which leaves room for JPEG loss; a
    // shifted rectangle of text would differ by more.
    EXPECT_LT(std::max({mean[0], mean[1], mean[2]}), 3) << c.name;
  }
}

TEST_F(EdgeClipCut, WholePageMarginsLeaveFilesByteForByte) {
  const auto file = Page("wholeL.jpg", PageKind::kExifFirst);
  const std::string before = Md5(file);
  EdgeClipSettings settings;
  settings.leftEdits = LeftMarginFields(u"--", u"0", u"0", u"0");
  settings.rightEdits = RightMarginFields(u"--", u"0", u"0", u"0");
  EmptyCutDecision decision = Decision();
  // A cut that equals the page is reported as kCounted, not kDone, and the file is not written
  // again, so even its metadata stays.
  EXPECT_EQ(CutEdgePicture(file.u16string(), {}, settings, decision).outcome, PageOutcome::kCounted);
  EXPECT_EQ(Md5(file), before);
}

TEST_F(EdgeClipCut, FilesThatAreNoWholeJpegAreSkipped) {
  EmptyCutDecision decision = Decision();
  for (const PageKind kind : {PageKind::kNotJpeg, PageKind::kTruncated}) {
    // The picture that is no JPEG still carries a JPEG extension, in capitals, so the content must
    // decide and not the name.
    const auto file = Page(kind == PageKind::kNotJpeg ? "png.JPG" : "cut.jpg", kind);
    const std::string before = Md5(file);
    EXPECT_EQ(CutEdgePicture(file.u16string(), {}, Margins(true, true), decision).outcome, PageOutcome::kFailed);
    EXPECT_EQ(Md5(file), before);
  }
}

TEST_F(EdgeClipCut, SkippingWithDontAskAgainSkipsEveryLaterEmptyCut) {
  EdgeClipSettings nothing;
  // An outer width of 0 keeps no columns, so the cut rectangle is empty and the question is asked.
  nothing.leftEdits = LeftMarginFields(u"0", u"0", u"0", u"0");
  nothing.rightEdits = RightMarginFields(u"0", u"0", u"0", u"0");
  answer = 2;  // "跳过"
  tickDontAsk = true;
  // One decision object serves the three files, because it carries the remembered answer from one
  // cut to the next. A new object per file would ask three times.
  EmptyCutDecision decision = Decision();
  for (const char* name : {"aL.jpg", "bL.jpg", "cL.jpg"}) {
    const auto file = Page(name);
    const std::string before = Md5(file);
    EXPECT_EQ(CutEdgePicture(file.u16string(), {}, nothing, decision).outcome, PageOutcome::kSkipped);
    EXPECT_EQ(Md5(file), before);
  }
  // Only the first file raised the question, and it is passed as a bare file name without its
  // folder.
  EXPECT_EQ(asked, std::vector<std::u16string>{u"aL.jpg"});
}

TEST_F(EdgeClipCut, EveryFileIsCutOnceInPathOrder) {
  const auto aL = Page("aL.jpg");
  const auto aR = Page("aR.jpg");
  const auto bR = Page("bR.jpg");
  // The second pair names aL again: aL keeps the first pair's (left) data and is cut once.
  const std::vector<BookPage> pairs = {{aL.u16string(), 0, aR.u16string(), 1}, {bR.u16string(), 2, aL.u16string(), 0}};
  EmptyCutDecision decision = Decision();
  std::vector<std::pair<int, int>> steps;
  __cutDatas second;
  // This data belongs to the right side of the second pair, which is aL again. Its band covers 150
  // of 300 preview columns, so using it would show as a width far from 2700.
  second.right.adjusted = 1;  // its own frame would keep half the width
  second.right.previewPos = {0, 0, 300, 200};
  second.right.band = {0, 0, 150, 200};
  EXPECT_EQ(CutBookPages(
                pairs, {{0, {}}, {1, second}}, Margins(true, true), decision,
                [&](int done, int total) { steps.emplace_back(done, total); }, [] { return false; }),
            3);
  // Progress is reported once before the first file and once after each. The total is 3 distinct
  // files, not the 4 places in the two pairs.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  for (const auto& file : {aL, aR}) EXPECT_EQ(SizeAndDpi(file), "2700 1900 300") << file;
  EXPECT_EQ(SizeAndDpi(bR), "2700 1900 300") << "bR cut as the left page of its pair";
}

TEST_F(EdgeClipCut, AStopBetweenFilesLeavesEveryFileWhole) {
  const auto aL = Page("aL.jpg");
  const auto aR = Page("aR.jpg");
  const std::string untouched = Md5(aR);
  EmptyCutDecision decision = Decision();
  bool stop = false;
  const int handled = CutBookPages(
      {{aL.u16string(), 0, aR.u16string(), 1}}, {}, Margins(true, true), decision,
      [&](int done, int) { stop = done == 1; }, [&] { return stop; });
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(SizeAndDpi(aL), "2700 1900 300");
  EXPECT_EQ(Md5(aR), untouched);
  for (const auto& file : {aL, aR}) EXPECT_TRUE(DecodesCleanly(file)) << file;
  // Besides leaving both pages decodable, a stopped run must leave no extra files in the folder.
  EXPECT_TRUE(StrayFiles(folder.path(), {"aL.jpg", "aR.jpg"}).empty());
}

}  // namespace
}  // namespace batch_test
