// The preview strip in a host window: geometry, tiles, thumbnails made on the pool and shown once.
#include "controls/preview_strip.h"

#include "thumbnail_pool.h"
#include "thumbnail_test_folder.h"
#include "window_test_support.h"

#include <dui/find_control.h>
#include <dui/window.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

class StripHost : public dui::WindowImplBase {
 public:
  CMyDuiPreviewListUI* Strip() { return dui::FindControlAs<CMyDuiPreviewListUI>(m_pm, u"strip"); }
  // Which of the scroll buttons are enabled, as "start up down end" with "-" for a disabled one.
  std::string ScrollButtons() {
    // One word per button in a fixed order, so a strip standing at its start with more below reads
    // "- - down end". A button that is not found shows as "-" too.
    std::string shown;
    for (const char16_t* name : {u"start", u"up", u"down", u"end"}) {
      dui::CControlUI* button = m_pm.FindControl(QString::fromUtf16(name));
      if (!shown.empty()) shown += ' ';
      shown += button && button->IsEnabled() ? QString::fromUtf16(name).toStdString() : "-";
    }
    return shown;
  }

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("StripHost"); }
  QString GetSkinFolder() override { return QStringLiteral("skin/Language_Other/"); }
  QString GetSkinFile() override {
    // The button names must match those given to SetScrollButtons and read by ScrollButtons, and
    // "strip" is the name Strip looks for. The inset of 10 on each side leaves the strip 160 of
    // the 180 pixels of width.
    return QStringLiteral(
        "<Window size=\"180,460\"><VerticalLayout bkcolor=\"#FF2B2E37\" inset=\"10,10,10,10\">"
        "<HorizontalLayout height=\"24\"><Button name=\"start\" width=\"40\" text=\"S\"/>"
        "<Button name=\"up\" width=\"40\" text=\"U\"/><Button name=\"down\" width=\"40\" text=\"D\"/>"
        "<Button name=\"end\" width=\"40\" text=\"E\"/></HorizontalLayout>"
        "<MyDuiPreviewListUI name=\"strip\"/></VerticalLayout></Window>");
  }
  dui::CControlUI* CreateControl(const QString& className) override {
    // The strip's tag is not one of the library's own, so the markup above depends on this
    // function to create it; any other tag gets null.
    return className == QLatin1String(kPreviewListTag) ? new CMyDuiPreviewListUI : nullptr;
  }
};

class PreviewStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, so the tests can use strip_
    // without checking it.
    ASSERT_TRUE(host_.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0))
        << host_.GetSkinError().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return host_.GetWidget()->isVisible(); }));
    strip_ = host_.Strip();
    ASSERT_NE(strip_, nullptr);
  }
  void TearDown() override {
    host_.Close();
    // Closing finishes through the event loop, so the handle is polled until it is gone before the
    // members are destroyed.
    WaitUntil([&] { return host_.GetHWND() == nullptr; }, 2000);
  }

  // The colour is in OpenCV's order of blue, green, red: {0, 0, 255} is a red page.
  std::u16string Page(const std::string& name, cv::Scalar bgr, int w = 640, int h = 480) {
    return folder_.page(name, bgr, w, h);
  }
  int ThumbnailFiles() const { return folder_.thumbnail_files(); }
  // Waits for the tile's workers, then for the window to show what they made.
  bool WaitShown(CMyDuiPreviewListUI::CPreviewListItem* tile) {
    // Two waits are needed: idle workers mean that the thumbnail is made, not yet that the tile
    // has taken it over, which happens while WaitUntil keeps polling.
    GetThumbnailPool().WaitIdle(tile);
    return WaitUntil([&] { return !tile->GetCurrentImage().empty(); });
  }

  // Declared before host_ and so destroyed after it: the window and its tiles are gone before the
  // folder with their files is.
  ThumbnailTestFolder folder_;
  StripHost host_;
  CMyDuiPreviewListUI* strip_ = nullptr;
};

