// Frames, a started handle and external programs for the file benchmarks.
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

TIL_HANDLE handle() {
  // Built on the first call and shared from then on, so callers must not delete it.
  static const TIL_HANDLE started = [] {
    const TIL_HANDLE created = TIL_Create();
    TIL_Startup(created);
    return created;
  }();
  return started;
}

std::vector<uint8_t> camera_frame(int width, int height) {
  // Rows are padded to four bytes: width 1240 gives 3720, exactly 1240 * 3, while 1241 gives 3724,
  // one byte more than its pixels.
  const size_t stride = static_cast<size_t>((width * 24 + 31) / 32 * 4);
  std::vector<uint8_t> frame(stride * static_cast<size_t>(height));
  // A fixed seed makes every run produce the same frame. It must not be zero, or the xorshift
  // below would stay at zero.
  uint32_t state = 2463534242u;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = frame.data() + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Light stays within 120 to 248 and texture within -8 to 7, so the bytes lie between 87 and
      // 255 and the casts never wrap.
      const int light = 120 + (x * 100) / width + (y * 30) / height;
      const int texture = static_cast<int>(state & 15) - 8;
      row[x * 3] = static_cast<uint8_t>(light + texture);
      row[x * 3 + 1] = static_cast<uint8_t>(light - 10 + texture);
      row[x * 3 + 2] = static_cast<uint8_t>(light - 25 + texture);
    }
  }
  return frame;
}

int run_program(const std::vector<std::string>& arguments, const std::string& output_file) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output_file.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error instead of setting errno.
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
