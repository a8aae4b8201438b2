// Golden pictures of the preview: page and print layouts and the watermarks.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imageviews/image_control_ex2.h"
#include "preview_test_support.h"

namespace {

// A page with a heading bar, text lines and a picture block, so that placement shows.
cv::Mat sample_page(int width, int height) {
  // All measures are fractions of the page in whole numbers, so the same proportions come out at
  // other sizes.
  cv::Mat page(height, width, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::rectangle(page, cv::Rect(width / 10, height / 12, width * 8 / 10, height / 14), cv::Scalar(120, 70, 30),
                cv::FILLED);
  // The height must be at least 30, or the step becomes 0 and the loop does not end. For 1754 it
  // runs from 438 in steps of 58 and draws 11 lines.
  for (int y = height / 4; y < height * 3 / 5; y += height / 30) {
    cv::rectangle(page, cv::Rect(width / 10, y, width * 7 / 10, height / 80), cv::Scalar(60, 60, 60), cv::FILLED);
  }
  cv::rectangle(page, cv::Rect(width / 10, height * 2 / 3, width * 4 / 10, height / 4), cv::Scalar(80, 160, 220),
                cv::FILLED);
  return page;
}

class PreviewPictures : public ::testing::Test {
 protected:
  // Lays the control out alone in a root of the given size and returns the painted picture.
  QImage Show(ImageControlEx2& control, int width, int height) {
    dui::CHorizontalLayoutUI root;
    root.SetFixedWidth(width);
    root.SetFixedHeight(height);
    root.Add(&control);
    root.SetPos(RECT{0, 0, width, height});
    const QImage picture = preview_test::Paint(root);
    // The control belongs to the caller and root dies at the end of this call, so the control has
    // to leave the tree first.
    root.Remove(&control, true);
    return picture;
  }

  preview_test::TempFolder folder;
  // Must stay declared after folder: members are initialised in order, and this one writes into
  // the folder.
  std::u16string page = folder.Write("page.png", sample_page(1240, 1754));
};

TEST_F(PreviewPictures, PageLayout) {
  ImageControlEx2 control;
  // Twice the sample's 1240 x 1754 pixels, so the page layout has to scale the picture as well as
  // place it.
  control.SetPageSize(2480, 3508);
  control.SetBkColor(0x00D0D0D0);
  control.SetImageFile(page, 300, 424, 1);
  control.SetFitMode(1);
  control.SetAlignHor(1);
  control.SetAlignVer(1);
  control.SetMode(ImageControlEx2::kModePageLayout);
  EXPECT_TRUE(preview_test::MatchesGolden(QStringLiteral("page_layout"), Show(control, 300, 424)));
}

TEST_F(PreviewPictures, PrintLayoutAtActualSize) {
  ImageControlEx2 control;
  control.SetImageFile(page, 300, 424, 0);
  // Half the sample's size in each direction, which makes the print layout differ visibly from a
  // fitted page.
  control.SetPageSize(620, 877);
  control.SetFitMode(0);
  control.SetAlignHor(0);
  control.SetAlignVer(0);
  control.SetMode(ImageControlEx2::kModePrintLayout);
  EXPECT_TRUE(preview_test::MatchesGolden(QStringLiteral("print_layout"), Show(control, 300, 424)));
}

TEST_F(PreviewPictures, TextWatermarks) {
  for (const int angle : {0, 45}) {
    // A new control for each angle, so no cached picture or setting carries over from the level
    // text to the turned one.
    ImageControlEx2 control;
    control.SetImageFile(page, 300, 424, 0);
    WatermarkSettings settings;
    settings.kind = kWatermarkText;
    settings.text = u"Orvex 頁";
    settings.fontName = u"Sans";
    settings.fontSize = 160;
    // The red byte is the lowest one, so this is red 0xC0 with a little green and blue.
    settings.textColor = 0x002020C0;
    settings.alignHor = 1;
    settings.alignVer = 1;
    settings.textAngle = angle;
    settings.transparency = 30;
    control.SetWatermarkSettings(settings);
    control.SetMode(ImageControlEx2::kModeEditorWatermark);
    const QString name = angle == 0 ? QStringLiteral("text_watermark") : QStringLiteral("turned_text_watermark");
    EXPECT_TRUE(preview_test::MatchesGolden(name, Show(control, 300, 424)));
  }
}

TEST_F(PreviewPictures, PictureWatermark) {
  // White is left out when a picture watermark is drawn, so the page shows around the disc and
  // through the letters.
  cv::Mat mark(200, 300, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::circle(mark, cv::Point(150, 100), 90, cv::Scalar(40, 140, 40), cv::FILLED);
  cv::putText(mark, "OK", cv::Point(95, 130), cv::FONT_HERSHEY_SIMPLEX, 2.5, cv::Scalar(255, 255, 255), 8);
  ImageControlEx2 control;
  control.SetImageFile(page, 300, 424, 0);
  WatermarkSettings settings;
  settings.kind = kWatermarkPicture;
  // Cell 8 is the bottom right one of the nine.
  settings.picturePosition = 8;
  settings.transparency = 40;
  control.SetWatermarkSettings(settings);
  control.SetWatermarkPicture(folder.Write("mark.png", mark));
  control.SetMode(ImageControlEx2::kModeBatchWatermark);
  EXPECT_TRUE(preview_test::MatchesGolden(QStringLiteral("picture_watermark"), Show(control, 300, 424)));
}

}  // namespace
