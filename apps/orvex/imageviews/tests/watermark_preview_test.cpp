// The watermark preview: picture placement and blending, text size and placement, the turned
// text and the wheel resize in the editor.
#include "imageviews/watermark_preview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <opencv2/imgcodecs.hpp>

#include "imageviews/image_control_ex2.h"
#include "preview_test_support.h"

namespace {

using preview_test::TempFolder;

// Checks the watermark preview from its arithmetic up to the control that uses it. The first tests
// call the placement and drawing functions directly on a flat 400 x 300 page, where expected
// points and colours can be worked out by hand. The later ones load the same page into a control,
// give it settings and a picture, and follow the placement it works out, the wheel events that
// resize it and the page it builds when painted. Colours are in blue, green, red order, as OpenCV
// keeps them.
const cv::Scalar kPage(50, 100, 150);

WatermarkSettings picture_settings(int position, int transparency) {
  WatermarkSettings settings;
  settings.kind = kWatermarkPicture;
  settings.picturePosition = position;
  settings.transparency = transparency;
  return settings;
}

TEST(WatermarkPlacement, CellsByCode) {
  struct Case {
    int code;
    POINT expected;
  };
  // Codes 0 to 8 run row by row through a 3 x 3 grid. The free space is 400 - 200 = 200 across and
  // 300 - 100 = 200 down, so the middle cells start at 100 and the last at 200. Code 9 returns the
  // free point passed in, and other codes fall back to the origin.
  const Case cases[] = {{0, {0, 0}},     {1, {100, 0}},   {2, {200, 0}}, {3, {0, 100}},
                        {4, {100, 100}}, {5, {200, 100}}, {6, {0, 200}}, {7, {100, 200}},
                        {8, {200, 200}}, {9, {33, 44}},   {10, {0, 0}},  {-1, {0, 0}}};
  for (const Case& c : cases) {
    const POINT p = WatermarkCellPoint(c.code, 400, 300, 200, 100, 33, 44);
    EXPECT_EQ(p.x, c.expected.x) << c.code;
    EXPECT_EQ(p.y, c.expected.y) << c.code;
  }
}

TEST(WatermarkPicture, WhiteKeyAndTransparency) {
  const cv::Mat page(300, 400, CV_8UC3, kPage);
  cv::Mat picture(100, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  picture(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar(250, 250, 250));
  picture(cv::Rect(100, 0, 50, 100)).setTo(cv::Scalar(250, 250, 239));
  // Cell 4 centres the box, so its own left and top of 0 are not used. It covers x 100 to 299 and
  // y 100 to 199: white up to x = 199, near white up to 249, then black.
  const WatermarkPlacement box{0, 200, 100, 0, 0};
  const cv::Mat opaque = DrawPictureWatermark(page, picture, picture_settings(4, 0), box, std::nullopt);
  EXPECT_EQ(opaque.at<cv::Vec3b>(150, 150), cv::Vec3b(50, 100, 150)) << "white shows the page";
  // One channel at 239 is enough for a pixel to be drawn, while 250 in all three counts as white.
  EXPECT_EQ(opaque.at<cv::Vec3b>(150, 220), cv::Vec3b(250, 250, 239)) << "near white is drawn";
  EXPECT_EQ(opaque.at<cv::Vec3b>(150, 280), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(opaque.at<cv::Vec3b>(99, 280), cv::Vec3b(50, 100, 150)) << "outside the box";

  const cv::Mat invisible = DrawPictureWatermark(page, picture, picture_settings(4, 100), box, std::nullopt);
  EXPECT_EQ(cv::norm(invisible, page, cv::NORM_INF), 0);
  const cv::Mat half = DrawPictureWatermark(page, picture, picture_settings(4, 50), box, std::nullopt);
  // Half of black over half of the page: 50, 100, 150 becomes 25, 50, 75. White pixels stay out of
  // the blend, so the page keeps its full colour there.
  EXPECT_EQ(half.at<cv::Vec3b>(150, 280), cv::Vec3b(25, 50, 75));
  EXPECT_EQ(half.at<cv::Vec3b>(150, 150), cv::Vec3b(50, 100, 150));
}

TEST(WatermarkPicture, BoxLeavingThePageIsClippedOrTakenFromFractions) {
  const cv::Mat page(300, 400, CV_8UC3, kPage);
  const cv::Mat picture(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
  // Starting at 350, 250 with 100 x 100 pixels, only the 50 x 50 corner on the page can be drawn.
  const WatermarkPlacement outside{0, 100, 100, 350, 250};
  const cv::Mat clipped = DrawPictureWatermark(page, picture, picture_settings(9, 0), outside, std::nullopt);
  EXPECT_EQ(clipped.at<cv::Vec3b>(299, 399), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(clipped.at<cv::Vec3b>(249, 349), cv::Vec3b(50, 100, 150));

  // Fractions of the page replace the box altogether: left 0.25 x 400 = 100, top 0.5 x 300 = 150,
  // width 40 and height 30. The last drawn pixel is therefore x = 139, y = 179.
  const WatermarkFractions fractions{0.25f, 0.5f, 0.1f, 0.1f};
  const cv::Mat placed = DrawPictureWatermark(page, picture, picture_settings(9, 0), outside, fractions);
  EXPECT_EQ(placed.at<cv::Vec3b>(150, 100), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(placed.at<cv::Vec3b>(179, 139), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(placed.at<cv::Vec3b>(180, 140), cv::Vec3b(50, 100, 150));
  EXPECT_EQ(placed.at<cv::Vec3b>(299, 399), cv::Vec3b(50, 100, 150));

  // Turned by 45 degrees the 200 x 200 box grows to 282 x 282 and is placed again (centre).
  WatermarkSettings turned = picture_settings(4, 0);
  turned.pictureRotation = 1;
  const cv::Mat big(200, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  // The grown box is centred at (400 - 282) / 2 = 59 and (300 - 282) / 2 = 9, so the square's top
  // corner is near x = 200, y = 9. The corners that turning adds are white and drop out like any
  // other white.
  const cv::Mat rotated = DrawPictureWatermark(page, big, turned, WatermarkPlacement{0, 200, 200, 0, 0}, std::nullopt);
  EXPECT_EQ(rotated.size(), page.size());
  EXPECT_EQ(rotated.at<cv::Vec3b>(150, 200), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(rotated.at<cv::Vec3b>(20, 200), cv::Vec3b(0, 0, 0)) << "near the turned square's top corner";
  EXPECT_EQ(rotated.at<cv::Vec3b>(20, 65), cv::Vec3b(50, 100, 150)) << "the white corner of the turned box";
}

TEST(WatermarkText, UnitsSizesAndHorizontalPoints) {
  // A wide character counts as two units and a narrow one as one. é counts 1 although it takes two
  // bytes in UTF-8, so this is a measure of width and not of encoded length.
  EXPECT_EQ(WatermarkTextUnits(u"ab"), 2);
  EXPECT_EQ(WatermarkTextUnits(u"頁"), 2);
  EXPECT_EQ(WatermarkTextUnits(u"é"), 1);
  EXPECT_EQ(WatermarkTextUnits(u""), 0);
  struct Case {
    int alignHor, alignVer;
    cv::Point expected;
  };
  // Page 400 x 300, box 100 x 20.
  const Case cases[] = {{0, 0, {10, 0}},    {1, 0, {150, 0}},   {2, 0, {280, 0}},  {0, 1, {10, 140}},
                        {1, 1, {150, 140}}, {2, 1, {280, 140}}, {0, 2, {10, 272}}, {1, 2, {150, 272}},
                        {2, 2, {280, 267}}, {5, 5, {150, 140}}};
  // Left text starts at 10 and right text ends 20 before the border: 400 - 100 - 20 = 280. Bottom
  // text sits at 272, but at 267 in the right column, and the table holds that difference. An
  // alignment outside 0 to 2 is treated as centred.
  for (const Case& c : cases) {
    EXPECT_EQ(HorizontalTextPoint(400, 300, 100, 20, c.alignHor, c.alignVer), c.expected)
        << c.alignHor << "," << c.alignVer;
  }
}

TEST(WatermarkText, TurnedCells) {
  // Page 400 x 300 (canvas 500 x 500), box 100 x 20.
  struct Case {
    int alignHor, alignVer;
    cv::Point expected;
  };
  // The canvas side is the page's diagonal, the root of 400² + 300² = 500, so the page fits at any
  // angle. The centre cell is (500 - 100) / 2 = 200 and (500 - 20) / 2 = 240, which is also the
  // answer for an unknown alignment.
  const Case cases[] = {{0, 0, {162, 50}},  {0, 1, {86, 126}},  {0, 2, {14, 202}},  {1, 0, {278, 161}},
                        {1, 1, {200, 240}}, {1, 2, {121, 318}}, {2, 0, {390, 272}}, {2, 1, {313, 354}},
                        {2, 2, {237, 430}}, {3, 0, {200, 240}}};
  for (const Case& c : cases) {
    EXPECT_EQ(TurnedTextPoint(400, 300, 500, 500, 100, 20, c.alignHor, c.alignVer), c.expected)
        << c.alignHor << "," << c.alignVer;
  }
}

TEST(WatermarkText, AutomaticSizeEmptyTextAndOpacity) {
  const cv::Mat page(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
  WatermarkSettings settings;
  settings.kind = kWatermarkText;
  settings.textColor = 0x000000FF;  // red
  settings.alignHor = 1;
  settings.alignVer = 1;
  EXPECT_EQ(cv::norm(DrawTextWatermark(page, 0.1f, settings), page, cv::NORM_INF), 0) << "empty text draws nothing";

  settings.text = u"ab";
  settings.fontSize = 200;  // 200.5 x 0.1 = 20 pixels
  const cv::Mat drawn = DrawTextWatermark(page, 0.1f, settings);
  cv::Rect inked;
  bool red_ink = false;
  for (int y = 0; y < drawn.rows; ++y) {
    for (int x = 0; x < drawn.cols; ++x) {
      const cv::Vec3b& pixel = drawn.at<cv::Vec3b>(y, x);
      if (pixel == page.at<cv::Vec3b>(y, x)) continue;
      // Joining with an empty rectangle yields the other one, so the first inked pixel starts the
      // box instead of stretching it from 0, 0.
      inked |= cv::Rect(x, y, 1, 1);
      // The white page has full red too, so it is the low blue that tells solid ink from
      // background and from soft glyph edges.
      red_ink = red_ink || (pixel[2] > 200 && pixel[0] < 60);
    }
  }
  EXPECT_GT(inked.area(), 0);
  // The limits lie loosely around the page centre at 200, 150, leaving room for fonts of different
  // widths.
  EXPECT_GE(inked.x, 180);
  EXPECT_LE(inked.br().x, 230);
  EXPECT_GE(inked.y, 135);
  EXPECT_LE(inked.br().y, 165);
  EXPECT_TRUE(red_ink);

  settings.transparency = 100;
  EXPECT_EQ(cv::norm(DrawTextWatermark(page, 0.1f, settings), page, cv::NORM_INF), 0) << "invisible text";
}

TEST(WatermarkText, TurnedTextKeepsThePageSize) {
  const cv::Mat page(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
  WatermarkSettings settings;
  settings.kind = kWatermarkText;
  settings.text = u"Orvex";
  settings.fontSize = 40;
  settings.textAngle = 45;
  settings.alignHor = 1;
  settings.alignVer = 1;
  const cv::Mat drawn = DrawTextWatermark(page, 1.0f, settings);
  // Turned text goes through a larger square canvas, so the result must be cut back to the page.
  EXPECT_EQ(drawn.size(), page.size());
  EXPECT_GT(cv::norm(drawn, page, cv::NORM_L1), 0);
}

class EditorOwner : public IPreviewOwner {
 public:
  // Counts the calls, which lets a test tell a resize that was reported from one that was refused.
  void UpdatePreview() override { ++updates; }
  int updates = 0;
};

class WatermarkControl : public ::testing::Test {
 protected:
  void SetUp() override {
    control.SetImageFile(folder.Write("page.png", cv::Mat(300, 400, CV_8UC3, kPage)), 400, 300, 0);
  }
  TempFolder folder;
  // Declared before control, which keeps a pointer to it and so must be destroyed first.
  EditorOwner editor;
  ImageControlEx2 control{PreviewOwner{PreviewOwnerKind::kWatermarkSet, &editor}};
};

TEST_F(WatermarkControl, PictureFitsHalfThePageCentredUnlessFixed) {
  const std::u16string wide = folder.Write("wide.png", cv::Mat(50, 100, CV_8UC3, cv::Scalar(0, 0, 0)));
  const std::u16string tall = folder.Write("tall.png", cv::Mat(100, 50, CV_8UC3, cv::Scalar(0, 0, 0)));
  // The limit is half the page, 200 x 150, with the proportions kept. The 100 x 50 picture grows
  // by 2 to 200 x 100, while the 50 x 100 one is stopped by its height at 1.5 and becomes 75 x
  // 150.
  control.SetWatermarkSettings(picture_settings(4, 0));
  control.SetWatermarkPicture(wide);
  EXPECT_EQ(control.m_placement.width, 200);
  EXPECT_EQ(control.m_placement.height, 100);
  EXPECT_EQ(control.m_placement.left, 100);
  EXPECT_EQ(control.m_placement.top, 100);
  control.SetWatermarkPicture(tall);
  EXPECT_EQ(control.m_placement.width, 75);
  EXPECT_EQ(control.m_placement.height, 150);
  // A first field of 1 marks the placement as fixed, so loading another picture leaves its size
  // alone.
  control.m_placement = WatermarkPlacement{1, 10, 10, 5, 5};
  control.SetWatermarkPicture(wide);
  EXPECT_EQ(control.m_placement.width, 10) << "fixed";
  EXPECT_EQ(control.GetFitFontSize(2), 150);
  EXPECT_EQ(control.GetFitFontSize(0), 0);
}

TEST_F(WatermarkControl, WheelResizesAFreePictureWithinThePage) {
  control.SetWatermarkSettings(picture_settings(9, 0));
  control.m_placement = WatermarkPlacement{0, 80, 60, 300, 100};
  // A wParam of 0 enlarges by a tenth and 1 shrinks by a tenth. Here the right edge would be (300
  // + 80) x 1.1 = 418, beyond the page, so nothing changes and the owner is not told.
  preview_test::Send(control, dui::UIEVENT_SCROLLWHEEL, POINT{}, 0, 0);
  EXPECT_EQ(control.m_placement.width, 80) << "418 is not below 400";
  EXPECT_EQ(editor.updates, 0);
  control.m_placement = WatermarkPlacement{0, 80, 60, 100, 100};
  preview_test::Send(control, dui::UIEVENT_SCROLLWHEEL, POINT{}, 0, 0);
  EXPECT_EQ(control.m_placement.width, 88);
  EXPECT_EQ(control.m_placement.height, 66);
  EXPECT_EQ(editor.updates, 1);
  preview_test::Send(control, dui::UIEVENT_SCROLLWHEEL, POINT{}, 0, 1);
  // 88 x 0.9 = 79.2 is cut to 79, so a step up and a step down do not lead back to 80.
  EXPECT_EQ(control.m_placement.width, 79);
  EXPECT_EQ(control.GetMode(), ImageControlEx2::kModeEditorWatermark);
  EXPECT_EQ(editor.updates, 2);
  control.m_placement = WatermarkPlacement{0, 20, 15, 100, 100};
  preview_test::Send(control, dui::UIEVENT_SCROLLWHEEL, POINT{}, 0, 1);
  EXPECT_EQ(control.m_placement.width, 20) << "15 is not above 300 / 20";

  // Cell 4 ties the picture to the grid; the wheel works on position 9.
  control.SetWatermarkSettings(picture_settings(4, 0));
  control.m_placement = WatermarkPlacement{0, 80, 60, 100, 100};
  preview_test::Send(control, dui::UIEVENT_SCROLLWHEEL, POINT{}, 0, 0);
  EXPECT_EQ(control.m_placement.width, 80) << "only a free picture";
}

TEST_F(WatermarkControl, ModesSevenAndEightBuildTheWatermarkedPage) {
  control.SetWatermarkSettings(picture_settings(4, 0));
  // Fitted to 200 x 100 and centred, the black mark covers x 100 to 299 and y 100 to 199.
  control.SetWatermarkPicture(folder.Write("mark.png", cv::Mat(50, 100, CV_8UC3, cv::Scalar(0, 0, 0))));
  control.SetMode(ImageControlEx2::kModeEditorWatermark);
  QImage canvas(400, 300, QImage::Format_RGB32);
  QPainter painter(&canvas);
  // The watermarked page is built during painting, so the display image is read after this call.
  // The probe at row 150, column 200 falls in the mark and the one at 10, 10 on the bare page.
  control.PaintBkImage(painter);
  EXPECT_EQ(control.GetMode(), 38);
  EXPECT_EQ(control.GetDisplayImage().at<cv::Vec3b>(150, 200), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(control.GetDisplayImage().at<cv::Vec3b>(10, 10), cv::Vec3b(50, 100, 150));
}

}  // namespace
