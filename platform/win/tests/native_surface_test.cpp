// The per-window native-surface entry: set, read through each call, gone with the window.
#include <gtest/gtest.h>

#include <win/messages.h>
#include <win/native_surface.h>

namespace {

// Exercises the table of callbacks that ties a window to its native surface. A test registers an
// entry for a window handle, and the free functions then look the entry up by that handle and
// forward to its callbacks. They report failure when the window has no entry, when the entry lacks
// the callback, or when the window has been destroyed. No message loop runs here, since the calls
// reach the callbacks directly.
TEST(NativeSurface, CallsReachTheEntryOfTheirWindow) {
  const HWND window = win::create_window([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  int captures = 0, releases = 0;
  POINT cursor{-1, -1};
  win::NativeSurface surface;
  // A made-up handle that is only compared, so no real window has to stand behind it.
  surface.render_target = reinterpret_cast<HWND>(std::uintptr_t{0x4242});
  surface.client_size = [] { return SIZE{640, 480}; };
  surface.capture_mouse = [&] { ++captures; };
  surface.release_mouse = [&] { ++releases; };
  surface.set_cursor_position = [&](POINT point) { cursor = point; };
  ASSERT_TRUE(win::set_native_surface(window, surface));

  EXPECT_EQ(win::render_target_of(window), surface.render_target);
  SIZE size{};
  EXPECT_TRUE(win::get_client_size(window, size));
  EXPECT_EQ(size.cx, 640);
  EXPECT_EQ(size.cy, 480);
  EXPECT_TRUE(win::capture_mouse(window));
  EXPECT_TRUE(win::release_mouse(window));
  EXPECT_TRUE(win::set_cursor_position(window, POINT{12, 34}));
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(cursor.x, 12);
  EXPECT_EQ(cursor.y, 34);

  win::destroy_window(window);
  EXPECT_EQ(win::render_target_of(window), nullptr);
  EXPECT_FALSE(win::get_client_size(window, size));
  // The size still held 640 from the successful call, so 0 shows that a failed call clears its
  // output.
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(win::capture_mouse(window));
}

TEST(NativeSurface, WindowWithoutEntryOrUnknownHandleReportsFailure) {
  const HWND window = win::create_window([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  SIZE size{};
  EXPECT_EQ(win::render_target_of(window), nullptr);
  EXPECT_FALSE(win::get_client_size(window, size));
  EXPECT_FALSE(win::release_mouse(window));
  EXPECT_FALSE(win::set_cursor_position(window, POINT{1, 1}));
  // Here the entry exists but its callbacks are empty, a different case from the missing entry
  // above.
  win::set_native_surface(window, win::NativeSurface{});
  EXPECT_FALSE(win::get_client_size(window, size)) << "an entry without a size call";
  win::clear_native_surface(window);
  win::destroy_window(window);
  EXPECT_FALSE(win::set_native_surface(window, win::NativeSurface{}));
}

}  // namespace
