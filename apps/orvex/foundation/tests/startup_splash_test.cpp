// The start-up splash: minimum time, waiting for a slow worker with the window alive, the
// animation switch, every language's skin; the start-mode chooser.
#include "start_mode_chooser.h"
#include "startup_splash.h"
#include "window_test_support.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/runtime.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// A splash whose worker only sleeps, and which counts a timer of its own while it waits.
class TimedSplash : public CSetupWindowLibary {
 public:
  // Shares the window's timer handler with the splash's own timers, so the id must differ from
  // kMinimumShowTimer.
  static constexpr UINT kProbeTimer = 77;
  TimedSplash(int workMs, std::u16string language = u"") : CSetupWindowLibary(std::move(language)), m_workMs(workMs) {}
  // Atomic because the worker thread sets it while the window's thread reads it.
  std::atomic<bool> workerFinished{false};
  int probeTicksAfterMinimum = 0;
  bool minimumPassed = false;

 protected:
  // Runs on the worker thread. The flag is set last, so a true value means that the whole work
  // time has passed.
  void InitData() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(m_workMs));
    workerFinished = true;
  }
  // Notes the end of the minimum time before the base class acts on that timer, and counts probe
  // ticks only between that moment and the worker's end. Every message still goes on to the base
  // class, which runs the splash.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg == dui::WM_TIMER && wParam == kMinimumShowTimer) minimumPassed = true;
    if (uMsg == dui::WM_TIMER && wParam == kProbeTimer && minimumPassed && !workerFinished) ++probeTicksAfterMinimum;
    return CSetupWindowLibary::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }

 private:
  int m_workMs;
};

struct SplashRun {
  qint64 shownMs;
  UINT result;
};

// Shows the splash modally and measures it. The clock starts before Create, so shownMs includes
// building the window, and the tests' upper limits leave room for that. The 100 ms probe timer
// needs the window handle, so it is set after Create.
SplashRun RunSplash(TimedSplash& splash) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_NE(splash.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0), nullptr)
      << splash.GetSkinError().toStdString();
  splash.CenterWindow();
  dui::SetTimer(splash.GetHWND(), TimedSplash::kProbeTimer, 100);
  const UINT result = splash.ShowModal();
  return {clock.elapsed(), result};
}

TEST(StartupSplash, QuickWorkerStillShowsThreeSeconds) {
  TimedSplash splash(1000);
  const SplashRun run = RunSplash(splash);
  EXPECT_EQ(run.result, 1u);
  EXPECT_TRUE(splash.workerFinished);
  // The worker needs only one second, so the three-second minimum decides; the limit of 4500 shows
  // that the two times are not simply added up with a long delay.
  EXPECT_GE(run.shownMs, 3000);
  EXPECT_LT(run.shownMs, 4500);
}

// What the splash does not draw with (the bold face) is done while it is on the screen, once.
TEST(StartupSplash, WorkWhileShownRunsOnceTheMinimumTimeIsUp) {
  TimedSplash splash(0);
  QElapsedTimer clock;
  clock.start();
  int runs = 0;
  qint64 ranAtMs = -1;
  bool shown = false;
  // The callback writes to locals of this test by reference. That holds because RunSplash returns
  // only after the modal loop has ended.
  splash.SetWorkWhileShown([&] {
    ++runs;
    ranAtMs = clock.elapsed();
    shown = splash.GetWidget() != nullptr && splash.GetWidget()->isVisible();
  });
  const SplashRun run = RunSplash(splash);
  EXPECT_EQ(run.result, 1u);
  EXPECT_EQ(runs, 1);
  // This clock started before the one in RunSplash, so a run after the minimum time can't read
  // less than 3000.
  EXPECT_GE(ranAtMs, 3000);
  EXPECT_TRUE(shown);
}

TEST(StartupSplash, SlowWorkerKeepsItUpWhileMessagesFlow) {
  TimedSplash splash(10000);
  const SplashRun run = RunSplash(splash);
  EXPECT_EQ(run.result, 1u);
  EXPECT_GE(run.shownMs, 10000);
  EXPECT_LT(run.shownMs, 11500);
  // Between the minimum time and the worker's end the window still handled its timers.
  EXPECT_GE(splash.probeTicksAfterMinimum, 30);
}

