// Starting and stopping the test's own Xvfb server.
#include "test_support/private_display.h"

#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Forks an Xvfb that picks a free display itself and reports its number through a pipe. The
// constructor blocks on that pipe before it sets DISPLAY, so clients started afterwards find a
// server that answers. When the start fails, server_ is -1 and DISPLAY is left alone; the
// destructor restores DISPLAY either way.
PrivateDisplay::PrivateDisplay(const char* screen) {
  if (const char* display = std::getenv("DISPLAY")) {
    had_display_ = true;
    saved_display_ = display;
  }
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string fd = std::to_string(pipe_ends[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see end of file when Xvfb
  // cannot start.
  close(pipe_ends[1]);
  if (child < 0) {
    close(pipe_ends[0]);
    return;
  }
  server_ = child;
  // The server writes its display number once it accepts connections.
  char number[32] = {};
  std::size_t length = 0;
  // The number may arrive in pieces, so reading goes on to the newline; the last byte stays zero
  // as terminator.
  while (length + 1 < sizeof number) {
    const ssize_t got = read(pipe_ends[0], number + length, sizeof number - 1 - length);
    if (got <= 0) break;
    length += std::size_t(got);
    if (std::memchr(number, '\n', length) != nullptr) break;
  }
  close(pipe_ends[0]);
  if (length == 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
    return;
  }
  number[std::strcspn(number, "\n")] = '\0';
  setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  if (had_display_) {
    setenv("DISPLAY", saved_display_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace test_support
