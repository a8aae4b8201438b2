// Window states on an X11 display, where the window manager carries them out.
#include "test_support.h"

#include <test_support/display.h>

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

// The main window goes full screen as it is first shown and is centred after: a centred window
// that left full screen stayed at its skin's size under a window manager, more often on a busy
// machine, where the manager had not yet made it fill the screen when it was moved.
TEST(X11WindowState, CentringAWindowThatWentFullScreenAsItShowedKeepsItFullScreen) {
  if (!test_support::has_display() || QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X11 display";
  SkinWindow window(QStringLiteral("<Window size=\"400,300\"><VerticalLayout/></Window>"));
  window.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool&) -> LRESULT {
    if (uMsg == WM_SIZE) window.FullScreen();
    return 0;
  };
  ASSERT_TRUE(window.Create(nullptr, QStringLiteral("test"), UI_WNDSTYLE_FRAME, 0));
  window.ShowWindow(true, true);
  ASSERT_TRUE(window.GetWidget()->isFullScreen());
  window.CenterWindow();
  WaitUntil([] { return false; }, 300);  // what the display answers
  EXPECT_TRUE(window.GetWidget()->isFullScreen());
}

}  // namespace
}  // namespace dui::test
