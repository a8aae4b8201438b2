// Both renderers on real X11 windows: showing frames, following resizes, and windows that go away.
#include <gtest/gtest.h>
#include <test_support/display.h>
#include <test_support/private_display.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>
#include <tgl/window_presenter.h>
// After gtest: Xlib's macros (None, Bool, Status) would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "golden.h"

namespace {

using tgl_test::Picture;

// A real X11 window as a host would hand over (what a Qt widget's winId() is on X11).
class TglX11Window : public ::testing::Test {
 protected:
  // Skipping or failing in here keeps the test body from running, but TearDown still runs, so
  // display_ and window_ must be valid to clean up at each exit.
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(private_display_.is_running());
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    // The tests count on this size of 200 x 150 and on the background pixel 0, which reads back as
    // black.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 150, 0, 0, 0);
    // Has to come before the window is mapped. Otherwise the first Expose event could be missed,
    // and XWindowEvent below would wait for ever.
    XSelectInput(display_, window_, ExposureMask);
    XMapWindow(display_, window_);
    XEvent event;
    // Waits until the window is on the screen: what is drawn before that is lost, and XGetImage
    // needs a viewable window.
    XWindowEvent(display_, window_, ExposureMask, &event);
  }
  void TearDown() override {
    // Nothing was opened when SetUp skipped or could not connect.
    if (display_ == nullptr) return;
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // The X window number itself travels as the pointer value; there is no object behind it.
  HWND target() const { return reinterpret_cast<HWND>(uintptr_t(window_)); }

  // Reads the window back as blue, green and red bytes. The rectangle must lie inside the window,
  // or XGetImage fails, so tests that resize the window pass its new size.
  Picture grab(int width, int height) {
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, width, height, AllPlanes, ZPixmap);
    Picture picture{width, height, {}};
    picture.rows.assign(std::size_t(picture.stride()) * height, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A pixel is 0xRRGGBB here, so 0x0000FF00 is stored as 0, 255, 0.
        const unsigned long pixel = XGetPixel(image, x, y);
        uint8_t* p = &picture.rows[std::size_t(y) * picture.stride() + 3 * x];
        p[0] = uint8_t(pixel);
        p[1] = uint8_t(pixel >> 8);
        p[2] = uint8_t(pixel >> 16);
      }
    }
    XDestroyImage(image);
    return picture;
  }

  // The sync makes sure the window is gone at the server before a renderer uses it over another
  // connection. Clearing window_ keeps TearDown from destroying it twice, and target() returns
  // null from then on.
  void destroy_window() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
  }

  // What is read back is what the screen shows: on the display of the whole test run other tests'
  // windows come and go over this one.
  test_support::PrivateDisplay private_display_;
  // Null until SetUp has connected, which TearDown relies on.
  Display* display_ = nullptr;
  // 0 while there is no window to destroy.
  Window window_ = 0;
};

// Allows a difference of up to 8 in each channel: 200 and 208 are near, 200 and 209 are not.
bool near(const Picture& a, const Picture& b, int x, int y) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > 8) return false;
  }
  return true;
}

