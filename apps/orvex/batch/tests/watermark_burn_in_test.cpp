// Burned-in watermarks: the fitted font size, every origin of the straight and turned tables,
// transparency, white keying, the relative fallback and clipping of the picture, and the page file
// rewritten with its resolution or left byte-identical.
#include "batch/watermark_burn_in.h"

#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <test_support/temporary_folder.h>

#include "batch_fixtures.h"
#include "foundation/image_files.h"
#include "foundation/image_operations.h"

namespace batch_test {
namespace {

// The default 400 x 300 is what the worked positions in the tests rest on. The dark block makes
// the page uneven, so damage outside the mark shows up in a full comparison.
cv::Mat Page(int width = 400, int height = 300) {
  cv::Mat page(height, width, CV_8UC3, cv::Scalar(235, 225, 215));
  cv::rectangle(page, cv::Rect(width / 5, height / 5, width / 3, height / 4), cv::Scalar(20, 60, 120), cv::FILLED);
  return page;
}

// Builds the item through the same function for every text test. The page path is left empty,
// since BurnWatermark works on the image passed to it; a test that runs the file callback has to
// fill the path in first.
__Process_Date TextItem(const std::u16string& text, int fontSize, int alignHor, int alignVer, int angle,
                        int transparency = 0) {
  WatermarkSettings mark;
  mark.kind = kWatermarkText;
  mark.text = text;
  mark.fontName = u"黑体";
  mark.fontSize = fontSize;
  mark.textColor = 0x0000FF;  // red
  mark.alignHor = alignHor;
  mark.alignVer = alignVer;
  mark.textAngle = angle;
  mark.transparency = transparency;
  // With a scale of 1 the font size counts directly in page pixels, so the tests can use the same
  // number for the item and for the expected drawing.
  return MakeWatermarkItem(u"", 0, mark, {}, 1.0f, {});
}

// The page with the text drawn straight at origin, as the burn-in is expected to draw it.
cv::Mat DrawnAt(const cv::Mat& page, cv::Point origin, int size, float opacity = 1.0f) {
  // Assigning a cv::Mat shares its pixels. Without the clone the text would be drawn into the
  // caller's page and spoil each later comparison with it.
  cv::Mat expected = page.clone();
  // The expected image uses the drawing routine directly, so these tests judge position, size and
  // opacity and do not depend on how the installed font looks.
  PutTextToMat(expected, "Ab", origin, cv::Scalar(0, 0, 255), size, "黑体", false, false, opacity);
  return expected;
}

// The size is compared first because cv::norm throws on images of different sizes; the short
// circuit turns that case into a plain false.
bool Same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

TEST(WatermarkBurnIn, FittedFontSizeCountsWideCharactersTwice) {
  struct Case {
    std::u16string text;
    int fontSize, width, expected;
  };
  // Size 0 asks for a fitted size. The expected values agree with 1.5 * width / units: 3000 / 4 is
  // 750 for four narrow letters and 3000 / 8 is 375 for four wide ones. A positive size is kept as
  // it is, while a negative one and an empty text end at 1, which also rules out a division by
  // zero units.
  for (const Case& c : {Case{u"Scan", 0, 2000, 750}, Case{u"文档扫描", 0, 2000, 375}, Case{u"Scan", 120, 2000, 120},
                        Case{u"Scan", -7, 2000, 1}, Case{u"", 0, 2000, 1}}) {
    WatermarkSettings mark;
    mark.text = c.text;
    mark.fontSize = c.fontSize;
    EXPECT_EQ(WatermarkFontSize(mark, c.width), c.expected) << c.fontSize;
  }
}

TEST(WatermarkBurnIn, StraightTextSitsAtEveryCellOfItsTable) {
  const cv::Mat page = Page();
  // A narrow letter counts as half the font size, so the two letters are 2 * 40 / 2 = 40 wide and
  // the text box is 40 x 40.
  const int W = 400, H = 300, S = 40, tw = 2 * S / 2, th = S;
  const int cx = W / 2 - tw / 2, cy = H / 2 - th / 2;
  // The left margin is a share of the page width, 10, but the top one is a share of the font size:
  // 40 * 0.025 is 1. The right column starts at 380 - 40 = 340.
  const int left = int(W * 0.025), right = int(W * 0.95 - tw), top = int(S * 0.025);
  // The bottom row is at 292.5 - 40, cut to 252, except in the right corner, which has its own
  // value: 287.1 - 40, cut to 247.
  const int bottom = int(H * 0.975 - S), bottomRight = int(H * 0.957 - S);
  struct Case {
    int hor, ver;
    cv::Point origin;
  };
  // The last two cases lie outside the table. One bad index, either horizontal or vertical, is
  // enough to send the text to the centre at (180, 130).
  for (const Case& c :
       {Case{0, 0, {left, top}}, Case{0, 1, {left, cy}}, Case{0, 2, {left, bottom}}, Case{1, 0, {cx, top}},
        Case{1, 1, {cx, cy}}, Case{1, 2, {cx, bottom}}, Case{2, 0, {right, top}}, Case{2, 1, {right, cy}},
        Case{2, 2, {right, bottomRight}}, Case{3, 0, {cx, cy}}, Case{0, -1, {cx, cy}}}) {
    const std::optional<cv::Mat> marked = BurnWatermark(page, {}, TextItem(u"Ab", S, c.hor, c.ver, 0));
    ASSERT_TRUE(marked);
    EXPECT_TRUE(Same(*marked, DrawnAt(page, c.origin, S))) << c.hor << "," << c.ver;
  }
}

TEST(WatermarkBurnIn, TurnedTextSitsAtEveryCellOfItsTable) {
  const cv::Mat page = Page();
  const int W = 400, H = 300, S = 40, tw = 2 * S / 2, th = S;
  // The page is turned on a square canvas as wide as its diagonal: the root of 400 * 400 + 300 *
  // 300 is 500. The positions in the table are coordinates on that canvas, not on the page.
  const int D = int(std::sqrt(W * W + H * H));
  // k stands for the cosine of 45 degrees. Ph and Pw are half of what the slanted text box leaves
  // of the height and the width: (300 - 80 * 0.7072) / 2 is about 121.7, and for the width about
  // 171.7.
  const double k = 0.7072, Ph = (H - (tw + th) * k) * 0.5, Pw = (W - (tw + th) * k) * 0.5;
  const cv::Point centre(D / 2 - tw / 2, D / 2 - th / 2);
  struct Case {
    int hor, ver;
    double x, y;
  };
  // The values stay fractional here and are cut to whole pixels only when drawn. For the first
  // case x is (300 - 28.28) * 0.7072, about 192.2, drawn at 192, and y is 20. The last case has no
  // valid column and falls back to the centre, (230, 230).
  for (const Case& c :
       {Case{0, 0, (H - tw * 0.5 * 1.414) * k, double(tw / 2)}, Case{0, 1, (Ph + th * k) * k, (Ph + tw * k) * k},
        Case{0, 2, th * k, H * k - th * 0.5}, Case{1, 0, D - (Pw + th * k) * k - tw, (Pw + tw * k) * k},
        Case{1, 1, double(centre.x), double(centre.y)}, Case{1, 2, (Pw + th * k) * k, D - (Pw + tw * k) * k - th},
        Case{2, 0, D - th * 0.5 - tw, (W - th * k) * k},
        Case{2, 1, D - Ph * k - th * 0.5 - tw, D - (Ph + tw * k) * 0.702 - th},
        Case{2, 2, D - (H - tw * k) * k - tw, D - tw * 0.5 - th}, Case{-1, 2, double(centre.x), double(centre.y)}}) {
    cv::Mat turned;
    // The expected page takes the same two rotations as the burn-in, since turning by 45 degrees
    // resamples the pixels. A page that was never turned could not match exactly, even away from
    // the text.
    RotateMatByAngle(page, turned, -45, true);
    ASSERT_EQ(turned.cols, D);
    turned = DrawnAt(turned, cv::Point(int(c.x), int(c.y)), S);
    cv::Mat back;
    RotateMatByAngle(turned, back, 45, false);
    // Cuts the page out of the middle of the square again: 50 pixels in from the left and 100 from
    // the top.
    const cv::Mat expected = back(cv::Rect((D - W) / 2, (D - H) / 2, W, H));
    const std::optional<cv::Mat> marked = BurnWatermark(page, {}, TextItem(u"Ab", S, c.hor, c.ver, 45));
    ASSERT_TRUE(marked);
    EXPECT_TRUE(Same(*marked, expected)) << c.hor << "," << c.ver;
    EXPECT_GT(cv::norm(*marked, page, cv::NORM_INF), 0) << "the text is drawn";
  }
}

TEST(WatermarkBurnIn, TransparencyAndAnEmptyText) {
  const cv::Mat page = Page();
  // Full transparency still returns an image, equal to the page. That is a different result from
  // the empty text below, which returns nothing and so tells the caller that there is no mark to
  // write.
  const std::optional<cv::Mat> invisible = BurnWatermark(page, {}, TextItem(u"Ab", 40, 1, 1, 0, 100));
  ASSERT_TRUE(invisible);
  EXPECT_TRUE(Same(*invisible, page));
  const std::optional<cv::Mat> opaque = BurnWatermark(page, {}, TextItem(u"Ab", 40, 1, 1, 0, 0));
  ASSERT_TRUE(opaque);
  cv::Mat red;
  // The page has no pure red of its own, so the pixels counted can only come from the text.
  cv::inRange(*opaque, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), red);
  EXPECT_GT(cv::countNonZero(red), 50) << "fully covered glyph pixels take the colour";
  // Checked at both angles because straight and turned text are placed by different tables.
  EXPECT_FALSE(BurnWatermark(page, {}, TextItem(u"", 40, 1, 1, 0)));
  EXPECT_FALSE(BurnWatermark(page, {}, TextItem(u"", 40, 1, 1, 45)));
}

TEST(WatermarkBurnIn, ChineseTextIsDrawnWithRealGlyphs) {
  const cv::Mat page(200, 400, CV_8UC3, cv::Scalar::all(255));
  const std::optional<cv::Mat> marked = BurnWatermark(page, {}, TextItem(u"文档扫描", 60, 0, 0, 0));
  ASSERT_TRUE(marked);
  cv::Mat direct = page.clone();
  // The item asks for one face name and this call for another. Equality shows that both names lead
  // to the same glyphs. The origin is the top left cell: 400 * 0.025 is 10 and 60 * 0.025 is 1.5,
  // cut to 1.
  PutTextToMat(direct, "文档扫描", {int(400 * 0.025), int(60 * 0.025)}, cv::Scalar(0, 0, 255), 60, "Noto Sans CJK SC",
               false, false, 1.0f);
  EXPECT_TRUE(Same(*marked, direct));
  // The four glyphs differ from each other: no missing-glyph boxes.
  std::vector<cv::Mat> glyphs;
  for (const char* glyph : {"文", "档", "扫", "描"}) {
    cv::Mat one = page.clone();
    PutTextToMat(one, glyph, {0, 0}, cv::Scalar::all(0), 60, "黑体", false, false, 1.0f);
    // Each glyph is compared with those drawn before it at the same place. A font without these
    // characters would draw one identical box for each and fail here.
    for (const cv::Mat& other : glyphs) EXPECT_FALSE(Same(one, other)) << glyph;
    glyphs.push_back(one);
  }
}

// The box is given in preview pixels as width, height, x and y after its first value. It is
// divided by the scale to get page pixels. The fractions are the second way to place the picture,
// relative to the page.
__Process_Date PictureItem(int position, WatermarkPlacement box, float scale, WatermarkFractions relative,
                           int transparency = 0) {
  WatermarkSettings mark;
  mark.kind = kWatermarkPicture;
  mark.picturePosition = position;
  mark.transparency = transparency;
  return MakeWatermarkItem(u"", 0, mark, box, scale, relative);
}

// A blue picture with a white frame that the keying leaves out.
cv::Mat FramedPicture() {
  cv::Mat picture(40, 60, CV_8UC3, cv::Scalar::all(250));
  // The coloured core is 40 x 20 and starts 10 pixels in, which is the offset the expected images
  // add to the picture's origin.
  picture(cv::Rect(10, 10, 40, 20)).setTo(cv::Scalar(200, 0, 0));
  return picture;
}

TEST(WatermarkBurnIn, PictureIsPlacedKeyedAndBlended) {
  const cv::Mat page = Page();
  const cv::Mat picture = FramedPicture();
  // Scale 0.5: the preview's 30 x 20 box at (10, 5) is 60 x 40 at (20, 10) on the page.
  struct Case {
    int position;
    cv::Point origin;
  };
  // Positions 0 to 8 run row by row over a 3 x 3 grid. With a 60 x 40 picture the columns are 0,
  // (400 - 60) / 2 = 170 and 340, the rows 0, 130 and 260. Values outside that range, 9 as well as
  // -3, use the place stored in the box.
  for (const Case& c : {Case{0, {0, 0}}, Case{1, {170, 0}}, Case{2, {340, 0}}, Case{3, {0, 130}}, Case{4, {170, 130}},
                        Case{5, {340, 130}}, Case{6, {0, 260}}, Case{7, {170, 260}}, Case{8, {340, 260}},
                        Case{9, {20, 10}}, Case{-3, {20, 10}}}) {
    const std::optional<cv::Mat> marked =
        BurnWatermark(page, picture, PictureItem(c.position, {0, 30, 20, 10, 5}, 0.5f, {}));
    ASSERT_TRUE(marked);
    cv::Mat expected = page.clone();
    // The box comes to exactly the picture's own 60 x 40, so no resampling softens the edge and
    // the core can be compared pixel by pixel.
    expected(cv::Rect(c.origin.x + 10, c.origin.y + 10, 40, 20)).setTo(cv::Scalar(200, 0, 0));
    EXPECT_TRUE(Same(*marked, expected)) << c.position;
  }
  const std::optional<cv::Mat> invisible =
      BurnWatermark(page, picture, PictureItem(0, {0, 30, 20, 0, 0}, 0.5f, {}, 100));
  ASSERT_TRUE(invisible);
  EXPECT_TRUE(Same(*invisible, page));
  const std::optional<cv::Mat> half = BurnWatermark(page, picture, PictureItem(0, {0, 30, 20, 0, 0}, 0.5f, {}, 50));
  ASSERT_TRUE(half);
  // The pixel (15, 15) is inside the core and clear of the page's dark block. At half opacity its
  // blue is 235 * 0.5 + 200 * 0.5 = 217.5 before rounding.
  const cv::Vec3b blended = half->at<cv::Vec3b>(15, 15);
  const cv::Vec3b under = page.at<cv::Vec3b>(15, 15);
  EXPECT_EQ(blended[0], cv::saturate_cast<uchar>(under[0] * 0.5 + 200 * 0.5));
  // A value of 240 already counts as white, so this picture is keyed out completely. The call
  // still succeeds and returns the page unchanged.
  const cv::Mat white(40, 60, CV_8UC3, cv::Scalar::all(240));
  const std::optional<cv::Mat> keyed = BurnWatermark(page, white, PictureItem(4, {0, 60, 40, 0, 0}, 1.0f, {}));
  ASSERT_TRUE(keyed);
  EXPECT_TRUE(Same(*keyed, page));
}

TEST(WatermarkBurnIn, PicturePastThePageFallsBackOrIsClipped) {
  const cv::Mat page = Page();
  const cv::Mat picture(40, 60, CV_8UC3, cv::Scalar(0, 200, 0));
  // The box fits the preview but at scale 0.25 reaches past the page: the fractions place it.
  const std::optional<cv::Mat> relative =
      BurnWatermark(page, picture, PictureItem(9, {0, 50, 40, 60, 40}, 0.25f, {0.5f, 0.5f, 0.25f, 0.2f}));
  ASSERT_TRUE(relative);
  cv::Mat expected = page.clone();
  expected(cv::Rect(200, 150, 100, 60)).setTo(cv::Scalar(0, 200, 0));
  EXPECT_TRUE(Same(*relative, expected));
  // Fractions reaching past the page: only the part on the page is drawn.
  const std::optional<cv::Mat> clipped =
      BurnWatermark(page, picture, PictureItem(9, {0, 900, 900, 0, 0}, 1.0f, {0.75f, 0.5f, 0.5f, 0.75f}));
  ASSERT_TRUE(clipped);
  expected = page.clone();
  expected(cv::Rect(300, 150, 100, 150)).setTo(cv::Scalar(0, 200, 0));
  EXPECT_TRUE(Same(*clipped, expected));
  // A left edge at 1.5 times the width leaves nothing on the page, so there is no result. An empty
  // box at scale 0 ends the same way instead of being divided by zero.
  EXPECT_FALSE(BurnWatermark(page, picture, PictureItem(9, {0, 900, 900, 0, 0}, 1.0f, {1.5f, 0.5f, 0.2f, 0.2f})));
  EXPECT_FALSE(BurnWatermark(page, picture, PictureItem(9, {0, 0, 0, 0, 0}, 0.0f, {})));
}

// Follows one page file through the outcomes of the callback. The checksum taken first is the
// reference until the successful run rewrites the file, so the cases that must leave it alone have
// to come before that run.
TEST(WatermarkBurnIn, PageFileIsRewrittenWithItsResolutionOrLeftAlone) {
  const test_support::TemporaryFolder folder;
  const std::filesystem::path page = folder.path() / "page.jpg";
  MakePage(page, PageKind::kColour, 400, 300, 240);
  const std::string before = Md5(page);
  // The flag is the request to stop, so false means carry on.
  const std::atomic<bool> running{false};

  __Process_Date empty = TextItem(u"", 40, 1, 1, 0);
  empty.pagePath = page.u16string();
  BatchWaterMarkCallBack(&empty, running);
  // Nothing to draw counts as done, not as failed, and the file is not encoded again, which would
  // have cost quality for no change.
  EXPECT_EQ(empty.outcome, __Process_Date::kDone);
  EXPECT_EQ(Md5(page), before) << "an empty text leaves the file as it was";

  // Pictures that cannot be read: missing, empty, text under a picture's name, a folder.
  std::ofstream(folder.path() / "empty.jpg").close();
  std::ofstream(folder.path() / "text.jpg") << "not a picture";
  std::filesystem::create_directory(folder.path() / "folder.jpg");
  for (const char* name : {"none.jpg", "empty.jpg", "text.jpg", "folder.jpg"}) {
    // A new item for each name keeps the outcome of one case from standing in for the next.
    __Process_Date badPicture = PictureItem(0, {0, 30, 20, 0, 0}, 1.0f, {});
    badPicture.pagePath = page.u16string();
    badPicture.watermark.picturePath = (folder.path() / name).u16string();
    BatchWaterMarkCallBack(&badPicture, running);
    EXPECT_EQ(badPicture.outcome, __Process_Date::kFailed) << name;
    EXPECT_EQ(Md5(page), before) << name;
  }

  __Process_Date text = TextItem(u"Ab", 40, 1, 1, 0);
  text.pagePath = page.u16string();
  // With the stop request already set, the callback reports the stop and does not touch the file.
  // The same item is then run again without it, which shows that an outcome left from an earlier
  // run does not block a new one.
  const std::atomic<bool> stopped{true};
  BatchWaterMarkCallBack(&text, stopped);
  EXPECT_EQ(text.outcome, __Process_Date::kStopped);
  EXPECT_EQ(Md5(page), before);
  BatchWaterMarkCallBack(&text, running);
  EXPECT_EQ(text.outcome, __Process_Date::kDone);
  EXPECT_NE(Md5(page), before);
  EXPECT_TRUE(DecodesCleanly(page));
  int dpi = 0;
  ASSERT_TRUE(GetMyExifInfo(page, &dpi));
  // Encoding the image again does not carry the resolution over by itself, so it has to be written
  // back: 240 as the page was made.
  EXPECT_EQ(dpi, 240);
  // The listed names are the ones the test put there. Anything else in the folder would be a
  // leftover from writing the page.
  EXPECT_EQ(StrayFiles(folder.path(), {"page.jpg", "empty.jpg", "text.jpg", "folder.jpg"}), std::vector<std::string>{});

  const std::filesystem::path notJpeg = folder.path() / "fake.jpg";
  MakePage(notJpeg, PageKind::kNotJpeg);
  const std::string fakeBefore = Md5(notJpeg);
  // The item is valid and has just succeeded, so the failure can only come from the page, whose
  // content is not JPEG despite its name. It must stay byte for byte as it was.
  text.pagePath = notJpeg.u16string();
  BatchWaterMarkCallBack(&text, running);
  EXPECT_EQ(text.outcome, __Process_Date::kFailed);
  EXPECT_EQ(Md5(notJpeg), fakeBefore);
}

}  // namespace
}  // namespace batch_test
