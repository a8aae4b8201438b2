// The raster renderer against golden pictures: overlays, texts, turns, pans and both byte orders.
#include <gtest/gtest.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>

#include <cstring>
#include <string>
#include <vector>

#include "golden.h"

namespace {

using tgl_test::Picture;

// The handle is created once per test, while render() starts it and cleans it up on each call. One
// test can so render at several sizes, and the second clean-up in TearDown finds nothing to do.
class TglRasterRender : public ::testing::Test {
 protected:
  void SetUp() override { gdi_ = GDI_Create(); }
  void TearDown() override {
    GDI_Cleanup(gdi_);
    GDI_Delete(gdi_);
  }

  // Off-screen render of the test frame: the composed picture comes back in the frame.
  Picture render(int width, int height, const TGL_TEXT* text1, const TGL_TEXT* text2,
                 const std::vector<TGL_OUTLINE>& outlines, int mode, int rotation, int zoom, int pan_x = 0,
                 int pan_y = 0, int format = 3) {
    // A handle that is already started refuses another start, so each call relies on the clean-up
    // at the end of the one before.
    EXPECT_EQ(GDI_Startup(gdi_, width, height, nullptr), 0);
    Picture frame = tgl_test::test_frame(width, height);
    TGL_IMAGE image{0, int(frame.rows.size()), 24, width, height, format, frame.rows.data()};
    // For an empty list data() may be null, which is fine with a count of 0.
    EXPECT_EQ(GDI_Render(gdi_, text1, text2, pan_x, pan_y, int(outlines.size()), outlines.data(), mode, rotation, zoom,
                         &image),
              0);
    GDI_Cleanup(gdi_);
    return frame;
  }

