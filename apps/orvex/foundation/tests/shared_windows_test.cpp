// The wait dialog, the flash tip and the frame behaviour every window shares.
#include "flash_popup.h"
#include "wait_dialog.h"
#include "window_frame.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// A wait dialog that tells which messages reached it.
class RecordingWaitDialog : public CWaitDialog {
 public:
  RecordingWaitDialog() : CWaitDialog(QStringLiteral("WaitDialog.xml")) {}
  std::vector<WPARAM> closes;

 protected:
  // Each WM_CLOSE value is noted before the base class handles the message, so the record is
  // complete even when that handling takes the window down. Everything else passes through
  // unchanged, and the dialog behaves like a plain CWaitDialog.
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg == dui::WM_CLOSE) closes.push_back(wParam);
    return CWaitDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
  }
};

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// False means either that Create failed or that the root control and a visible widget did not both
// turn up while waiting. Callers assert on it because their next steps dereference controls of the
// loaded skin.
bool Open(CPlainDialog& dialog) {
  if (!dialog.Create(nullptr, QString(), kModelessStyle, 0)) return false;
  dialog.CenterWindow();
  return WaitUntil([&] { return dialog.GetPaintManager().GetRoot() && dialog.GetWidget()->isVisible(); });
}

// The hit test at a point of the control: its middle, or `inset` from its left edge halfway down.
LRESULT HitTest(CPlainDialog& dialog, const char* control, int inset = -1) {
  const RECT rc = dialog.GetPaintManager().FindControl(QString::fromLatin1(control))->GetPos();
  // A negative inset picks the middle: edges 10 and 30 give x = 20, while inset 8 gives 18.
  const int x = inset < 0 ? (rc.left + rc.right) / 2 : rc.left + inset;
  // WM_NCHITTEST carries screen coordinates, so the point, which is relative to the widget, has to
  // be mapped before it is packed into the LPARAM.
  const QPoint global = dialog.GetWidget()->mapToGlobal(QPoint(x, (rc.top + rc.bottom) / 2));
  return dialog.SendMessage(dui::WM_NCHITTEST, 0, dui::MAKELPARAM(global.x(), global.y()));
}

TEST(WaitDialog, TakesItsTimeDragsByItsBackgroundAndClosesWithTwo) {
  QElapsedTimer clock;
  clock.start();
  RecordingWaitDialog dialog;
  // Read before Open, so the 200 ms must be spent in the constructor itself and not in creating
  // the window.
  EXPECT_GE(clock.elapsed(), 200);
  ASSERT_TRUE(Open(dialog)) << dialog.GetSkinError().toStdString();
  EXPECT_EQ(dialog.GetWindowHeight(), 112);
  // The background where no child covers it: its text lies across its middle.
  EXPECT_EQ(HitTest(dialog, "background", 8), dui::HTCAPTION);
  EXPECT_EQ(HitTest(dialog, "WaitAnim"), dui::HTCAPTION);
  EXPECT_EQ(HitTest(dialog, "WaitText"), dui::HTCLIENT);
  // HTCAPTION makes a press start a window drag, so the close button has to answer HTCLIENT to
  // receive its clicks.
  EXPECT_EQ(HitTest(dialog, "closebtn"), dui::HTCLIENT);
  // The predicate never holds, so this is a plain pause of 200 ms before the picture is taken.
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("wait_dialog"));

  // ShowModal does not return until the dialog closes, so the click is queued beforehand and runs
  // once events are processed inside it. Capturing dialog by reference works because it outlives
  // that call.
  QMetaObject::invokeMethod(
      qApp, [&] { dialog.GetPaintManager().FindControl(QStringLiteral("closebtn"))->Activate(); },
      Qt::QueuedConnection);
  EXPECT_EQ(dialog.ShowModal(), 2u);
}

TEST(WaitDialog, BackgroundColourReplacesThePicture) {
  CWaitDialog dialog(QStringLiteral("WaitDialog.xml"));
  ASSERT_TRUE(Open(dialog));
  // One call has to reach two controls, background and TopVerLayout, and also drop the picture of
  // the former.
  dialog.SetBackgroundColor(0xFF000001);
  dui::CControlUI* background = dialog.GetPaintManager().FindControl(QStringLiteral("background"));
  EXPECT_EQ(background->GetBkColor(), 0xFF000001u);
  EXPECT_TRUE(background->GetBkImage().isEmpty());
  EXPECT_EQ(dialog.GetPaintManager().FindControl(QStringLiteral("TopVerLayout"))->GetBkColor(), 0xFF000001u);
}

