// The video grabber's drawing surface over a host window: placed over its rectangle, named as the
// host's render target while it lives, and passing the mouse on to the host in the host's terms.
#include "scanning/video_surface.h"

#include <dui/runtime.h>
#include <win/native_surface.h>

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A plain window that notes where the left button went down in it.
class Host : public dui::CWindowWnd {
 public:
  std::vector<QPoint> presses;

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SurfaceHost"); }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == dui::WM_LBUTTONDOWN) presses.emplace_back(dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam));
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(VideoSurface, LiesOverItsRectangleAsTheHostsRenderTargetAndPassesTheMouseOn) {
  Host host;
  ASSERT_NE(host.Create(nullptr, QStringLiteral("host"), dui::UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 600), nullptr);
  host.ShowWindow(true);
  const HWND window = host.GetHWND();
  ASSERT_EQ(win::render_target_of(window), nullptr);
  {
    VideoSurface surface(window);
    EXPECT_FALSE(surface.Place(RECT{10, 10, 10, 50})) << "an empty rectangle makes no window";
    EXPECT_EQ(surface.Widget(), nullptr);
    EXPECT_EQ(win::render_target_of(window), nullptr);

    ASSERT_TRUE(surface.Place(RECT{100, 50, 500, 350}));
    QWidget* widget = surface.Widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), host.GetWidget());
    EXPECT_EQ(widget->geometry(), QRect(100, 50, 400, 300));
    EXPECT_TRUE(SameRect(surface.DrawRect(), RECT{0, 0, 400, 300}));
    // The renderer asks the host where to draw and is sent to the surface's own X window.
    const HWND target = win::render_target_of(window);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(target), static_cast<std::uintptr_t>(widget->winId()));
    SIZE size{};
    ASSERT_TRUE(win::get_client_size(window, size));
    EXPECT_EQ(size.cx, 400);
    EXPECT_EQ(size.cy, 300);

    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(20, 30));
    ASSERT_TRUE(dui::WaitWhilePumping([&] { return !host.presses.empty(); }, 3000));
    EXPECT_EQ(host.presses.front(), QPoint(120, 80)) << "in the host's coordinates";

    // The picture moved: the surface follows it, one window still.
    ASSERT_TRUE(surface.Place(RECT{0, 0, 200, 100}));
    EXPECT_EQ(surface.Widget(), widget);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 200, 100));
    EXPECT_TRUE(SameRect(surface.DrawRect(), RECT{0, 0, 200, 100}));
    surface.Show(false);
    EXPECT_FALSE(widget->isVisible());
  }
  EXPECT_EQ(win::render_target_of(window), nullptr) << "the host's entry goes with the surface";
  host.Close(dui::IDOK);
}

}  // namespace