  GDI_HANDLE gdi_ = nullptr;
};

// The second colour value is 255, so the ink tests can look for bright text in the green channel.
TGL_TEXT text(int position, int size, const char16_t* chars, int angle = 0, int alpha = 255) {
  TGL_TEXT rec{};
  TGL_Text_Add(&rec, position, size, chars, 0, 0, angle, 255, 255, 0, alpha);
  return rec;
}

// After the first number come four corners as x, y fractions of the frame, in the order top left,
// top right, bottom right, bottom left. In a 320 by 240 frame the first corner of kBook lies at
// about (32, 24).
const TGL_OUTLINE kTiltedPage{12, 0.15f, 0.2f, 0.8f, 0.3f, 0.85f, 0.85f, 0.1f, 0.75f};
const TGL_OUTLINE kBook{0, 0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
const TGL_OUTLINE kSmallPage{0, 0.05f, 0.05f, 0.3f, 0.05f, 0.3f, 0.3f, 0.05f, 0.3f};

// Each case is drawn twice with the same arguments, first into the frame and then into a memory
// window. The golden picture checks the first with a tolerance, and the second must match the
// first byte for byte.
TEST_F(TglRasterRender, GoldenOverlays) {
  TGL_TEXT stamped = text(3, 14, u"扫描 Scan", 0, 220);
  stamped.timestamp = 1;
  stamped.timestampFormat = 1;
  stamped.stamp = SYSTEMTIME{2024, 3, 6, 9, 14, 5, 7, 0};
  const TGL_TEXT caption = text(0, 16, u"页 Page");
  const TGL_TEXT centred = text(4, 18, u"中心 centre", 30, 160);
  const TGL_TEXT right_caption = text(1, 16, u"右 Right");
  // The copy keeps the text and the date of stamped, but moves to position 2 and writes the day
  // first, as 09/03/2024.
  TGL_TEXT left_stamp = stamped;
  left_stamp.pos = 2;
  left_stamp.timestampFormat = 2;
  struct Case {
    std::string name;
    const TGL_TEXT* text1;
    const TGL_TEXT* text2;
    std::vector<TGL_OUTLINE> outlines;
    int mode, rotation, zoom, pan_x, pan_y;
  };
  const std::vector<Case> cases = {
      {"raster_mode1_tag12", nullptr, nullptr, {kTiltedPage}, 1, 0, 100, 0, 0},
      {"raster_mode2_two_pages", nullptr, nullptr, {kTiltedPage, kSmallPage}, 2, 0, 100, 0, 0},
      {"raster_mode3", nullptr, nullptr, {kBook}, 3, 0, 100, 0, 0},
      {"raster_mode4", nullptr, nullptr, {kBook}, 4, 0, 100, 0, 0},
      {"raster_mode5", nullptr, nullptr, {kTiltedPage}, 5, 0, 100, 0, 0},
      {"raster_mode6", nullptr, nullptr, {kBook}, 6, 0, 100, 0, 0},
      {"raster_mode7", nullptr, nullptr, {kBook}, 7, 0, 100, 0, 0},
      {"raster_mode8_count0", nullptr, nullptr, {kBook}, 8, 0, 100, 0, 0},
      {"raster_text1_slope", &caption, &stamped, {kTiltedPage}, 2, 0, 100, 0, 0},
      {"raster_text1_centre_angle", &centred, nullptr, {}, 0, 0, 100, 0, 0},
      {"raster_rotate90_mode1", &caption, &stamped, {kSmallPage}, 1, 90, 100, 0, 0},
      {"raster_rotate270_mode2", &caption, nullptr, {kSmallPage}, 2, 270, 100, 0, 0},
      {"raster_zoom200_pan", &caption, &stamped, {}, 0, 180, 200, 30, 10},
      {"raster_text_positions_1_2", &right_caption, &left_stamp, {kTiltedPage}, 2, 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<TGL_OUTLINE> outlines = c.outlines;
    // The name of the case decides the count: a name with count0 passes 0 while the array still
    // holds kBook. Mode 8 draws one outline whatever the count, so the book must appear all the
    // same.
    const bool count_zero = c.name.find("count0") != std::string::npos;
    EXPECT_EQ(GDI_Startup(gdi_, 320, 240, nullptr), 0);
    Picture frame = tgl_test::test_frame(320, 240);
    TGL_IMAGE image{0, 0, 24, 320, 240, 3, frame.rows.data()};
    EXPECT_EQ(GDI_Render(gdi_, c.text1, c.text2, c.pan_x, c.pan_y, count_zero ? 0 : int(outlines.size()),
                         outlines.data(), c.mode, c.rotation, c.zoom, &image),
              0);
    GDI_Cleanup(gdi_);
    EXPECT_TRUE(tgl_test::matches_golden(c.name, frame));

    // The same picture is what a window shows.
    tgl::MemorySurface surface(320, 240);
    // The first render replaced the pixels of its frame, so the window pass needs a fresh test
    // frame to start from the same input.
    Picture again = tgl_test::test_frame(320, 240);
    image.pixels = again.rows.data();
    EXPECT_EQ(GDI_Startup(gdi_, 320, 240, surface.window()), 0);
    EXPECT_EQ(GDI_Render(gdi_, c.text1, c.text2, c.pan_x, c.pan_y, count_zero ? 0 : int(outlines.size()),
                         outlines.data(), c.mode, c.rotation, c.zoom, &image),
              0);
    GDI_Cleanup(gdi_);
    // A row of 320 pixels is 960 bytes and needs no padding, so the whole buffers can be compared.
    EXPECT_EQ(surface.pixels(), frame.rows) << c.name;
  }
}

TEST_F(TglRasterRender, TextTwoAtBottomRightLeavesTheRestUnchanged) {
  const TGL_TEXT label = text(3, 24, u"2024 录像");
  const Picture original = tgl_test::test_frame(1280, 720);
  const Picture frame = render(1280, 720, nullptr, &label, {}, 0, 0, 100);
  int changed_far = 0, changed_near = 0;
  // Every pixel that differs is counted as near or far. Near means the corner from x 1031 and y
  // 661 on, where the label belongs; a single change elsewhere fails the test.
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      if (std::memcmp(frame.pixel(x, y), original.pixel(x, y), 3) == 0) continue;
      (x > 1280 - 250 && y > 720 - 60 ? changed_near : changed_far)++;
    }
  }
  EXPECT_EQ(changed_far, 0);
  // A floor on the changed pixels keeps the test from passing when no text is drawn at all.
  EXPECT_GT(changed_near, 100);
  tgl_test::save_screenshot("raster_text2_bottom_right_1280x720", frame);
}

TEST_F(TglRasterRender, HalfTurnMirrorsBothWaysAndPansLikeNoTurn) {
  const Picture original = tgl_test::test_frame(64, 48);
  const Picture turned = render(64, 48, nullptr, nullptr, {}, 0, 180, 100);
  const Picture panned = render(64, 48, nullptr, nullptr, {}, 0, 180, 100, 10, 0);
  // A half turn takes (x, y) from (63 - x, 47 - y), so (5, 40) shows the original's (58, 7).
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {5, 40}, {30, 20}}) {
    EXPECT_EQ(0, std::memcmp(turned.pixel(x, y), original.pixel(63 - x, 47 - y), 3)) << x << "," << y;
  }
  // A positive pan moves the picture right on screen, also when it is turned.
  EXPECT_EQ(0, std::memcmp(panned.pixel(30, 20), turned.pixel(20, 20), 3));
  // The pan of 10 uncovers columns 0 to 9 on the left, and these are black.
  EXPECT_EQ(0, std::memcmp(panned.pixel(5, 20), "\0\0\0", 3));
}

