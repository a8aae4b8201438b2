// Renderer handles: null handles, threads, start-up codes, bad frames and clamped zooms.
#include <gtest/gtest.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "golden.h"

namespace {

// The temporary thread is joined before the function returns, so the write to result is finished
// and visible when it is read, and whatever the call captured by reference is still alive.
int on_other_thread(const std::function<int()>& call) {
  int result = -1;
  std::thread([&] { result = call(); }).join();
  return result;
}

TEST(TglHandles, NullHandlesGiveTwo) {
  // Non-null objects for the calls that take a frame or pixels, so that a 2 from them points to
  // the handle and not to another null argument.
  TGL_IMAGE frame{};
  TGL_IMAGE* frame_pointer = &frame;
  uint8_t bits[4] = {};
  const std::vector<std::function<int()>> calls = {
      [] { return TGL_Delete(nullptr); },
      [] { return GDI_Delete(nullptr); },
      [] { return GDI_Startup(nullptr, 10, 10, nullptr); },
      [] { return GDI_Cleanup(nullptr); },
      [&] { return GDI_Render(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &frame); },
      [&] { return GDI_Render2(nullptr, 0, nullptr, 0, 0, 100, &frame_pointer); },
      [&] { return GDI_RenderEx(nullptr, 1, 1, bits, 0, nullptr, nullptr, nullptr); },
      [] { return GDI_Update(nullptr); },
      [&] { return GDI_AddSeal(nullptr, &frame, 0, 0, 255, u"x.png"); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 2) << "call " << i;
}

// A handle belongs to the thread that created it. Even the calls that would be refused on the
// right thread, such as a second start or a render with a null frame, must give 3 here.
TEST(TglHandles, RasterHandleRefusesOtherThreadsAndStaysAlive) {
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_NE(gdi, nullptr);
  ASSERT_EQ(GDI_Startup(gdi, 64, 48, nullptr), 0);
  tgl_test::Picture frame = tgl_test::test_frame(64, 48);
  // The size is the whole padded buffer: 64 pixels make rows of 192 bytes, and 48 rows make 9216.
  // Format 3 means blue first, the order Picture uses.
  TGL_IMAGE image{0, int(frame.rows.size()), 24, 64, 48, 3, frame.rows.data()};
  TGL_IMAGE* image_pointer = &image;
  const std::vector<std::function<int()>> calls = {
      [&] { return GDI_Delete(gdi); },
      [&] { return GDI_Startup(gdi, 10, 10, nullptr); },
      [&] { return GDI_Cleanup(gdi); },
      [&] { return GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, nullptr); },
      [&] { return GDI_Render2(gdi, 0, nullptr, 0, 0, 100, &image_pointer); },
      [&] { return GDI_RenderEx(gdi, 64, 48, frame.rows.data(), 0, nullptr, nullptr, nullptr); },
      [&] { return GDI_Update(gdi); },
      [&] { return GDI_AddSeal(gdi, nullptr, 0, 0, 255, nullptr); },
  };
  // The list starts with GDI_Delete, so a refusal that still freed or stopped the renderer would
  // break the calls after it and the render below.
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(on_other_thread(calls[i]), 3) << "call " << i;
  // Still started and usable on its own thread.
  EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

// Each thread creates, uses and deletes its own handle, because a handle refuses calls from other
// threads. Drawing text in both exercises the font code at the same time.
TEST(TglHandles, HandlesOfDifferentThreadsWorkAtTheSameTime) {
  // The result is returned instead of asserted, because the ASSERT macros of GoogleTest only work
  // in functions that return void.
  auto render_many = [] {
    GDI_HANDLE gdi = GDI_Create();
    if (GDI_Startup(gdi, 80, 60, nullptr) != 0) return false;
    tgl_test::Picture frame = tgl_test::test_frame(80, 60);
    TGL_IMAGE image{0, int(frame.rows.size()), 24, 80, 60, 3, frame.rows.data()};
    TGL_TEXT text{};
    TGL_Text_Add(&text, 3, 12, u"录像 REC", 1, 0, 0, 255, 255, 255, 255);
    bool ok = true;
    // The angles run 0, 90, 180, 270 and repeat, five rounds in all. The composed picture comes
    // back in the frame, so each pass draws on the result of the one before.
    for (int i = 0; i < 20; ++i)
      ok = ok && GDI_Render(gdi, nullptr, &text, 0, 0, 0, nullptr, 0, i % 4 * 90, 100, &image) == 0;
    GDI_Cleanup(gdi);
    GDI_Delete(gdi);
    return ok;
  };
  // Each flag is written by one thread and read only after both joins, so no lock is needed.
  bool first = false, second = false;
  std::thread a([&] { first = render_many(); });
  std::thread b([&] { second = render_many(); });
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// A refused size leaves the handle unstarted: the clean-up after the two refusals finds nothing to
// do, and the next start succeeds. A started handle refuses another start until it is cleaned up.
TEST(TglRasterLifecycle, StartUpCodes) {
  GDI_HANDLE gdi = GDI_Create();
  EXPECT_EQ(GDI_Startup(gdi, 0, 10, nullptr), TGL_ERROR_INVALID_SIZE);
  EXPECT_EQ(GDI_Startup(gdi, 10, -1, nullptr), TGL_ERROR_INVALID_SIZE);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);  // not started: nothing happens
  ASSERT_EQ(GDI_Startup(gdi, 32, 24, nullptr), 0);
  EXPECT_EQ(GDI_Startup(gdi, 64, 64, nullptr), TGL_ERROR_INITIALIZED);
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Startup(gdi, 16, 16, nullptr), 0);  // started again after a clean-up
  EXPECT_EQ(GDI_Cleanup(gdi), 0);
  EXPECT_EQ(GDI_Delete(gdi), 0);
}

TEST(TglRasterLifecycle, SecondStartUpLeavesTheRendererWorking) {
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_EQ(GDI_Startup(gdi, 40, 30, nullptr), 0);
  ASSERT_EQ(GDI_Startup(gdi, 80, 60, nullptr), TGL_ERROR_INITIALIZED);
  tgl_test::Picture frame = tgl_test::test_frame(40, 30);
  // The render writes its result into the frame's own rows, so the comparison needs a copy taken
  // before it.
  const tgl_test::Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 40, 30, 3, frame.rows.data()};
  ASSERT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 180, 100, &image), 0);
  // A half turn shows the first start-up's size is still in force: the turned frame fills it exactly.
  EXPECT_EQ(0, std::memcmp(frame.pixel(0, 0), original.pixel(39, 29), 3));
  GDI_Cleanup(gdi);
  GDI_Delete(gdi);
}