TEST(StartupSplash, AnimationSwitchOffShowsTheSkinStill) {
  // The switch is static, not per window, and is set before Create builds the skin's controls.
  dui::CAnimLayoutUI::SetAnimationEnabled(false);
  TimedSplash splash(0);
  ASSERT_NE(splash.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0), nullptr);
  splash.ShowWindow(true);
  auto* background =
      dynamic_cast<dui::CAnimLayoutUI*>(splash.GetPaintManager().FindControl(QStringLiteral("AnimLayoutBk")));
  ASSERT_NE(background, nullptr);
  // The worker runs without ShowModal, so its end can be awaited here and the picture taken first.
  ASSERT_TRUE(WaitUntil([&] { return splash.workerFinished.load(); }));
  EXPECT_FALSE(background->IsAnimating());
  SaveScreenshot(splash.GetPaintManager(), QStringLiteral("splash_still"));
  // Later splashes in this process share the switch, so it goes back on.
  dui::CAnimLayoutUI::SetAnimationEnabled(true);
  // The worker finished long ago; the modal loop must still end with 1 and not wait for it again.
  EXPECT_EQ(splash.ShowModal(), 1u);
}

TEST(StartupSplash, EveryLanguageHasItsSkin) {
  for (const std::u16string language : {u"eng", u"zho", u"jpn", u"rus"}) {
    TimedSplash splash(0, language);
    ASSERT_NE(splash.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0), nullptr)
        << splash.GetSkinError().toStdString();
    splash.ShowWindow(true);
    ASSERT_NE(splash.GetPaintManager().FindControl(QStringLiteral("AnimLayoutBk")), nullptr);
    // Let the entrance effect finish before the picture is taken.
    WaitUntil([] { return false; }, 800);
    SaveScreenshot(splash.GetPaintManager(), QStringLiteral("splash_") + QString::fromStdU16String(language));
    EXPECT_EQ(splash.ShowModal(), 1u);
  }
}

// The chooser measures its check box in the language's face and centres it.
TEST(StartModeChooser, CheckBoxFitsItsTextInTheLanguagesFace) {
  for (const std::u16string language : {u"eng", u"jpn"}) {
    SetupWindow chooser(language);
    ASSERT_NE(chooser.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0), nullptr)
        << chooser.GetSkinError().toStdString();
    chooser.ShowWindow(true);
    dui::CControlUI* box = chooser.GetPaintManager().FindControl(QStringLiteral("GotoCheckBox"));
    dui::CControlUI* background = chooser.GetPaintManager().FindControl(QStringLiteral("background"));
    // The width is the text plus 24, so anything above 24 means that the text has been measured.
    ASSERT_TRUE(WaitUntil([&] { return box->GetFixedWidth() > 24; }));
    const QString face = language == u"jpn" ? QStringLiteral("MS Gothic") : QStringLiteral("微软雅黑");
    // The requested face may not be installed. The expected width uses the family it resolves to,
    // so both sides measure with the same font.
    QFont font(dui::ResolveFontFamily(face));
    font.setPixelSize(14);
    EXPECT_EQ(box->GetFixedWidth(), QFontMetrics(font).horizontalAdvance(box->GetText()) + 24);
    // The box is centred through its left padding: a background of 400 and a box of 100 would give
    // 150.
    EXPECT_EQ(box->GetPadding().left, (background->GetWidth() - box->GetFixedWidth()) / 2);
    EXPECT_EQ(box->GetPadding().top, 25);
    WaitUntil([] { return false; }, 200);
    SaveScreenshot(chooser.GetPaintManager(), QStringLiteral("chooser_") + QString::fromStdU16String(language));
    // This chooser was not run modally, so its window must be gone before the object leaves scope.
    chooser.Close(2);
    WaitUntil([&] { return chooser.GetHWND() == nullptr; });
  }
}

TEST(StartModeChooser, ClicksByControl) {
  struct Case {
    const char* control;
    UINT result;
    int videoMode;
  };
  for (const Case& c : {Case{"GotoScan", 1, 0}, Case{"GotoVideo", 1, 1}}) {
    // Both buttons end the chooser with 1, and only this global tells them apart. It is reset so
    // that one case can't pass on the value of the case before.
    g_nVideoStartMode = 0;
    SetupWindow chooser(u"eng");
    ASSERT_NE(chooser.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0), nullptr);
    dui::CControlUI* button = chooser.GetPaintManager().FindControl(QString::fromLatin1(c.control));
    ASSERT_NE(button, nullptr);
    // Queued so that the click happens inside ShowModal's loop; a direct call would come before
    // the loop has started.
    QMetaObject::invokeMethod(
        qApp, [button] { button->Activate(); }, Qt::QueuedConnection);
    EXPECT_EQ(chooser.ShowModal(), c.result) << c.control;
    EXPECT_EQ(g_nVideoStartMode, c.videoMode) << c.control;
  }
  g_nVideoStartMode = 0;
}

}  // namespace
