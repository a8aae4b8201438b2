// The raster renderer's seal and item drawing, and presenting into memory windows.
#include <cairo.h>
#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "golden.h"

namespace {

using tgl_test::Picture;

// SetUp only creates the handle, because each test starts it at its own size. TearDown also runs
// after a failed ASSERT, and cleaning up a handle that never started does no harm.
class TglRasterExtras : public ::testing::Test {
 protected:
  void SetUp() override { gdi_ = GDI_Create(); }
  void TearDown() override {
    GDI_Cleanup(gdi_);
    GDI_Delete(gdi_);
  }

  // A PNG of one colour (alpha included) written with cairo.
  std::string solid_png(const std::string& name, int width, int height, double r, double g, double b, double a) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    // The surface keeps its own reference, so it outlives the drawing context and can still be
    // written to the file.
    cairo_destroy(cr);
    const std::string path = (folder_ / name).string();
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
  }

  GDI_HANDLE gdi_ = nullptr;
  // Members are initialised in the order they are declared, so the folder must stand before
  // folder_, which is bound to its path.
  test_support::TemporaryFolder temporary_;
  const std::filesystem::path& folder_ = temporary_.path();
};

// The seal's position is given in percent of the frame, so 0 to 99 is accepted and 100 or -1 is
// refused. The last case passes the checks and gives 0 although its file does not exist.
TEST_F(TglRasterExtras, SealArgumentChecks) {
  ASSERT_EQ(GDI_Startup(gdi_, 100, 100, nullptr), 0);
  // The test frame serves only to work out the row length: 300 bytes for 100 pixels, already a
  // multiple of 4, so 30000 bytes in all.
  std::vector<uint8_t> rows(std::size_t(tgl_test::test_frame(100, 100).stride()) * 100);
  TGL_IMAGE frame{0, 0, 24, 100, 100, 3, rows.data()};
  struct Case {
    int width, height, bits, x, y;
    int expected;
  };
  const Case cases[] = {
      {100, 100, 24, 100, 0, 4}, {100, 100, 24, 0, 100, 4}, {100, 100, 24, -1, 0, 4},  {0, 100, 24, 0, 0, 4},
      {100, 100, 16, 0, 0, 4},   {100, 100, 32, 0, 0, 4},   {100, 100, 24, 99, 99, 0},
  };
  for (const Case& c : cases) {
    TGL_IMAGE f = frame;
    f.width = c.width;
    f.height = c.height;
    f.bits = c.bits;
    EXPECT_EQ(GDI_AddSeal(gdi_, &f, c.x, c.y, 255, u"/no/such/seal.png"), c.expected) << c.x << " " << c.bits;
  }
  EXPECT_EQ(GDI_AddSeal(gdi_, nullptr, 0, 0, 255, u"a.png"), TGL_ERROR_NULL_POINTER);
  EXPECT_EQ(GDI_AddSeal(gdi_, &frame, 0, 0, 255, nullptr), TGL_ERROR_NULL_POINTER);
}

// At 90 percent of 1000 the seal starts at x 900, which leaves 100 of the 300 pixels it wants.
// Only its width shrinks; the height stays 50, so it covers y 20 to 69.
TEST_F(TglRasterExtras, SealIsSqueezedIntoTheRoomLeft) {
  const std::string seal = solid_png("seal.png", 300, 50, 1, 0, 0, 1);
  ASSERT_EQ(GDI_Startup(gdi_, 1000, 200, nullptr), 0);
  Picture frame = tgl_test::test_frame(1000, 200);
  const Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 1000, 200, 3, frame.rows.data()};
  // Each byte becomes one UTF-16 unit, which gives the right path as long as it is plain ASCII.
  const std::u16string path(seal.begin(), seal.end());
  ASSERT_EQ(GDI_AddSeal(gdi_, &image, 90, 10, 255, path.c_str()), 0);
  // x 900 and y 20 onwards: 100 wide (all the room left), 50 high.
  const uint8_t red[3] = {0, 0, 255};
  // These points lie just inside the box and the next ones just outside it, so the border pixels
  // themselves are not judged.
  for (const auto& [x, y] : {std::pair{901, 21}, {998, 68}, {950, 45}}) {
    EXPECT_EQ(0, std::memcmp(frame.pixel(x, y), red, 3)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{898, 40}, {950, 18}, {950, 72}, {100, 100}}) {
    EXPECT_EQ(0, std::memcmp(frame.pixel(x, y), original.pixel(x, y), 3)) << x << "," << y;
  }
  tgl_test::save_screenshot("raster_seal_squeezed", frame);
}

