// The pro-cut step on page files: cut and clear modes, the whole image left alone, a page's own
// band, the empty-cut question with its remembered answer, and pages that cannot be read.
#include "batch/pro_cut_page.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "cut_test_support.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

// Every page in these tests is 4000 by 3000 pixels, which the expected sizes below are worked out
// from.
class ProCutPage : public CutPageTest {
 protected:
  ProCutPage() : CutPageTest(4000, 3000) {}
  static ProCutSettings Lines(std::vector<std::u16string> lines, CutLineMode mode, ProCutOutside outside) {
    ProCutSettings settings;
    settings.lines = std::move(lines);
    settings.mode = mode;
    settings.outside = outside;
    return settings;
  }
};

TEST_F(ProCutPage, EdgesOf100CutOrWhitenAFrame) {
  const auto cut = Page("cut.jpg");
  const auto clear = Page("clear.jpg");
  // Read before the clear run rewrites this file, to compare the inside with afterwards.
  const cv::Mat source = cv::imread(clear.string(), cv::IMREAD_COLOR);
  EmptyCutDecision decision = Decision();
  const std::vector<std::u16string> edges = {u"100", u"100", u"100", u"100"};
  EXPECT_EQ(CutPicture(cut.u16string(), {}, Lines(edges, CutLineMode::kEdges, ProCutOutside::kCut), decision).outcome,
            PageOutcome::kDone);
  // 100 pixels go from each edge: 4000 - 200 = 3800 and 3000 - 200 = 2800. The page's entry in the
  // global list must follow the new width.
  EXPECT_EQ(SizeAndDpi(cut), "3800 2800 300");
  EXPECT_EQ(g_vecImageUnits.copy(0)->width, 3800);
  EXPECT_EQ(
      CutPicture(clear.u16string(), {}, Lines(edges, CutLineMode::kEdges, ProCutOutside::kClear), decision).outcome,
      PageOutcome::kDone);
  EXPECT_EQ(SizeAndDpi(clear), "4000 3000 300");
  const cv::Mat cleared = cv::imread(clear.string(), cv::IMREAD_COLOR);
  // The last point, (99, 99), is the innermost corner pixel of the frame; the kept picture starts
  // at (100, 100). The limit of 250 instead of 255 leaves room for JPEG loss.
  for (const cv::Point at : {cv::Point(50, 50), cv::Point(3950, 1500), cv::Point(2000, 2950), cv::Point(99, 99)}) {
    const cv::Vec3b pixel = cleared.at<cv::Vec3b>(at);
    EXPECT_GE(std::min({pixel[0], pixel[1], pixel[2]}), 250) << at << ": a white frame";
  }
  const cv::Rect inside(100, 100, 3800, 2800);
  // The summed difference divided by pixels and by three channels is the mean error per sample. It
  // may be small but not zero, because the page is encoded again.
  EXPECT_LT(cv::norm(cleared(inside), source(inside), cv::NORM_L1) / inside.area() / 3, 3.0) << "the inside kept";
  EXPECT_TRUE(asked.empty());
}

TEST_F(ProCutPage, TheWholeImageLeavesTheFileUntouched) {
  const auto file = Page("whole.jpg", PageKind::kExifFirst);
  const std::string before = Md5(file);
  EmptyCutDecision decision = Decision();
  for (const CutLineMode mode : {CutLineMode::kCentre, CutLineMode::kEdges}) {
    // In edge mode an inset of 0 or below, such as -5, takes nothing away, so these lines also
    // select the whole image. Such a page is counted without being written.
    const std::vector<std::u16string> lines = mode == CutLineMode::kCentre
                                                  ? std::vector<std::u16string>{u"--", u"--", u"--", u"--"}
                                                  : std::vector<std::u16string>{u"0", u"-5", u"0", u"0"};
    EXPECT_EQ(CutPicture(file.u16string(), {}, Lines(lines, mode, ProCutOutside::kCut), decision).outcome,
              PageOutcome::kCounted);
  }
  EXPECT_EQ(Md5(file), before) << "resolution included";
}

