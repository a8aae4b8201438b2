// The keyboard filter: keys swallowed before the window sees them, removed and put back around a dialog.
#include <win/messages.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KeyboardFilter, SwallowsKeysBeforeTheWindowAndCanBeRemovedAndReinstalled) {
  std::vector<WPARAM> keys_seen;
  std::vector<WPARAM> keys_filtered;
  const HWND window = win::create_window([&](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == WM_KEYDOWN) keys_seen.push_back(wparam);
    if (message == WM_CLOSE) win::post_quit_message(0);
    return 0;
  });
  const auto swallow_delete = [&](UINT, WPARAM key, LPARAM) {
    keys_filtered.push_back(key);
    return key == VK_DELETE;
  };
  const auto run_keys = [&] {
    for (WPARAM key : {VK_LEFT, VK_DELETE}) win::post_message(window, WM_KEYDOWN, key, 0);
    win::post_message(window, WM_USER, VK_DELETE, 0);  // not a key message: never filtered
    win::post_message(window, WM_CLOSE, 0, 0);
    win::run_message_loop();
  };

  win::KeyboardFilterId hook = win::install_keyboard_filter(swallow_delete);
  run_keys();
  EXPECT_EQ(keys_seen, (std::vector<WPARAM>{VK_LEFT}));
  EXPECT_EQ(keys_filtered, (std::vector<WPARAM>{VK_LEFT, VK_DELETE}));

  // Taken down around a modal dialog, then put back.
  ASSERT_TRUE(win::remove_keyboard_filter(hook));
  EXPECT_FALSE(win::remove_keyboard_filter(hook));
  keys_seen.clear();
  run_keys();
  EXPECT_EQ(keys_seen, (std::vector<WPARAM>{VK_LEFT, VK_DELETE}));

  hook = win::install_keyboard_filter(swallow_delete);
  EXPECT_TRUE(win::filter_keyboard(WM_KEYDOWN, VK_DELETE, 0));
  EXPECT_FALSE(win::filter_keyboard(WM_KEYDOWN, VK_RIGHT, 0));
  win::remove_keyboard_filter(hook);
  win::destroy_window(window);
}

}  // namespace