// The same handle is taken through three states: not started, started and cleaned up. Outside the
// middle one a good frame gives 0 and keeps its pixels.
TEST(TglRasterLifecycle, BadFramesGiveCodesAndIdleHandlesDrawNothing) {
  GDI_HANDLE gdi = GDI_Create();
  tgl_test::Picture frame = tgl_test::test_frame(40, 30);
  const tgl_test::Picture original = frame;
  TGL_IMAGE image{0, 0, 24, 40, 30, 3, frame.rows.data()};
  TGL_TEXT text{};
  TGL_Text_Add(&text, 4, 20, u"X", 0, 0, 0, 255, 255, 255, 255);
  // Not started: the frame is left alone, but bad arguments are still reported.
  EXPECT_EQ(GDI_Render(gdi, &text, &text, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  EXPECT_EQ(frame.rows, original.rows);
  EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, nullptr), TGL_ERROR_NULL_POINTER);

  ASSERT_EQ(GDI_Startup(gdi, 40, 30, nullptr), 0);
  TGL_IMAGE no_pixels = image;
  no_pixels.pixels = nullptr;
  EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &no_pixels), TGL_ERROR_NULL_POINTER);
  struct Case {
    int width, height, size, bits, format;
  };
  // A 40 by 30 frame needs 120 bytes a row and 3600 in all, so a stated size of 100 is too small,
  // while 0 passes as not stated. A side of 1 << 20 gives 3 * 2^40 bytes, far beyond a 32-bit
  // size.
  const Case cases[] = {
      {0, 30, 0, 24, 3},  {40, -2, 0, 24, 3},  {40, 30, 100, 24, 3}, {1 << 20, 1 << 20, 0, 24, 3},
      {40, 30, 0, 8, 3},  {40, 30, 0, 32, 3},   // rows of another depth than the 24 bits drawn
      {40, 30, 0, 24, 8}, {40, 30, 0, 24, -1},  // unknown raw image formats
  };
  // Every case starts from a copy of the good image, so a refusal comes from the listed fields and
  // not from an earlier case.
  for (const Case c : cases) {
    TGL_IMAGE bad = image;
    bad.width = c.width;
    bad.height = c.height;
    bad.size = c.size;
    bad.bits = c.bits;
    bad.format = c.format;
    EXPECT_EQ(GDI_Render(gdi, &text, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &bad), TGL_ERROR_INVALID_SIZE)
        << c.width << "x" << c.height << " size " << c.size << " bits " << c.bits << " format " << c.format;
  }
  // A depth of 0 is taken as well as 24, unlike the 8 and 32 refused above.
  for (const int bits : {0, 24}) {
    TGL_IMAGE good = image;
    good.bits = bits;
    EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &good), 0) << bits;
  }
  // Outline modes that draw one outline with no array, and unknown modes, draw nothing and do not fail.
  for (int mode : {1, 2, 3, 6, 9, -5}) {
    EXPECT_EQ(GDI_Render(gdi, &text, nullptr, 0, 0, 1, nullptr, mode, 0, 100, &image), 0) << mode;
  }
  GDI_Cleanup(gdi);
  // The renders above draw into this frame, so its rows are put back first; otherwise the
  // comparison would see their text.
  frame.rows = original.rows;
  EXPECT_EQ(GDI_Render(gdi, &text, &text, 0, 0, 0, nullptr, 0, 0, 100, &image), 0);
  EXPECT_EQ(frame.rows, original.rows);
  GDI_Delete(gdi);
}

// Without a limit, a zoom of 100000 percent would turn 64 by 48 into 64000 by 48000 pixels, over 9
// GB at 3 bytes each.
TEST(TglRasterLifecycle, ExtremeZoomsAreClampedNotAllocated) {
  GDI_HANDLE gdi = GDI_Create();
  ASSERT_EQ(GDI_Startup(gdi, 64, 48, nullptr), 0);
  tgl_test::Picture frame = tgl_test::test_frame(64, 48);
  TGL_IMAGE image{0, 0, 24, 64, 48, 3, frame.rows.data()};
  for (int zoom : {0, -100, 1, 100000, INT32_MAX}) {
    EXPECT_EQ(GDI_Render(gdi, nullptr, nullptr, 5, -5, 0, nullptr, 0, 90, zoom, &image), 0) << zoom;
  }
  GDI_Cleanup(gdi);
  GDI_Delete(gdi);
}

}  // namespace