// A 320 by 240 picture becomes 240 by 320. Centred without scaling, it starts at x 40 and y -40,
// so 40 of its rows are cut off at the top and 40 at the bottom.
TEST_F(TglRasterRender, QuarterTurnsFillTheFrameWithThePictureTurnedAboutItsCentre) {
  const Picture original = tgl_test::test_frame(320, 240);
  const Picture cw = render(320, 240, nullptr, nullptr, {}, 0, 90, 100);
  const Picture ccw = render(320, 240, nullptr, nullptr, {}, 0, 270, 100);
  // The turned picture is 240 wide and centred: 40 black columns each side.
  for (const auto& [x, y] : {std::pair{40, 0}, {100, 50}, {279, 239}, {160, 120}}) {
    // Clockwise, the original's x is y plus the 40 hidden rows, and its y counts back from 239 as
    // x moves on from 40: 239 - (x - 40) = 279 - x. Frame pixel (40, 0) so shows the original's
    // (40, 239).
    EXPECT_EQ(0, std::memcmp(cw.pixel(x, y), original.pixel(y + 40, 279 - x), 3)) << x << "," << y;
    // The other way round, x counts back from 319 - 40 = 279, and y is the distance from column
    // 40.
    EXPECT_EQ(0, std::memcmp(ccw.pixel(x, y), original.pixel(279 - y, x - 40), 3)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {39, 100}, {280, 10}, {319, 239}}) {
    EXPECT_EQ(0, std::memcmp(cw.pixel(x, y), "\0\0\0", 3)) << x << "," << y;
  }
}

TEST_F(TglRasterRender, BurnedInTextStaysInTheFrameAtQuarterTurns) {
  const TGL_TEXT label = text(3, 20, u"REC 录像");
  for (const int rotation : {90, 270}) {
    const Picture frame = render(1280, 720, nullptr, &label, {}, 0, rotation, 100);
    // Only the recorded picture's own bottom right corner takes ink; the black bars beside the turned
    // picture stay black.
    int ink_near = 0;
    // The turned picture is 720 wide and covers columns 280 to 999. The counted area starts at x
    // 1080, in the black bar to its right, so bright pixels there can only be text.
    for (int y = 720 - 40; y < 720; ++y) {
      for (int x = 1280 - 200; x < 1280; ++x) ink_near += frame.pixel(x, y)[1] > 200 ? 1 : 0;
    }
    EXPECT_GT(ink_near, 50) << rotation;
    EXPECT_EQ(0, std::memcmp(frame.pixel(100, 100), "\0\0\0", 3)) << rotation;
    tgl_test::save_screenshot("raster_burned_in_rotate" + std::to_string(rotation), frame);
  }
}

// The outline colour is red 249, green 188, blue 82, each within 30 to allow for soft line edges.
// In a red-first frame the outer two bytes change places.
bool is_orange_at(const Picture& picture, int x, int y, bool rgb_frame) {
  const uint8_t* p = picture.pixel(x, y);
  const int red = rgb_frame ? p[0] : p[2], blue = rgb_frame ? p[2] : p[0];
  return std::abs(red - 249) < 30 && std::abs(p[1] - 188) < 30 && std::abs(blue - 82) < 30;
}