// Alt+F4 and the system menu's Close reach the window as the desktop's close request; both
// end in WM_CLOSE. Other system commands keep their default behaviour.
TEST(SharedFrame, SystemCloseEndsInWmClose) {
  {
    // The inner scope destroys this dialog before the second one opens; each way of closing needs
    // a fresh window, since the first ends without a handle.
    RecordingWaitDialog dialog;
    ASSERT_TRUE(Open(dialog));
    // Minimising comes first, while the window still exists; the empty list afterwards shows that
    // this command was not taken for a close.
    dialog.SendMessage(dui::WM_SYSCOMMAND, dui::SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return dialog.GetWidget()->isMinimized(); }));
    EXPECT_TRUE(dialog.closes.empty());
    // Windows keeps the low four bits of a WM_SYSCOMMAND value for itself, so a handler must mask
    // them off: 0xF063 & 0xFFF0 is 0xF060, SC_CLOSE. A direct comparison would miss this message.
    dialog.SendMessage(dui::WM_SYSCOMMAND, dui::SC_CLOSE | 0x3, 0);
    // Exactly one entry is expected, so a close request that produced WM_CLOSE twice would fail
    // here too.
    EXPECT_EQ(dialog.closes, std::vector<WPARAM>{0});
    EXPECT_EQ(dialog.GetHWND(), nullptr);
  }
  RecordingWaitDialog dialog;
  ASSERT_TRUE(Open(dialog));
  dialog.GetWidget()->close();
  EXPECT_EQ(dialog.closes, std::vector<WPARAM>{0});
  EXPECT_EQ(dialog.GetHWND(), nullptr);
}

TEST(SharedFrame, RoundCornersFromTheSkin) {
  CWaitDialog dialog(QStringLiteral("WaitDialog.xml"));
  ASSERT_TRUE(Open(dialog));
  const QRegion region = dialog.GetWidget()->mask();
  const QSize size = dialog.GetWidget()->size();
  // A widget without a mask returns an empty region, which would make the checks for cut corners
  // pass for nothing.
  ASSERT_FALSE(region.isEmpty());
  EXPECT_FALSE(region.contains(QPoint(0, 0)));  // the corner is cut off
  EXPECT_TRUE(region.contains(QPoint(size.width() / 2, 0)));
  // Pixels run from 0 to width - 1, so this is the last column; halfway down it must survive, as
  // only the corners are cut.
  EXPECT_TRUE(region.contains(QPoint(size.width() - 1, size.height() / 2)));
  EXPECT_FALSE(region.contains(QPoint(size.width() - 1, size.height() - 1)));
}

// The maximised position counts from the monitor's own corner, not from the desktop's: on the
// second monitor 1920 - 1920 gives x = 0 and 30 - 0 gives y = 30.
TEST(SharedFrame, MaximisedPlacementIsTheWorkArea) {
  struct Case {
    QRect monitor, work;
    POINT position;
    POINT size;
  };
  const Case cases[] = {
      {QRect(0, 0, 1920, 1080), QRect(100, 0, 1820, 1080), {100, 0}, {1820, 1080}},  // task bar on the left
      {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), {0, 0}, {1920, 1040}},
      {QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994), {0, 30}, {1280, 994}},  // a second monitor
  };
  for (const Case& c : cases) {
    dui::MINMAXINFO info{};
    info.ptMaxTrackSize = {4000, 3000};
    FillMaximizedPlacement(info, c.monitor, c.work);
    EXPECT_EQ(info.ptMaxPosition.x, c.position.x);
    EXPECT_EQ(info.ptMaxPosition.y, c.position.y);
    EXPECT_EQ(info.ptMaxSize.x, c.size.x);
    EXPECT_EQ(info.ptMaxSize.y, c.size.y);
    EXPECT_EQ(info.ptMaxTrackSize.x, 4000);  // tracking sizes stay
  }
}

TEST(SharedFrame, MaximisingADialogFillsTheWorkArea) {
  CWaitDialog dialog(QStringLiteral("WaitDialog.xml"));
  ASSERT_TRUE(Open(dialog));
  // The work area is the window manager's to give, when it can.
  dialog.SendMessage(dui::WM_SYSCOMMAND, dui::SC_MAXIMIZE, 0);
  // The window manager answers in its own time, hence the wait of up to five seconds instead of an
  // immediate comparison.
  EXPECT_TRUE(WaitUntil(
      [&] { return dialog.GetWidget()->geometry() == dialog.GetWidget()->screen()->availableGeometry(); }, 5000));
  dialog.SendMessage(dui::WM_SYSCOMMAND, dui::SC_RESTORE, 0);
  EXPECT_TRUE(WaitUntil([&] { return dialog.GetWidget()->height() == 112; }, 5000));
}