// White on black makes the level of a stamped pixel equal to the opacity. Only the low byte of the
// opacity counts: 0x180 is 384, and its low byte 0x80 gives 128.
TEST_F(TglRasterExtras, SealOpacityAndDepths) {
  const std::string seal = solid_png("white.png", 20, 20, 1, 1, 1, 1);
  const std::u16string path(seal.begin(), seal.end());
  ASSERT_EQ(GDI_Startup(gdi_, 40, 40, nullptr), 0);
  struct Case {
    int bits, opacity;
    int expected_level;  // of the stamped area on a black frame
  };
  for (const Case c :
       {Case{24, 255, 255}, Case{24, 128, 128}, Case{8, 255, 255}, Case{8, 0x180, 128}, Case{1, 255, 255}}) {
    // Rows are padded to 32 bits: 40 pixels take 120 bytes at 24 bits, 40 at 8 bits, and 8 at 1
    // bit, where 5 would hold the pixels.
    const int stride = (40 * c.bits + 31) / 32 * 4;
    std::vector<uint8_t> rows(std::size_t(stride) * 40, 0);
    TGL_IMAGE frame{0, int(rows.size()), c.bits, 40, 40, 3, rows.data()};
    // At 50 percent of 40 the 20 by 20 seal covers 20 to 39 both ways, so pixel (30, 30) is inside
    // and (10, 10) outside.
    ASSERT_EQ(GDI_AddSeal(gdi_, &frame, 50, 50, c.opacity, path.c_str()), 0);
    int inside = 0, outside = 0;
    // White and black have equal channels, so one byte of a 24-bit pixel is enough to read its
    // level.
    switch (c.bits) {
      case 24:
        inside = rows[std::size_t(30) * stride + 3 * 30];
        outside = rows[std::size_t(10) * stride + 3 * 10];
        break;
      case 8:
        inside = rows[std::size_t(30) * stride + 30];
        outside = rows[std::size_t(10) * stride + 10];
        break;
      default:
        // The leftmost pixel is the highest bit of its byte. The shift binds tighter than the
        // mask, and the factor 255 puts a single bit on the same scale as the other depths.
        inside = (rows[std::size_t(30) * stride + 3] >> 1 & 1) * 255;   // x 30 is bit 1 of byte 3
        outside = (rows[std::size_t(10) * stride + 1] >> 5 & 1) * 255;  // x 10 is bit 5 of byte 1
    }
    EXPECT_NEAR(inside, c.expected_level, 2) << c.bits << " bits, opacity " << c.opacity;
    EXPECT_EQ(outside, 0) << c.bits;
  }
}

// A seal that cannot be read is not an error to the caller: the call gives 0 and no pixel changes,
// whether the file holds junk or is missing.
TEST_F(TglRasterExtras, UnreadableSealLeavesTheFrameAsItWas) {
  const std::string junk = (folder_ / "junk.png").string();
  FILE* file = std::fopen(junk.c_str(), "wb");
  std::fputs("not a picture", file);
  // Closing the file flushes the text to disk before the renderer opens it.
  std::fclose(file);
  ASSERT_EQ(GDI_Startup(gdi_, 64, 48, nullptr), 0);
  Picture frame = tgl_test::test_frame(64, 48);
  const Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 64, 48, 3, frame.rows.data()};
  for (const std::string& path : {junk, (folder_ / "missing.png").string()}) {
    const std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(GDI_AddSeal(gdi_, &image, 10, 10, 255, wide.c_str()), 0);
    EXPECT_EQ(frame.rows, original.rows);
  }
}

// Rows of the picture that hold any pixel brighter than the background, grouped into bands.
std::vector<std::pair<int, int>> ink_bands(const Picture& picture, int& rightmost) {
  std::vector<std::pair<int, int>> bands;
  // The caller's old value is dropped, so a picture without ink leaves -1 here.
  rightmost = -1;
  for (int y = 0; y < picture.height; ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width; ++x) {
      // The green channel stands for brightness, and the limit of 100 skips the faint edge pixels
      // of the glyphs.
      if (picture.pixel(x, y)[1] > 100) {
        ink = true;
        rightmost = std::max(rightmost, x);
      }
    }
    if (!ink) continue;
    // A row extends the last band only when it follows it directly. Ink in rows 3, 4, 5 and 9
    // gives the bands 3 to 5 and 9 to 9.
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.push_back({y, y});
    }
  }
  return bands;
}

