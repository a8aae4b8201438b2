// What the preview shows: the camera page, the crop rectangle, the book overlays and the
// digital zoom, in a memory surface and in a real X11 window.
#include <gtest/gtest.h>
#include <test_support/display.h>
#include <test_support/private_display.h>

#include <chrono>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <win/native_surface.h>

#include "engine_setup.h"
// After gtest and OpenCV: Xlib's macros would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;

cv::Mat surface_picture(tgl::MemorySurface& surface) {
  const std::vector<uint8_t> rows = surface.pixels();
  const int stride = (surface.width() * 3 + 3) / 4 * 4;
  return cv::Mat(surface.height(), surface.width(), CV_8UC3, const_cast<uint8_t*>(rows.data()), stride).clone();
}

void save_screenshot(const std::string& name, const cv::Mat& picture) {
  const std::filesystem::path folder = std::filesystem::path("screenshots") / "camvex";
  std::filesystem::create_directories(folder);
  cv::imwrite((folder / (name + ".png")).string(), picture);
}

// Mean absolute difference per channel value.
double difference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat diff;
  cv::absdiff(a, b, diff);
  const cv::Scalar mean = cv::mean(diff);
  return (mean[0] + mean[1] + mean[2]) / 3;
}

class Preview : public ::testing::Test {
 protected:
  Preview() : setup(kAllSizesScript) { cv::imwrite((setup.folder() / "page0.jpg").string(), page); }
  void open() {
    ASSERT_EQ(engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
    settle();
  }
  // Pictures drawn wholly after the last change.
  void settle() { ASSERT_TRUE(wait_for_pictures(setup.host(), 2)); }
  cv::Mat shown() { return surface_picture(setup.host().surface()); }
  cv::Mat page_at_window_size() const {
    cv::Mat small;
    cv::resize(page, small, cv::Size(800, 600), 0, 0, cv::INTER_AREA);
    return small;
  }
  CDLL_Camvex& engine() { return setup.engine(); }

  cv::Mat page = quarters_page_mat();
  EngineSetup setup;
};

TEST_F(Preview, ShowsTheCameraPage) {
  open();
  const cv::Mat picture = shown();
  save_screenshot("preview", picture);
  EXPECT_LT(difference(picture, page_at_window_size()), 10);
}

TEST_F(Preview, DrawsTheCropRectangleWhereTheOutlineSays) {
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(3), QC::QC_ERR_NONE);
  engine().TAVO_OnLButtonDown(MK_LBUTTON | MK_CONTROL, 200, 150);
  engine().TAVO_OnMouseMove(MK_LBUTTON | MK_CONTROL, 600, 450);
  engine().TAVO_OnLButtonUp(MK_CONTROL, 600, 450);
  settle();
  const cv::Mat picture = shown();
  save_screenshot("crop_rectangle", picture);
  const cv::Mat plain = page_at_window_size();
  // The outline runs along (200, 150) - (600, 450); away from it the page is untouched.
  const auto changed = [&](int x, int y) {
    cv::Mat diff;
    cv::absdiff(picture(cv::Rect(x - 3, y - 3, 7, 7)), plain(cv::Rect(x - 3, y - 3, 7, 7)), diff);
    double largest = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    return largest > 60;
  };
  EXPECT_TRUE(changed(300, 150));
  EXPECT_TRUE(changed(600, 250));
  EXPECT_TRUE(changed(300, 450));
  EXPECT_TRUE(changed(200, 400));
  EXPECT_FALSE(changed(100, 80));
  EXPECT_FALSE(changed(700, 520));
}

TEST_F(Preview, BookOverlaysOfProcessTypeFour) {
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(4), QC::QC_ERR_NONE);
  settle();
  const cv::Mat curved = shown();
  save_screenshot("book_overlay_3", curved);
  engine().TAVO_SetDualPageOverlay(4);
  settle();
  const cv::Mat spine = shown();
  save_screenshot("book_overlay_4", spine);
  const cv::Mat plain = page_at_window_size();
  EXPECT_GT(difference(curved, plain), difference(spine, plain) * 0.9) << "both draw over the page";
  EXPECT_GT(difference(curved, spine), 0.2) << "the two modes draw differently";
  // Both draw the spine down the middle.
  EXPECT_GT(difference(spine(cv::Rect(396, 100, 8, 400)), plain(cv::Rect(396, 100, 8, 400))), 15);
}

