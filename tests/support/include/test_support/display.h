// Whether window and OpenGL tests have an X11 display (scripts/test runs them under Xvfb).
#pragma once

namespace test_support {

// Tests that need one skip with GTEST_SKIP() when this is false.
bool has_display();

}  // namespace test_support
