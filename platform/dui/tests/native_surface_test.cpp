// Child windows, and popups that ask for it, as native surfaces: the size, mouse capture and cursor calls reach the widget.
#include "test_support.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <win/native_surface.h>

namespace dui::test {
namespace {

// Supplies just the class name; creating the window and turning it into a surface come from
// CWindowWnd. It serves as the child in one test and as the popup in the other, where only the
// style passed to Create() differs.
class ChildWindow : public CWindowWnd {
 protected:
  QString GetWindowClassName() const override { return QStringLiteral("PreviewHost"); }
};

TEST(NativeSurface, ChildWindowsReportTheirClientSize) {
  SkinWindow parent(QStringLiteral("<Window size=\"400,300\"><VerticalLayout/></Window>"));
  ASSERT_TRUE(parent.Open());
  ChildWindow child;
  // The size asked for here, 320 by 240, has to come back unchanged as the client size below.
  ASSERT_NE(child.Create(parent.GetHWND(), QString(), WS_CHILD | WS_VISIBLE, 0, 10, 10, 320, 240), nullptr);
  SIZE size{};
  ASSERT_TRUE(win::get_client_size(child.GetHWND(), size));
  EXPECT_EQ(size.cx, 320);
  EXPECT_EQ(size.cy, 240);
  EXPECT_TRUE(win::capture_mouse(child.GetHWND()));
  EXPECT_TRUE(win::set_cursor_position(child.GetHWND(), POINT{5, 5}));
  EXPECT_TRUE(win::release_mouse(child.GetHWND()));
  // Only an X11 window can be a renderer's target.
  const bool on_x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  // The expectation follows the platform the test runs on: a target under X11, null anywhere else,
  // so the test holds in both cases.
  EXPECT_EQ(win::render_target_of(child.GetHWND()) != nullptr, on_x11);
  EXPECT_FALSE(win::get_client_size(parent.GetHWND(), size)) << "top-level windows draw their skin";
}

// A popup starts like a top-level window, without a client size to report. Only after
// BecomeRenderSurface() does the same call succeed, with the size given to Create().
TEST(NativeSurface, PopupsBecomeSurfacesOnRequest) {
  SkinWindow parent(QStringLiteral("<Window size=\"400,300\"><VerticalLayout/></Window>"));
  ASSERT_TRUE(parent.Open());
  ChildWindow popup;
  ASSERT_NE(popup.Create(parent.GetHWND(), QString(), WS_POPUP, 0, 10, 10, 320, 240), nullptr);
  SIZE size{};
  EXPECT_FALSE(win::get_client_size(popup.GetHWND(), size));
  popup.BecomeRenderSurface();
  ASSERT_TRUE(win::get_client_size(popup.GetHWND(), size));
  EXPECT_EQ(size.cx, 320);
  EXPECT_EQ(size.cy, 240);
  const bool on_x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  EXPECT_EQ(win::render_target_of(popup.GetHWND()) != nullptr, on_x11);
}

}  // namespace
}  // namespace dui::test
