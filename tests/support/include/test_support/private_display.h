// An Xvfb server of the test's own: its screen, stacking and pointer belong to the test alone, not
// to the other tests that share the display of the test run.
#pragma once

#include <string>

#include <sys/types.h>

namespace test_support {

class PrivateDisplay {
 public:
  // Starts "Xvfb -screen 0 <screen>" on a free display and points DISPLAY at it.
  explicit PrivateDisplay(const char* screen = "1920x1080x24");
  // Stops the server and gives DISPLAY back.
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool is_running() const { return server_ > 0; }

 private:
  pid_t server_ = -1;
  bool had_display_ = false;
  std::string saved_display_;
};

}  // namespace test_support
