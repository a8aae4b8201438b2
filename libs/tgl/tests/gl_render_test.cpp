// The OpenGL renderer under Xvfb: start-up codes, threads, read-back, text, golden overlays, memory surfaces.
#include <gtest/gtest.h>
#include <test_support/display.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "golden.h"

namespace {

using tgl_test::Picture;

// How far two pictures are apart: the share of pixels with any channel off by more than 24.
double differing_share(const Picture& a, const Picture& b) {
  // A pixel counts once however many of its channels differ, hence the break. The loops take their
  // size from a, so b must be at least as large, and a must not be empty.
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > 24) {
          ++differing;
          break;
        }
      }
    }
  }
  return double(differing) / (a.width * a.height);
}

// Works on its own copy, so the caller's picture stays whole. An odd height rounds down, and the
// rows are cut to match the new height.
Picture top_half(Picture picture) {
  picture.height /= 2;
  picture.rows.resize(std::size_t(picture.stride()) * picture.height);
  return picture;
}

// Inverts a copy; 40 becomes 215, which puts most pixels of a test frame far beyond the tolerance
// of differing_share.
Picture inverted(Picture picture) {
  for (uint8_t& byte : picture.rows) byte = uint8_t(255 - byte);
  return picture;
}

// Gives each test its own handle, created on the test's thread but not started: the tests call
// TGL_Startup themselves, with the size and window they need.
class TglOpenGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "no X display";
    gl_ = TGL_Create();
    ASSERT_NE(gl_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown after a skipped or failed SetUp too, and then there is no handle to
    // release.
    if (gl_ == nullptr) return;
    // Tests may have cleaned up already, so the result of this call is not checked; the deletion
    // after it must succeed.
    TGL_Cleanup(gl_);
    EXPECT_EQ(TGL_Delete(gl_), 0);
  }

  // The image points straight at the frame's rows, so whatever the renderer copies back replaces
  // the caller's picture. Tests that need the input afterwards keep a copy.
  int render(Picture& frame, const TGL_TEXT* text1 = nullptr, const TGL_TEXT* text2 = nullptr,
             const std::vector<TGL_OUTLINE>& outlines = {}, int mode = 0, int rotation = 0, int zoom = 100) {
    TGL_IMAGE image{0, int(frame.rows.size()), 24, frame.width, frame.height, 3, frame.rows.data()};
    return TGL_Render(gl_, text1, text2, 0, 0, int(outlines.size()), outlines.data(), mode, rotation, zoom, &image);
  }

  TGL_HANDLE gl_ = nullptr;
};

TEST_F(TglOpenGl, SupportAndVersion) {
  EXPECT_EQ(TGL_IsSupport(gl_), 0);
  char16_t version[128] = {};
  ASSERT_EQ(TGL_GetVersion(gl_, version), 0);
  EXPECT_NE(version[0], 0);
  EXPECT_EQ(TGL_GetVersion(gl_, nullptr), TGL_ERROR_NULL_POINTER);
  int other = -1;
  // The lambda writes to a local variable by reference, so the thread is joined before the value
  // is read.
  std::thread([&] { other = TGL_IsSupport(gl_); }).join();
  EXPECT_EQ(other, 3);
}

