// The display check for X11 tests.
#include <test_support/display.h>

#include <cstdlib>

namespace test_support {

bool has_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

}  // namespace test_support