TEST_F(TglX11Window, RasterRendererShowsTheFrameFollowsResizeAndSurvivesTheWindowGoing) {
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_EQ(GDI_Startup(gdi, 1, 1, target()), 0);
  Picture frame = tgl_test::test_frame(200, 150);
  // A copy taken before rendering, so the comparison does not depend on what the call does to the
  // pixels it is given.
  const Picture original = frame;
  TGL_TEXT label{};
  TGL_Text_Add(&label, 3, 12, u"X11 窗口", 0, 0, 0, 255, 255, 255, 255);
  TGL_IMAGE image{0, 0, 24, 200, 150, 3, frame.rows.data()};
  ASSERT_EQ(GDI_Render(gdi, nullptr, &label, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  const Picture shown = grab(200, 150);
  tgl_test::save_screenshot("raster_x11_window", shown);
  // The points are compared with the frame as it was without a label, so they have to stay clear
  // of the label's area.
  for (const auto& [x, y] : {std::pair{5, 5}, {150, 20}, {20, 120}, {17, 14}})
    EXPECT_TRUE(near(shown, original, x, y)) << x << "," << y;

  // The resize goes over the test's own connection, so the sync is needed for the new size to hold
  // before the renderer asks for it. GDI_Update gets no picture and has to redraw the last one.
  XResizeWindow(display_, window_, 100, 75);
  XSync(display_, False);
  ASSERT_EQ(GDI_Update(gdi), 0);
  const Picture halved = grab(100, 75);
  // Pixel (7, 5) of the halved window shows x 14..15, y 10..11 of the frame.
  EXPECT_EQ(halved.pixel(7, 5)[1], 255);  // the white marker, halved

  destroy_window();
  // With the window gone, drawing reports the error, yet cleaning up and deleting must still
  // succeed.
  EXPECT_EQ(GDI_Render(gdi, nullptr, &label, 0, 0, 0, nullptr, 0, 0, 100, &image), TGL_ERROR_WINDOW);
  EXPECT_EQ(GDI_Update(gdi), TGL_ERROR_WINDOW);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

// A host may start the renderer before its control is laid out (a Qt control is 100 x 30 until then):
// the picture is then drawn at the window's present size, not stretched up from the start-up size.
TEST_F(TglX11Window, RasterRendererDrawsAtTheWindowsPresentSize) {
  XResizeWindow(display_, window_, 100, 30);
  XSync(display_, False);
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_EQ(GDI_Startup(gdi, 1, 1, target()), 0);
  // The window grows after start-up and before the first picture, so the renderer has to ask for
  // the size again when it draws.
  XResizeWindow(display_, window_, 200, 150);
  XSync(display_, False);
  Picture frame = tgl_test::test_frame(200, 150);
  const Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 200, 150, 3, frame.rows.data()};
  ASSERT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  const Picture shown = grab(200, 150);
  // Counts over all 200 * 150 = 30000 pixels, since a picture stretched up from 100 x 30 could
  // still match at a few sampled points.
  int differing = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) differing += near(shown, original, x, y) ? 0 : 1;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

TEST_F(TglX11Window, OpenGlRendererShowsTheFrameAndSurvivesTheWindowGoing) {
  TGL_HANDLE gl = TGL_Create();
  ASSERT_EQ(TGL_Startup(gl, 1, 200, 150, target()), 0);
  Picture frame = tgl_test::test_frame(200, 150);
  const Picture original = frame;
  TGL_TEXT label{};
  TGL_Text_Add(&label, 3, 12, u"X11 窗口", 0, 0, 0, 255, 255, 255, 255);
  TGL_IMAGE image{0, 0, 24, 200, 150, 3, frame.rows.data()};
  ASSERT_EQ(TGL_Render(gl, nullptr, &label, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  // The caller's pixels must come back unchanged from rendering.
  EXPECT_EQ(frame.rows, original.rows);
  const Picture shown = grab(200, 150);
  tgl_test::save_screenshot("gl_x11_window", shown);
  for (const auto& [x, y] : {std::pair{5, 5}, {150, 20}, {20, 120}, {17, 14}})
    EXPECT_TRUE(near(shown, original, x, y)) << x << "," << y;
  EXPECT_EQ(TGL_Update(gl), 0);

  destroy_window();
  EXPECT_EQ(TGL_Render(gl, nullptr, &label, 0, 0, 0, nullptr, 0, 0, 100, &image), TGL_ERROR_WINDOW);
  EXPECT_EQ(TGL_Update(gl), TGL_ERROR_WINDOW);
  EXPECT_EQ(TGL_Cleanup(gl), 0);
  EXPECT_EQ(TGL_Delete(gl), 0);
}

TEST_F(TglX11Window, WindowsThatAreNotThereGiveThirteen) {
  // Taken before the window is destroyed, because destroy_window clears window_ and target() would
  // then give null instead of a stale handle.
  const HWND missing = target();
  destroy_window();
  GDI_HANDLE gdi = GDI_Create();
  EXPECT_EQ(GDI_Startup(gdi, 10, 10, missing), TGL_ERROR_WINDOW);
  // A handle whose start-up failed can still be deleted.
  EXPECT_EQ(GDI_Delete(gdi), 0);
  TGL_HANDLE gl = TGL_Create();
  EXPECT_EQ(TGL_Startup(gl, 1, 10, 10, missing), TGL_ERROR_WINDOW);
  EXPECT_EQ(TGL_Delete(gl), 0);
}

// A picture shown at a point of the window lands there 1:1, cut to the client area.
TEST_F(TglX11Window, PresenterShowsAPictureAtAPointOfTheWindow) {
  tgl::WindowPresenter presenter(target());
  ASSERT_TRUE(presenter.is_open());
  std::vector<uint32_t> green(60 * 40, 0x0000FF00u);
  // Covers columns 170..229 and rows 20..59; the window ends at column 199, so 30 of the 60
  // columns are visible.
  ASSERT_TRUE(presenter.present_at(reinterpret_cast<const uint8_t*>(green.data()), 60, 40, 60 * 4, 170, 20));
  const Picture shown = grab(200, 150);
  // A point inside and the last visible corner are green. A point 5 columns to the left and one 6
  // rows below the picture keep the black background.
  EXPECT_EQ(shown.pixel(175, 25)[1], 255);
  EXPECT_EQ(shown.pixel(199, 59)[1], 255);
  EXPECT_EQ(shown.pixel(165, 25)[1], 0);
  EXPECT_EQ(shown.pixel(175, 65)[1], 0);
}

TEST(TglMemoryPresenter, ShowsAPictureAtAPointOfTheSurface) {
  tgl::MemorySurface surface(20, 10);
  tgl::WindowPresenter presenter(surface.window());
  ASSERT_TRUE(presenter.is_open());
  std::vector<uint32_t> red(4 * 3, 0x00FF0000u);
  // Of 4 x 3 pixels placed at (18, 8), only columns 18..19 and rows 8..9 fit on the 20 x 10
  // surface.
  ASSERT_TRUE(presenter.present_at(reinterpret_cast<const uint8_t*>(red.data()), 4, 3, 16, 18, 8));
  const std::vector<uint8_t> pixels = surface.pixels();
  // 20 pixels of 3 bytes each. Red is the third byte, so pixel (18, 8) has it at 8 * 60 + 18 * 3 +
  // 2 = 536.
  const int stride = 60;
  EXPECT_EQ(pixels[8 * stride + 18 * 3 + 2], 255);
  EXPECT_EQ(pixels[9 * stride + 19 * 3 + 2], 255);
  EXPECT_EQ(pixels[7 * stride + 18 * 3 + 2], 0);
  EXPECT_EQ(pixels[8 * stride + 17 * 3 + 2], 0);
  EXPECT_EQ(surface.presented_count(), 1);
}

}  // namespace