// The order matters: the three failing starts must leave the handle fit for the successful one,
// and the refused second start must not disturb the running renderer, which the render after it
// checks.
TEST_F(TglOpenGl, StartUpCodes) {
  EXPECT_EQ(TGL_Startup(gl_, 1, 0, 10, nullptr), TGL_ERROR_INVALID_SIZE);
  EXPECT_EQ(TGL_StartupEx(gl_, nullptr, 1, 10, 10, nullptr), TGL_ERROR_NULL_POINTER);
  EXPECT_EQ(TGL_StartupEx(gl_, u"/no/such/font.ttf", 1, 10, 10, nullptr), TGL_ERROR_FONT_NOT_FOUND);
  EXPECT_EQ(TGL_StartupEx(gl_, u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 64, 48, nullptr), 0);
  EXPECT_EQ(TGL_Startup(gl_, 1, 64, 48, nullptr), TGL_ERROR_INITIALIZED);
  Picture frame = tgl_test::test_frame(64, 48);
  const Picture original = frame;
  EXPECT_EQ(render(frame), 0);  // the renderer keeps working
  EXPECT_LT(differing_share(frame, original), 0.01);
  // One pixel wider than the size given at start-up, which is enough for the frame to be refused.
  Picture other = tgl_test::test_frame(65, 48);
  EXPECT_EQ(render(other), 4);
  TGL_IMAGE no_pixels{0, 0, 24, 64, 48, 3, nullptr};
  EXPECT_EQ(TGL_Render(gl_, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &no_pixels), TGL_ERROR_NULL_POINTER);
  EXPECT_EQ(TGL_Cleanup(gl_), 0);
  frame = original;
  // An inverted frame is passed in because a leftover copy of the original would then show up in
  // the exact comparison of the rows.
  Picture changed = inverted(original);
  EXPECT_EQ(render(changed), 0);  // cleaned up: nothing drawn, nothing copied back
  EXPECT_EQ(changed.rows, inverted(original).rows);
}

// Starts the renderer on the test's thread and then makes each call from a fresh one. The name "x"
// is no real font, so the thread check has to come before the font lookup. The last render shows
// that the refused cleanup and deletion left the renderer intact.
TEST_F(TglOpenGl, OtherThreadsAreRefused) {
  ASSERT_EQ(TGL_Startup(gl_, 1, 32, 32, nullptr), 0);
  Picture frame = tgl_test::test_frame(32, 32);
  TGL_IMAGE image{0, 0, 24, 32, 32, 3, frame.rows.data()};
  const std::vector<std::function<int()>> calls = {
      [&] { return TGL_Startup(gl_, 1, 32, 32, nullptr); },
      [&] { return TGL_StartupEx(gl_, u"x", 1, 32, 32, nullptr); },
      [&] { return TGL_Render(gl_, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &image); },
      [&] { return TGL_Update(gl_); },
      [&] { return TGL_Cleanup(gl_); },
      [&] { return TGL_Delete(gl_); },
      [&] {
        char16_t buf[128];
        return TGL_GetVersion(gl_, buf);
      },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    int result = -1;
    std::thread([&] { result = calls[i](); }).join();
    EXPECT_EQ(result, TGL_ERROR_CROSS_THREAD) << "call " << i;
  }
  EXPECT_EQ(render(frame), 0);
}

