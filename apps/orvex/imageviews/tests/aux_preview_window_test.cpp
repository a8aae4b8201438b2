// The effect preview window: fitting by table, and the window itself fitting its picture once at
// start, centred in its panel.
#include "imageviews/aux_preview_window.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include <dui/dui.h>
#include <win/messages.h>

#include "imageviews/image_control_ex3.h"
#include "window_test_support.h"

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// 30 pixels of the width are kept free, so 4000x3000 in 1030x600 compares 1000/4000 with 600/3000
// and takes 0.2, giving 800x600. Fractions are dropped: 1001x100 becomes 1000x99. A side of zero
// or less gives 0x0.
TEST(AuxPreviewFit, ShrinksToThePanelButNeverEnlarges) {
  struct Case {
    SIZE panel, image, shown;
  };
  const std::vector<Case> cases = {
      {{1030, 600}, {4000, 3000}, {800, 600}}, {{1030, 600}, {300, 200}, {300, 200}},
      {{1030, 600}, {1001, 100}, {1000, 99}},  // 30 pixels of the width stay free
      {{1030, 600}, {0, 100}, {0, 0}},         {{1030, 600}, {-1, -1}, {0, 0}},
  };
  for (const Case& c : cases) {
    const SIZE shown = CAuxPreviewWindow::FitImageSize(c.panel, c.image);
    EXPECT_EQ(shown.cx, c.shown.cx) << c.image.cx << "x" << c.image.cy;
    EXPECT_EQ(shown.cy, c.shown.cy) << c.image.cx << "x" << c.image.cy;
  }
}

// A page-like picture: white with ruled lines, so the screenshot shows what was fitted.
cv::Mat ruled_picture(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar(250, 250, 250));
  // The spacing is a twelfth of the height, so the height must be at least 12; below that the step
  // is 0 and the loop never ends. Line thickness grows with the height, 10 pixels at 3000, to stay
  // visible after shrinking.
  for (int y = height / 12; y < height; y += height / 12) {
    cv::line(picture, {width / 20, y}, {width - width / 20, y}, cv::Scalar(200, 120, 40), std::max(1, height / 300));
  }
  cv::rectangle(picture, {0, 0}, {width - 1, height - 1}, cv::Scalar(60, 60, 60), std::max(1, height / 300));
  return picture;
}

// Halves are rounded down separately, so an odd size comes out one pixel smaller. An 800x600
// picture in a 1030x600 panel at the origin spans 115 to 915 across and the full height.
RECT centred(RECT panel, SIZE size) {
  const int w = panel.right - panel.left;
  const int h = panel.bottom - panel.top;
  return RECT{panel.left + w / 2 - size.cx / 2, panel.top + h / 2 - size.cy / 2, panel.left + w / 2 + size.cx / 2,
              panel.top + h / 2 + size.cy / 2};
}

// One picture has to shrink and the other already fits, so both outcomes of the fitting are
// checked in a real window.
TEST(AuxPreviewWindow, FitsItsPictureOnceCentredInThePanel) {
  for (const SIZE image : {SIZE{4000, 3000}, SIZE{500, 300}}) {
    CAuxPreviewWindow window(QStringLiteral("AuxPreviewDialog.xml"));
    ASSERT_NE(window.Create(nullptr, QStringLiteral("效果预览"), dui::UI_WNDSTYLE_DIALOG, 0), nullptr);
    window.CenterWindow();
    window.SetPreviewImage(ruled_picture(image.cx, image.cy));
    window.ShowWindow();
    // The view may appear only some time after the window is shown, so the test waits for it
    // before reading positions.
    ASSERT_TRUE(WaitUntil([&] { return window.GetView() != nullptr; }));
    dui::CControlUI* panel = window.GetPaintManager().FindControl(QStringLiteral("imgpanel"));
    ASSERT_NE(panel, nullptr);
    const RECT area = panel->GetPos();
    // The expected sizes below hold only for this panel size, so it is checked first.
    EXPECT_EQ(area.right - area.left, 1030);
    EXPECT_EQ(area.bottom - area.top, 600);
    const SIZE shown = image.cx > 1000 ? SIZE{800, 600} : image;
    const RECT placed = window.GetView()->GetPos();
    EXPECT_TRUE(dui::EqualRect(placed, centred(area, shown)))
        << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
    if (image.cx > 1000) {
      // The condition never becomes true, so this simply lets the window run for the whole period
      // before the screenshot.
      WaitUntil([] { return false; }, 200);
      SaveScreenshot(window, QStringLiteral("effect_preview"), QStringLiteral("edgeview"));
      const RECT before = window.GetView()->GetPos();
      window.ResizeClient(1200, 760);
      WaitUntil([] { return false; }, 200);
      EXPECT_TRUE(dui::EqualRect(window.GetView()->GetPos(), before)) << "a resize does not refit";
    }
    window.Close(2);
    // Waits for the native window to go before the window object leaves scope and the next picture
    // opens its own.
    WaitUntil([&] { return !win::is_window(window.GetHWND()); });
  }
}

}  // namespace