TEST_F(TglRasterExtras, ItemsBreakIntoLinesAtTheBoxWidth) {
  ASSERT_EQ(GDI_Startup(gdi_, 300, 200, nullptr), 0);
  std::vector<uint8_t> bits(std::size_t(tgl_test::test_frame(300, 200).stride()) * 200, 0);
  TGL_TEXT item{};
  TGL_Text_Add(&item, 0, 0, u"MMMMMMMMMMMMMMMMMMMMMMMM", 0, 0, 0, 255, 255, 255, 255);
  // The box and font height are set after TGL_Text_Add, so nothing it stores can replace them. The
  // box is 100 pixels wide.
  item.left = 20;
  item.top = 10;
  item.right = 120;
  item.bottom = 30;  // the bottom does not limit the lines
  // As in a Windows LOGFONT, a negative height asks for the character height, here 16 pixels, not
  // the cell height.
  item.font.lfHeight = -16;
  ASSERT_EQ(GDI_RenderEx(gdi_, 300, 200, bits.data(), 1, &item, nullptr, nullptr), 0);
  Picture picture{300, 200, bits};
  tgl_test::save_screenshot("raster_items_wrapped", picture);
  int rightmost = 0;
  const auto bands = ink_bands(picture, rightmost);
  ASSERT_GE(bands.size(), 3u);
  // Each line ends with the first character that reaches 100 pixels: past the box by less than one M.
  EXPECT_GE(rightmost, 119);
  EXPECT_LT(rightmost, 120 + 16);
  EXPECT_GT(bands.back().first, 30);

  // Without a box the whole text is one line from (left, top).
  item.right = 0;
  // The wrapped lines are still in the buffer and would be counted as extra bands if it were not
  // cleared.
  std::fill(bits.begin(), bits.end(), 0);
  ASSERT_EQ(GDI_RenderEx(gdi_, 300, 200, bits.data(), 1, &item, nullptr, nullptr), 0);
  picture.rows = bits;
  EXPECT_EQ(ink_bands(picture, rightmost).size(), 1u);
  EXPECT_GT(rightmost, 200);
}

TEST_F(TglRasterExtras, ItemsDrawAPictureIntoItsBox) {
  const std::string green = solid_png("green.png", 10, 10, 0, 1, 0, 1);
  ASSERT_EQ(GDI_Startup(gdi_, 100, 100, nullptr), 0);
  std::vector<uint8_t> bits(std::size_t(300) * 100, 0);
  const RECT box{10, 20, 60, 40};
  EXPECT_EQ(GDI_RenderEx(gdi_, 100, 100, bits.data(), 0, nullptr, &box, green.c_str()), 0);
  // Pixel (30, 30) is inside the box, but a 10 by 10 picture drawn unscaled from its corner would
  // end at x 19 and y 29. Row 50 lies below the bottom edge at 40.
  EXPECT_EQ(bits[std::size_t(30) * 300 + 3 * 30 + 1], 255);
  EXPECT_EQ(bits[std::size_t(50) * 300 + 3 * 30 + 1], 0);
  EXPECT_EQ(GDI_RenderEx(gdi_, 100, 100, nullptr, 0, nullptr, nullptr, nullptr), TGL_ERROR_NULL_POINTER);
  EXPECT_EQ(GDI_RenderEx(gdi_, 0, 100, bits.data(), 0, nullptr, nullptr, nullptr), TGL_ERROR_INVALID_SIZE);
}

TEST(TglRasterMemoryWindow, PresentsFollowsResizeAndNoticesTheWindowGoingAway) {
  // The surface is held by a pointer so that the test can destroy it while the renderer is still
  // started on its window.
  auto surface = std::make_unique<tgl::MemorySurface>(160, 120);
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_EQ(GDI_Startup(gdi, 1, 1, surface->window()), 0);  // the window's size wins
  Picture frame = tgl_test::test_frame(160, 120);
  const Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 160, 120, 3, frame.rows.data()};
  ASSERT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  EXPECT_EQ(frame.rows, original.rows);  // window mode copies nothing back
  EXPECT_EQ(surface->pixels(), original.rows);
  EXPECT_EQ(surface->presented_count(), 1);

  surface->resize(80, 60);
  // No new frame is passed: the update draws the last picture again at the window's new size.
  ASSERT_EQ(GDI_Update(gdi), 0);
  const Picture shown{80, 60, surface->pixels()};
  EXPECT_EQ(0, std::memcmp(shown.pixel(7, 5), "\xFF\xFF\xFF", 3));  // the white marker, halved

  // With the window gone, drawing gives an error code, yet clean-up and deletion must still
  // succeed.
  surface.reset();
  EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &image), TGL_ERROR_WINDOW);
  EXPECT_EQ(GDI_Update(gdi), TGL_ERROR_WINDOW);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

TEST(TglRasterMemoryWindow, ZeroSizeAndUnknownWindowsGiveCodes) {
  tgl::MemorySurface empty(0, 0);
  GDI_HANDLE gdi = GDI_Create();
  // The window's size counts and not the 10 by 10 passed in, so an empty window is refused.
  EXPECT_EQ(GDI_Startup(gdi, 10, 10, empty.window()), TGL_ERROR_INVALID_SIZE);
  // Neither a memory surface nor an X11 window.
  EXPECT_EQ(GDI_Startup(gdi, 10, 10, reinterpret_cast<HWND>(uintptr_t(0x7FFFFFF0))), TGL_ERROR_WINDOW);
  // Both starts failed, so there is nothing to clean up before the handle is deleted.
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

}  // namespace