TEST_F(ProCutPage, AnAdjustedPageIsCutByItsBand) {
  const auto file = Page("band.jpg");
  __cutData data;
  // The zero lines passed below would leave the page whole, so the narrower result can only come
  // from the band.
  data.adjusted = 1;
  // The preview is 500 pixels wide for 4000, and only the band's left side is moved in, by 50. The
  // scale counts as 0.12, so 50 / 0.12 gives 417 and the width becomes 4000 - 417 = 3583, while
  // the height stays 3000.
  data.previewPos = {100, 50, 600, 425};
  data.band = {150, 50, 600, 425};
  EmptyCutDecision decision = Decision();
  EXPECT_EQ(CutPicture(file.u16string(), data,
                       Lines({u"0", u"0", u"0", u"0"}, CutLineMode::kEdges, ProCutOutside::kCut), decision)
                .outcome,
            PageOutcome::kDone);
  EXPECT_EQ(SizeAndDpi(file), "3583 3000 300") << "a 50-pixel margin at 0.12 is 417 image pixels";
}

TEST_F(ProCutPage, AnEmptyCutAsksAndRemembersTheTickedAnswer) {
  // The last two lines are insets of 2500 from opposite edges. Together they make 5000, more than
  // either side of the page, so nothing is left between them.
  const ProCutSettings crossing = Lines({u"0", u"0", u"2500", u"2500"}, CutLineMode::kEdges, ProCutOutside::kCut);
  // One decision object goes through all three calls, as it carries the remembered answer from
  // page to page.
  EmptyCutDecision decision = Decision();
  const auto skipped = Page("skipped.jpg");
  const std::string before = Md5(skipped);
  answer = 2;  // "跳过"
  EXPECT_EQ(CutPicture(skipped.u16string(), {}, crossing, decision).outcome, PageOutcome::kSkipped);
  EXPECT_EQ(Md5(skipped), before);
  answer = 1;  // "确定"
  tickDontAsk = true;
  const auto emptied = Page("emptied.jpg");
  EXPECT_EQ(CutPicture(emptied.u16string(), {}, crossing, decision).outcome, PageOutcome::kDone);
  // An empty cut that is confirmed leaves a picture of one pixel, with its resolution kept.
  EXPECT_EQ(SizeAndDpi(emptied), "1 1 300");
  ASSERT_EQ(asked, (std::vector<std::u16string>{u"skipped.jpg", u"emptied.jpg"}));
  // Set to skip on purpose: if the question came up again, the next page would end as kSkipped
  // instead of kDone.
  answer = 2;
  const auto cleared = Page("cleared.jpg");
  ProCutSettings clear = crossing;
  clear.outside = ProCutOutside::kClear;
  EXPECT_EQ(CutPicture(cleared.u16string(), {}, clear, decision).outcome, PageOutcome::kDone)
      << "the remembered answer";
  EXPECT_EQ(asked.size(), 2u) << "not asked again";
  const cv::Mat white = cv::imread(cleared.string(), cv::IMREAD_COLOR);
  EXPECT_EQ(white.size(), cv::Size(4000, 3000));
  double lowest = 0;
  // minMaxLoc finds extremes in one channel only, so the picture is viewed as a single channel,
  // and the lowest value covers all three colours.
  cv::minMaxLoc(white.reshape(1), &lowest);
  EXPECT_GE(lowest, 250) << "all white";
}

TEST_F(ProCutPage, PagesThatAreNoWholeJpegStayAsTheyWere) {
  EmptyCutDecision decision = Decision();
  for (const PageKind kind : {PageKind::kTruncated, PageKind::kNotJpeg}) {
    const auto file = Page(kind == PageKind::kTruncated ? "cut.jpg" : "png.jpg", kind);
    const std::string before = Md5(file);
    // Insets of 100 would really cut a readable page. With zero lines a page may be counted
    // without any change, which would not show that reading failed.
    EXPECT_EQ(CutPicture(file.u16string(), {},
                         Lines({u"100", u"100", u"100", u"100"}, CutLineMode::kEdges, ProCutOutside::kCut), decision)
                  .outcome,
              PageOutcome::kFailed);
    EXPECT_EQ(Md5(file), before);
  }
}

}  // namespace
}  // namespace batch_test