TEST(PreviewStripGeometry, RowsGapAndInsetFollowTheArea) {
  struct Case {
    RECT area;
    int rows, gap, inset;
  };
  // The values agree with a row height of 140, the rest being shared among rows + 1 gaps, rounded
  // down: a height of 419 holds 2 rows, and 139 / 3 gives 46. The inset centres a width of 110:
  // (160 - 110) / 2 = 25. The second area does not start at 0, so it shows that the size counts
  // and not the right and bottom edges.
  const Case cases[] = {
      {{0, 0, 110, 300}, 2, 6, 0},
      {{10, 20, 170, 160}, 1, 0, 25},
      {{0, 0, 130, 419}, 2, 46, 10},
      {{0, 0, 110, 100}, 0, 100, 0},
  };
  for (const Case& c : cases) {
    CMyDuiPreviewListUI strip;
    strip.SetItemArea(c.area);
    EXPECT_EQ(strip.GetRowCount(), c.rows) << c.area.bottom;
    EXPECT_EQ(strip.GetRowGap(), c.gap) << c.area.bottom;
    EXPECT_EQ(strip.GetLeftInset(), c.inset) << c.area.right;
  }
}

TEST_F(PreviewStrip, TilesAreCountedAddedInsertedAndRemoved) {
  EXPECT_EQ(strip_->GetItemCount(), 0);
  // Neither index exists in an empty strip, so both calls must do nothing; the count of 3 further
  // down would show a tile made by mistake.
  strip_->RemoveItem(0);
  strip_->ShowItemLoading(3, true);
  // The area is set before the tile is added because it gives the tile its spacing: a height of
  // 300 leaves a gap of 6, which is found again as the top padding.
  strip_->SetItemArea(RECT{0, 0, 110, 300});
  CMyDuiPreviewListUI::CPreviewListItem* first = strip_->AddItem(u"", Page("a.jpg", {0, 0, 255}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPadding().top, 6);
  EXPECT_EQ(first->GetFixedWidth(), 110);
  EXPECT_EQ(first->GetFixedHeight(), 149);
  // A count of 2 puts two new tiles before index 0, so the first tile moves to index 2. A count of
  // 0, used below, removes the tile at that index instead and brings it back to index 1.
  strip_->UpdateItemsAt(0, 2);
  EXPECT_EQ(strip_->GetItemCount(), 3);
  EXPECT_EQ(strip_->GetItem(2), first);
  strip_->UpdateItemsAt(0, 0);
  EXPECT_EQ(strip_->GetItemCount(), 2);
  strip_->SetItemUserData(1, QStringLiteral("page.jpg"));
  EXPECT_EQ(first->GetUserData(), QStringLiteral("page.jpg"));
  EXPECT_NE(first->GetItemId(), strip_->GetItem(0)->GetItemId());
}

TEST_F(PreviewStrip, TheCaptionIsThePictureNameOnlyWithAFallback) {
  const std::u16string picture = Page("IMG_0007.jpg", {0, 255, 0});
  EXPECT_TRUE(strip_->AddItem(u"", picture)->FindSubControl(QStringLiteral("sub_ThumbText"))->GetText().isEmpty());
  // The first path is the fallback and the second the picture. Giving a fallback turns the caption
  // on, but its text is the name of the picture.
  CMyDuiPreviewListUI::CPreviewListItem* tile = strip_->AddItem(Page("fallback.jpg", {1, 1, 1}), picture);
  EXPECT_EQ(tile->FindSubControl(QStringLiteral("sub_ThumbText"))->GetText(), QStringLiteral("IMG_0007.jpg"));
  ASSERT_TRUE(WaitShown(tile));
}

TEST_F(PreviewStrip, AThumbnailLandsCentredInItsFrame) {
  strip_->UpdateItem(0, Page("wide.jpg", {255, 0, 0}, 800, 400), true, true);
  CMyDuiPreviewListUI::CPreviewListItem* tile = strip_->GetItem(0);
  ASSERT_TRUE(WaitShown(tile));
  // 800 by 400 is fitted into 106 by 106: the width becomes 106 and the height 400 * 106 / 800 =
  // 53.
  EXPECT_EQ(tile->GetThumbSize().cx, 106);
  EXPECT_EQ(tile->GetThumbSize().cy, 53);
  dui::CControlUI* image = tile->FindSubControl(QStringLiteral("sub_ThumbImage"));
  // The position agrees with a margin of 2 plus half of the free space, rounded down: nothing is
  // free across, giving 2, and 106 - 53 = 53 is free down, giving 2 + 26 = 28.
  EXPECT_EQ(image->GetFixedXY().cx, 2);
  EXPECT_EQ(image->GetFixedXY().cy, 28);
  EXPECT_EQ(image->GetToolTip(), QStringLiteral("wide.jpg"));
  EXPECT_EQ(tile->GetUserData().toStdU16String(), (folder_.root() / "wide.jpg").u16string());
}

TEST_F(PreviewStrip, APictureTheThumbnailMakerCannotReadIsScaled) {
  strip_->UpdateItem(0, Page("plain.png", {0, 128, 0}, 300, 600), false, false);
  CMyDuiPreviewListUI::CPreviewListItem* tile = strip_->GetItem(0);
  ASSERT_TRUE(WaitShown(tile));
  // The upright picture is bound by its height: 300 * 106 / 600 = 53.
  EXPECT_EQ(tile->GetThumbSize().cx, 53);
  EXPECT_EQ(tile->GetThumbSize().cy, 106);
  // Reading the file back shows that the picture on disk was made smaller, and not just drawn
  // smaller.
  const cv::Mat written = cv::imread(std::filesystem::path(tile->GetCurrentImage()).string());
  EXPECT_EQ(written.cols, 53);
}

TEST_F(PreviewStrip, ATileThumbnailedTwiceLeavesOneFile) {
  const std::u16string red = Page("red.jpg", {0, 0, 255});
  const std::u16string blue = Page("blue.jpg", {255, 0, 0});
  strip_->UpdateItem(0, red, true, true);
  CMyDuiPreviewListUI::CPreviewListItem* tile = strip_->GetItem(0);
  // The second picture is requested without waiting for the first, so both jobs may be under way
  // for the same tile. The pointer taken above has to stay valid, as updating reuses the tile.
  strip_->UpdateItem(0, blue, true, true);
  GetThumbnailPool().WaitIdle(tile);
  // Channel 0 is blue in OpenCV, so a value above 200 tells the second picture from the red one.
  // An image being set is not enough, since it could still be the first.
  ASSERT_TRUE(WaitUntil([&] {
    return !tile->GetCurrentImage().empty() &&
           cv::imread(std::filesystem::path(tile->GetCurrentImage()).string()).at<cv::Vec3b>(20, 20)[0] > 200;
  }));
  // The condition is never true, so this just keeps the window running for 100 ms and lets a late
  // result arrive before the files are counted.
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(ThumbnailFiles(), 1);
  strip_->RemoveItem(0);
  // A tile owns its thumbnail file, so removing the tile has to delete the file as well.
  EXPECT_EQ(ThumbnailFiles(), 0);
}

TEST_F(PreviewStrip, ATileRemovedBeforeItsThumbnailIsNeverTouched) {
  // A picture of eight megapixels takes longer to scale, so work is likely to be still queued or
  // running when the tiles are removed.
  const std::u16string page = Page("gone.jpg", {0, 255, 255}, 3264, 2448);
  for (int i = 0; i < 20; ++i) strip_->UpdateItem(i, page, true, true);
  // Removing from the end keeps the remaining indexes valid; from the front, each removal would
  // shift the others.
  for (int i = 19; i >= 0; --i) strip_->RemoveItem(i);
  EXPECT_EQ(strip_->GetItemCount(), 0);
  WaitUntil([] { return false; }, 200);
  EXPECT_EQ(ThumbnailFiles(), 0);
}

// The buttons that scroll the strip are enabled only where the strip has somewhere to go, whatever
// moved it: tiles added or removed, a scroll of any kind, a new size.
TEST_F(PreviewStrip, ScrollButtonsAreEnabledOnlyWhereTheStripCanScroll) {
  strip_->SetScrollButtons(QStringLiteral("start"), QStringLiteral("up"), QStringLiteral("down"),
                           QStringLiteral("end"));
  EXPECT_EQ(host_.ScrollButtons(), "- - - -");
  const std::u16string page = Page("page.jpg", {90, 90, 90}, 60, 80);
  // Adding tiles or resizing takes effect at a later layout, so the buttons are polled for up to
  // three seconds.
  const auto laid_out_as = [&](const char* wanted) {
    return WaitUntil([&] { return host_.ScrollButtons() == wanted; }, 3000);
  };
  strip_->AddItem(u"", page);
  strip_->AddItem(u"", page);
  EXPECT_TRUE(laid_out_as("- - - -")) << host_.ScrollButtons();
  // Two tiles fit the window and twelve do not, so now there is something below while the strip
  // still stands at its start.
  for (int i = 0; i < 10; ++i) strip_->AddItem(u"", page);
  EXPECT_TRUE(laid_out_as("- - down end")) << "twelve tiles at the start: " << host_.ScrollButtons();
  const struct {
    // Each step starts where the one before left the strip, so the order of the rows matters: a
    // page up from the end lands in the middle, where all four buttons are on.
    void (CMyDuiPreviewListUI::*scroll)();
    const char* buttons;
  } scrolls[] = {
      {&CMyDuiPreviewListUI::ScrollPageDown, "start up down end"},
      {&CMyDuiPreviewListUI::ScrollToEnd, "start up - -"},
      {&CMyDuiPreviewListUI::ScrollPageUp, "start up down end"},
      {&CMyDuiPreviewListUI::ScrollToStart, "- - down end"},
      {&CMyDuiPreviewListUI::ScrollToEnd, "start up - -"},
  };
  CMyDuiPreviewListUI& strip = *strip_;
  for (const auto& step : scrolls) {
    (strip.*step.scroll)();
    // Unlike after a layout change nothing is polled here, so a scroll call must have updated the
    // buttons by the time it returns.
    EXPECT_EQ(host_.ScrollButtons(), step.buttons) << "scrolled to " << strip.GetItem(0)->GetPos().top;
  }
  // At the end, tiles taken away leave less to scroll back over; then nothing.
  for (int i = 11; i >= 2; --i) strip_->RemoveItem(i);
  EXPECT_TRUE(laid_out_as("- - - -")) << "two tiles left: " << host_.ScrollButtons();
  for (int i = 0; i < 10; ++i) strip_->AddItem(u"", page);
  EXPECT_TRUE(laid_out_as("- - down end")) << host_.ScrollButtons();
  // A window tall enough for every tile.
  host_.SetWindowPos(0, 0, 180, 2200);
  EXPECT_TRUE(laid_out_as("- - - -")) << "every tile shown: " << host_.ScrollButtons();
  // Shrinking the window has to turn the buttons back on although no tile was added and nothing
  // was scrolled.
  host_.SetWindowPos(0, 0, 180, 460);
  EXPECT_TRUE(laid_out_as("- - down end")) << "small again: " << host_.ScrollButtons();
}

TEST_F(PreviewStrip, ScreenshotWithALoadingTile) {
  // A height of 440 has room for three rows, so the third tile is fully visible in the picture
  // taken below.
  strip_->SetItemArea(RECT{0, 0, 160, 440});
  const cv::Scalar colours[] = {{60, 60, 220}, {60, 180, 60}, {200, 120, 40}};
  CMyDuiPreviewListUI::CPreviewListItem* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    last = strip_->AddItem(u"x", Page("IMG_000" + std::to_string(i + 1) + ".jpg", colours[i], 600, 800));
    ASSERT_TRUE(WaitShown(last));
  }
  // Index 2 is the tile that last points to. Its thumbnail is already shown, so the mark is drawn
  // over a finished picture.
  strip_->ShowItemLoading(2, true);
  EXPECT_TRUE(last->IsLoading());
  // Gives the window 150 ms to paint the mark before the screenshot is taken.
  WaitUntil([] { return false; }, 150);
  SaveScreenshot(host_, QStringLiteral("preview_strip"), QStringLiteral("filelist"));
  // The path is relative to the working directory and must match the name and folder passed to
  // SaveScreenshot.
  const QImage shot(QStringLiteral("screenshots/filelist/preview_strip.png"));
  ASSERT_FALSE(shot.isNull());
  const RECT frame = last->GetPos();
  // The loading mark darkens the third tile's picture.
  const QColor marked = shot.pixelColor((frame.left + frame.right) / 2, frame.top + 90);
  // The third page has red 40, green 120 and blue 200, which add up to 360 when unmarked, so a sum
  // under 200 shows that the mark was drawn.
  EXPECT_LT(marked.red() + marked.green() + marked.blue(), 200);
}

}  // namespace