// The box's top edge runs at y 50 from x 50 to 150, so (100, 50) is its middle. Format 3 stores
// blue first and format 0 red first.
TEST_F(TglRasterRender, OutlineColourLooksTheSameInBothByteOrders) {
  const TGL_OUTLINE box{0, 0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f};
  const Picture bgr = render(200, 200, nullptr, nullptr, {box}, 2, 0, 100, 0, 0, 3);
  const Picture rgb = render(200, 200, nullptr, nullptr, {box}, 2, 0, 100, 0, 0, 0);
  EXPECT_TRUE(is_orange_at(bgr, 100, 50, false));
  EXPECT_TRUE(is_orange_at(rgb, 100, 50, true));
}

TEST_F(TglRasterRender, OnlyModeTwoTurnsWithThePicture) {
  // The outline sits in one corner, so its place before and after a half turn do not overlap and
  // each point tells the two modes apart.
  const TGL_OUTLINE corner{0, 0.1f, 0.1f, 0.3f, 0.1f, 0.3f, 0.3f, 0.1f, 0.3f};
  const Picture mode2 = render(200, 200, nullptr, nullptr, {corner}, 2, 180, 100);
  const Picture mode1 = render(200, 200, nullptr, nullptr, {corner}, 1, 180, 100);
  // The top edge at y 20 from x 20 to 60; after a half turn it lies at y 179 from x 139 to 179.
  EXPECT_TRUE(is_orange_at(mode2, 160, 179, false));
  EXPECT_FALSE(is_orange_at(mode2, 40, 20, false));
  EXPECT_TRUE(is_orange_at(mode1, 40, 20, false));
  EXPECT_FALSE(is_orange_at(mode1, 160, 179, false));
}

TEST_F(TglRasterRender, TurnedVariantReturnsTheRenderersOwnPicture) {
  ASSERT_EQ(GDI_Startup(gdi_, 320, 240, nullptr), 0);
  const Picture original = tgl_test::test_frame(320, 240);
  Picture frame = original;
  TGL_IMAGE image{0, 0, 24, 320, 240, 3, frame.rows.data()};
  // The pointer goes in naming the caller's frame and comes back naming an image held by the
  // renderer.
  TGL_IMAGE* result = &image;
  const TGL_OUTLINE box{0, 0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f};
  ASSERT_EQ(GDI_Render2(gdi_, 1, &box, 1, 90, 100, &result), 0);
  ASSERT_NE(result, &image);
  EXPECT_EQ(frame.rows, original.rows);  // nothing copied back
  ASSERT_EQ(result->width, 240);
  ASSERT_EQ(result->height, 320);
  // The pixels are copied out at once, so the checks and the screenshot do not depend on the
  // renderer's buffer. Its size is 720 bytes a row times 320 rows.
  const Picture turned{240, 320, std::vector<uint8_t>(result->pixels, result->pixels + result->size)};
  // Turned clockwise, with no outline in it.
  for (const auto& [x, y] : {std::pair{0, 0}, {239, 319}, {120, 64}, {48, 160}}) {
    // Point (120, 64) comes from (64, 119), where the left edge of the box would run, and (48,
    // 160) from (160, 191), beside its bottom edge. A drawn outline would so be noticed.
    EXPECT_EQ(0, std::memcmp(turned.pixel(x, y), original.pixel(y, 239 - x), 3)) << x << "," << y;
  }
  tgl_test::save_screenshot("raster_render2_rotate90", turned);

  // The call above redirected the pointer, so it is set back to the caller's frame before it
  // serves as input again.
  result = &image;
  ASSERT_EQ(GDI_Render2(gdi_, 0, nullptr, 0, 0, 100, &result), 0);
  ASSERT_EQ(result->width, 320);
  EXPECT_EQ(0, std::memcmp(result->pixels, original.rows.data(), original.rows.size()));

  // Both levels are checked: a pointer to a null image and a null pointer.
  TGL_IMAGE* none = nullptr;
  EXPECT_EQ(GDI_Render2(gdi_, 0, nullptr, 0, 0, 100, &none), TGL_ERROR_NULL_POINTER);
  EXPECT_EQ(GDI_Render2(gdi_, 0, nullptr, 0, 0, 100, nullptr), TGL_ERROR_NULL_POINTER);
}

}  // namespace