TEST(SharedFrame, ControlsEnabledInListOrderSkippingGaps) {
  dui::CButtonUI first, second;
  // The disabled button stands behind the null entry, so it is enabled only if the walk steps over
  // the gap instead of stopping there.
  second.SetEnabled(false);
  SetControlsEnabled({&first, nullptr, &second}, true);
  EXPECT_TRUE(first.IsEnabled());
  EXPECT_TRUE(second.IsEnabled());
  SetControlsEnabled({&first, &second}, false);
  EXPECT_FALSE(first.IsEnabled());
  EXPECT_FALSE(second.IsEnabled());
}

TEST(SharedFrame, IsotropicMappingInHundredthsOfAMillimetre) {
  QImage device(2000, 1000, QImage::Format_RGB32);
  device.setDotsPerMeterX(4000);  // 4 pixels per millimetre
  device.setDotsPerMeterY(4000);
  QPainter painter(&device);
  SetIsotropicMapping(painter, 1.0f);
  // 100 units are 1 mm: 4 pixels.
  const QPointF mapped = painter.combinedTransform().map(QPointF(100, 100));
  EXPECT_NEAR(mapped.x(), 4.0, 0.05);
  EXPECT_NEAR(mapped.y(), 4.0, 0.05);
  // The second call must replace the first mapping, not build on it: 100 units are 1 mm, 4 pixels
  // at scale 1 and 8 at scale 2.
  SetIsotropicMapping(painter, 2.0f);
  EXPECT_NEAR(painter.combinedTransform().map(QPointF(100, 0)).x(), 8.0, 0.1);
}

// Delay, picture and text are handed over before Create. The result of Create is not returned, so
// the tests look at GetHWND to learn whether the window exists. The caller owns the tip.
std::unique_ptr<CFlashPopup> OpenTip(int delaySeconds) {
  auto tip = std::make_unique<CFlashPopup>();
  tip->SetContent(delaySeconds, 23, QStringLiteral("../FlashTip.png"), QStringLiteral("复制成功"));
  tip->Create(nullptr, QString(), kModelessStyle, 0);
  tip->CenterWindow();
  return tip;
}

// The window must still exist when OpenTip returns and vanish only during the wait, so even a zero
// delay does not close it inside Create.
TEST(FlashTip, ZeroDelayClosesAtOnce) {
  auto tip = OpenTip(0);
  ASSERT_NE(tip->GetHWND(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return tip->GetHWND() == nullptr; }, 500));
}

TEST(FlashTip, ShowsItsTextOnItsPictureForTheDelay) {
  QElapsedTimer clock;
  // Started before the tip is opened, so the elapsed time at the end can't be shorter than the
  // delay the tip really kept.
  clock.start();
  auto tip = OpenTip(2);
  ASSERT_NE(tip->GetHWND(), nullptr) << tip->GetSkinError().toStdString();
  ASSERT_TRUE(
      WaitUntil([&] { return tip->GetPaintManager().FindControl(QStringLiteral("TextTip"))->GetText() != ""; }));
  EXPECT_EQ(tip->GetPaintManager().FindControl(QStringLiteral("TextTip"))->GetText(), QStringLiteral("复制成功"));
  EXPECT_EQ(tip->GetPaintManager().FindControl(QStringLiteral("AnimLayoutBk"))->GetBkImage(),
            QStringLiteral("../FlashTip.png"));
  WaitUntil([] { return false; }, 600);
  SaveScreenshot(*tip, QStringLiteral("flash_tip"));
  // The 600 ms pause plus this second reach about 1.6 s, still short of the 2 s delay, so the tip
  // must be open. The next wait extends to about 3.1 s, which leaves room for a late timer.
  EXPECT_FALSE(WaitUntil([&] { return tip->GetHWND() == nullptr; }, 1000));
  EXPECT_TRUE(WaitUntil([&] { return tip->GetHWND() == nullptr; }, 1500));
  EXPECT_GE(clock.elapsed(), 2000);
}

// A tip its owner deletes early takes its closing timer along: nothing fires afterwards.
TEST(FlashTip, DeletedEarlyLeavesNothingBehind) {
  auto tip = OpenTip(1);
  // The handle is copied out because the tip can't be asked for it after the reset.
  const HWND window = tip->GetHWND();
  ASSERT_NE(window, nullptr);
  WaitUntil([] { return false; }, 100);
  tip.reset();
  EXPECT_FALSE(dui::IsWindow(window));
  // Together with the first 100 ms this waits 1.4 s, past the 1 s delay, so a timer left running
  // would fire within the test.
  WaitUntil([] { return false; }, 1300);
  EXPECT_FALSE(dui::IsWindow(window));
}

}  // namespace