TEST_F(Preview, DigitalZoomShowsTheMiddleCut) {
  engine().TAVO_SetDigitalZoom(1, 4.0f);
  engine().TAVO_SetDigitalZoom(1, 2.0f);  // kept at 4: a divisor of 2 or less is refused
  open();
  const cv::Mat picture = shown();
  save_screenshot("digital_zoom", picture);
  cv::Mat cut;
  cv::resize(page(cv::Rect(400, 300, 800, 600)), cut, cv::Size(800, 600), 0, 0, cv::INTER_AREA);
  EXPECT_LT(difference(picture, cut), 12);
  // The spot near the corner is outside the cut.
  EXPECT_LT(difference(picture, cut), difference(picture, page_at_window_size()) / 2);
}

// The camera's exposure through the engine: the preview and the captured source get darker with a
// shorter exposure, a value outside the camera's range is refused, and automatic exposure brings
// the camera's own picture back.
TEST_F(Preview, ExposureDarkensWhatIsShownAndCapturedAndAutomaticBringsItBack) {
  EXPECT_NE(engine().TAVO_SetManualExposure(78), 0) << "no camera is open yet";
  open();
  int min = 0, max = 0, value = 0;
  ASSERT_EQ(engine().TAVO_GetExposureRange(&min, &max), 0);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 5000);
  ASSERT_EQ(engine().TAVO_GetExposureValue(&value), 0);
  EXPECT_EQ(value, 156);
  const auto brightness = [](const cv::Mat& picture) {
    const cv::Scalar mean = cv::mean(picture);
    return (mean[0] + mean[1] + mean[2]) / 3;
  };
  int captures = 0;
  const auto captured = [&](const std::string& name) {
    const std::u16string file = (setup.folder() / (name + ".jpg")).u16string();
    EXPECT_EQ(engine().TAVO_GrabImage(0, file.c_str(), 300, 0, 0, 0, 90, 1, u"", nullptr), QC::QC_ERR_NONE);
    EXPECT_TRUE(setup.host().wait_for(kImageMessage, ++captures, 60000));
    return brightness(cv::imread((setup.folder() / "source" / (name + ".jpg")).string()));
  };
  const double shown_automatic = brightness(shown());
  const double captured_automatic = captured("automatic");

  ASSERT_EQ(engine().TAVO_SetManualExposure(78), 0);
  // The camera may still deliver a frame it made before the change.
  ASSERT_TRUE(wait_for_pictures(setup.host(), 3));
  save_screenshot("exposure_78", shown());
  EXPECT_NEAR(brightness(shown()), shown_automatic / 2, 4);
  EXPECT_NEAR(captured("shorter"), captured_automatic / 2, 4);

  EXPECT_NE(engine().TAVO_SetManualExposure(5001), 0);
  ASSERT_EQ(engine().TAVO_GetExposureValue(&value), 0);
  EXPECT_EQ(value, 78);

  ASSERT_EQ(engine().TAVO_SetAutoExposure(), 0);
  ASSERT_TRUE(wait_for_pictures(setup.host(), 3));
  EXPECT_LT(difference(shown(), page_at_window_size()), 10);
}

TEST(PreviewX11, DrawsIntoARealWindow) {
  if (!test_support::has_display()) GTEST_SKIP() << "no X display";
  // What is read back is what the screen shows: on the display of the whole test run other tests'
  // windows come and go over this one.
  test_support::PrivateDisplay private_display;
  ASSERT_TRUE(private_display.is_running());
  EngineSetup setup(kAllSizesScript);
  const cv::Mat page = quarters_page_mat();
  cv::imwrite((setup.folder() / "page0.jpg").string(), page);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  XEvent event;
  XWindowEvent(display, window, ExposureMask, &event);

  win::NativeSurface surface;
  surface.render_target = reinterpret_cast<HWND>(uintptr_t(window));
  surface.client_size = [] { return SIZE{400, 300}; };
  win::set_native_surface(setup.host().window(), surface);
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  const auto grab = [&] {
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, 400, 300, AllPlanes, ZPixmap);
    cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    if (!image) return picture;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16));
      }
    XDestroyImage(image);
    return picture;
  };
  cv::Mat small;
  cv::resize(page, small, cv::Size(400, 300), 0, 0, cv::INTER_AREA);
  // A frame message says a frame was queued, not drawn: look until the page shows, however slow the drawing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  cv::Mat picture = grab();
  while (difference(picture, small) >= 12 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    picture = grab();
  }
  save_screenshot("x11_window", picture);
  EXPECT_LT(difference(picture, small), 12);
  setup.engine().TAVO_CloseDevice(0);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace camvex::testing