TEST_F(TglOpenGl, RenderersOfDifferentThreadsWorkAtTheSameTime) {
  // The handle is created, used and deleted inside one thread, since calls from another are
  // refused. The outcome goes back as a bool, so the checks themselves stay on the main thread.
  auto render_many = [](int width) {
    TGL_HANDLE own = TGL_Create();
    if (TGL_Startup(own, 1, width, 60, nullptr) != 0) return false;
    const Picture original = tgl_test::test_frame(width, 60);
    TGL_TEXT label{};
    TGL_Text_Add(&label, 2, 12, u"线程 thread", 0, 0, 0, 255, 255, 255, 255);
    bool same = true;
    for (int i = 0; i < 10; ++i) {
      // A fresh copy each round, because rendering overwrites the frame with the label in it. All
      // rounds use the same input, so read-back that lags by one render does not affect the
      // comparison.
      Picture frame = original;
      TGL_IMAGE image{0, 0, 24, width, 60, 3, frame.rows.data()};
      // The label sits at the bottom left; the top half must come back as it went in.
      same = same && TGL_Render(own, nullptr, &label, 0, 0, 0, nullptr, 0, 0, 100, &image) == 0 &&
             differing_share(top_half(frame), top_half(original)) < 0.01;
    }
    TGL_Cleanup(own);
    TGL_Delete(own);
    return same;
  };
  bool first = false, second = false;
  std::thread a([&] { first = render_many(80); });
  std::thread b([&] { second = render_many(97); });
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// Two strongly different pictures tell whose pixels come back: the renders are given a, b, a and
// return a, a, b.
TEST_F(TglOpenGl, OffScreenReadBackIsOneRenderLateAfterTheFirst) {
  ASSERT_EQ(TGL_Startup(gl_, 1, 96, 64, nullptr), 0);
  const Picture a = tgl_test::test_frame(96, 64);
  const Picture b = inverted(a);
  Picture frame = a;
  ASSERT_EQ(render(frame), 0);
  EXPECT_LT(differing_share(frame, a), 0.01) << "the first render returns its own picture";
  frame = b;
  ASSERT_EQ(render(frame), 0);
  EXPECT_LT(differing_share(frame, a), 0.01) << "later renders return the previous picture";
  frame = a;
  ASSERT_EQ(render(frame), 0);
  EXPECT_LT(differing_share(frame, b), 0.01);
}

TEST_F(TglOpenGl, OddWidthsShowNoRowSkewAfterText) {
  // At three bytes a pixel these widths make rows of 963, 966 and 969 bytes, leaving 3, 2 and 1
  // over a multiple of four, so each possible misalignment is covered.
  for (const int width : {321, 322, 323}) {
    ASSERT_EQ(TGL_Startup(gl_, 1, width, 97, nullptr), 0);
    TGL_TEXT label{};
    TGL_Text_Add(&label, 0, 12, u"Ab 页", 0, 0, 0, 255, 255, 255, 255);
    const Picture original = tgl_test::test_frame(width, 97);
    Picture frame = original;
    ASSERT_EQ(render(frame, nullptr, &label), 0);  // the glyph uploads leave byte alignment behind
    frame = original;
    ASSERT_EQ(render(frame), 0);
    frame = original;
    // The third render is needed because read-back is one late: the second still returns the
    // labelled picture, and this one returns the first frame handed over after the glyphs.
    ASSERT_EQ(render(frame), 0);
    EXPECT_LT(differing_share(frame, original), 0.01) << width;
    // A started handle refuses another start, so it is cleaned up before the next width.
    TGL_Cleanup(gl_);
  }
}

// Checks just that the calls succeed, with the long text in one slot and then in both; the picture
// is saved for viewing and not compared.
TEST_F(TglOpenGl, TextWiderThanTheAtlasDrawsWhatFits) {
  ASSERT_EQ(TGL_Startup(gl_, 1, 64, 40, nullptr), 0);
  TGL_TEXT wide{};
  TGL_Text_Add(&wide, 0, 30, u"一二三四五六七八九十 ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 0, 0, 255, 255, 255, 255);
  Picture frame = tgl_test::test_frame(64, 40);
  EXPECT_EQ(render(frame, nullptr, &wide), 0);
  EXPECT_EQ(render(frame, &wide, &wide), 0);
  tgl_test::save_screenshot("gl_text_wider_than_atlas", frame);
}

// Read as x, y pairs, the last eight numbers go round the page from the top left corner. All four
// sides are slanted here, whereas kBook is an upright rectangle from 0.1 to 0.9.
const TGL_OUTLINE kTiltedPage{12, 0.15f, 0.2f, 0.8f, 0.3f, 0.85f, 0.85f, 0.1f, 0.75f};
const TGL_OUTLINE kBook{0, 0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};

TEST_F(TglOpenGl, GoldenOverlays) {
  TGL_TEXT caption{};
  TGL_Text_Add(&caption, 0, 16, u"页 Page", 0, 0, 0, 255, 255, 0, 255);
  TGL_TEXT stamped{};
  TGL_Text_Add(&stamped, 3, 14, u"扫描 Scan", 1, 0, 0, 255, 255, 0, 220);
  // A fixed time keeps the stamped text equal from run to run, as a golden comparison needs. In
  // SYSTEMTIME the weekday comes before the day, so 3, 6 is Wednesday the 6th.
  stamped.stamp = SYSTEMTIME{2024, 3, 6, 9, 14, 5, 7, 0};
  TGL_TEXT right_caption{};
  TGL_Text_Add(&right_caption, 1, 16, u"右 Right", 0, 0, 0, 255, 255, 0, 255);
  // Copied after the time is set, so both stamps show the same moment and differ in position and
  // format.
  TGL_TEXT left_stamp = stamped;
  left_stamp.pos = 2;
  left_stamp.timestampFormat = 2;
  TGL_TEXT centred{};
  TGL_Text_Add(&centred, 4, 18, u"中心 centre", 0, 0, 30, 255, 255, 0, 160);
  // The texts are held by pointer and must outlive the cases. The name is also the file name of
  // the golden picture.
  struct Case {
    std::string name;
    const TGL_TEXT* text1;
    const TGL_TEXT* text2;
    std::vector<TGL_OUTLINE> outlines;
    int mode, rotation, zoom;
  };
  const std::vector<Case> cases = {
      {"gl_mode1_tag12", nullptr, nullptr, {kTiltedPage}, 1, 0, 100},
      {"gl_mode2_text1_slope", &caption, &stamped, {kTiltedPage}, 2, 0, 100},
      {"gl_mode3", nullptr, nullptr, {kBook}, 3, 0, 100},
      {"gl_mode4", nullptr, nullptr, {kBook}, 4, 0, 100},
      {"gl_mode5", nullptr, nullptr, {kTiltedPage}, 5, 0, 100},
      {"gl_mode6", nullptr, nullptr, {kBook}, 6, 0, 100},
      {"gl_mode7", nullptr, nullptr, {kBook}, 7, 0, 100},
      {"gl_mode8", nullptr, nullptr, {kBook}, 8, 0, 100},
      {"gl_text1_centre_angle", &centred, nullptr, {}, 0, 0, 100},
      {"gl_rotate90_text1_top_left", &caption, &stamped, {kBook}, 2, 90, 80},
      {"gl_text_positions_1_2", &right_caption, &left_stamp, {kTiltedPage}, 2, 0, 100},
  };
  for (const Case& c : cases) {
    // Each case starts afresh because only the first render returns its own picture; on a running
    // renderer a case would be compared with the overlays of the one before.
    ASSERT_EQ(TGL_Startup(gl_, 1, 320, 240, nullptr), 0);
    Picture frame = tgl_test::test_frame(320, 240);
    ASSERT_EQ(render(frame, c.text1, c.text2, c.outlines, c.mode, c.rotation, c.zoom), 0);
    EXPECT_TRUE(tgl_test::matches_golden(c.name, frame));
    TGL_Cleanup(gl_);
  }
}

TEST_F(TglOpenGl, MemorySurfaceShowsThePictureAndNoticesItGoing) {
  // Held by pointer so that the test can destroy the surface while the renderer is still attached
  // to it; the render after that must report 13.
  auto surface = std::make_unique<tgl::MemorySurface>(128, 96);
  ASSERT_EQ(TGL_Startup(gl_, 1, 128, 96, surface->window()), 0);
  Picture frame = tgl_test::test_frame(128, 96);
  const Picture original = frame;
  ASSERT_EQ(render(frame), 0);
  EXPECT_EQ(frame.rows, original.rows);  // window mode copies nothing back
  const Picture shown{128, 96, surface->pixels()};
  EXPECT_LT(differing_share(shown, original), 0.01);
  tgl_test::save_screenshot("gl_memory_surface", shown);
  EXPECT_EQ(TGL_Update(gl_), 0);
  surface.reset();
  EXPECT_EQ(render(frame), 13);
}

TEST_F(TglOpenGl, ZeroSizeSurfaceGivesFour) {
  tgl::MemorySurface empty(0, 0);
  // The requested 10 x 10 is valid, so the error stems from the surface's own size.
  EXPECT_EQ(TGL_Startup(gl_, 1, 10, 10, empty.window()), TGL_ERROR_INVALID_SIZE);
}

}  // namespace
