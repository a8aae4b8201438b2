// What the file tests share: a started handle, a scratch folder and images made in code.
#include "file_test_support.h"

#include <test_support/pictures.h>
#include <win/text.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace files_test {

size_t stride(int width, int bits) { return test_support::dib_stride(width, bits); }

std::vector<uint8_t> gradient(int width, int height, int bits) {
  return test_support::gradient_dib(width, height, bits);
}

// The fixed start value gives the same picture on every run. Padding bytes are filled as well,
// unlike in gradient.
std::vector<uint8_t> noise(int width, int height, int bits) {
  std::vector<uint8_t> image = gradient(width, height, bits);
  uint32_t state = 12345;
  for (uint8_t& byte : image) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of this kind of generator repeat after very few
    // steps.
    byte = static_cast<uint8_t>(state >> 24);
  }
  return image;
}

std::u16string u16(const std::string& text) { return win::utf8_to_utf16(text); }

// A file that cannot be opened reads as empty, so comparing with known bytes also catches a
// missing file.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

CommandResult run(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  // -1 stands for a command killed by a signal, and also for a pipe that never opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The order is whatever the file system gives, so compare lists only when one name is expected, or
// sort them first.
std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// A failed ASSERT here skips the test body, but TearDown still runs.
void FilesTest::SetUp() {
  handle_ = TIL_Create();
  ASSERT_NE(handle_, nullptr);
  ASSERT_EQ(TIL_Startup(handle_), 0);
  folder_ = temporary_.path().string();
}

// Cleanup needs the handle that Delete ends, so it comes first.
void FilesTest::TearDown() {
  TIL_Cleanup(handle_);
  TIL_Delete(handle_);
}

}  // namespace files_test
