#include "file_test_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace files_test {

size_t stride(int width, int bits) { return static_cast<size_t>((static_cast<int64_t>(width) * bits + 31) / 32 * 4); }

std::vector<uint8_t> gradient(int width, int height, int bits) {
  std::vector<uint8_t> image(stride(width, bits) * static_cast<size_t>(height), 0);
  const size_t row_bytes = (static_cast<size_t>(width) * bits + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < row_bytes; ++i)
      image[static_cast<size_t>(y) * stride(width, bits) + i] =
          static_cast<uint8_t>((i * 255 / (row_bytes > 1 ? row_bytes - 1 : 1) + static_cast<size_t>(y) * 3) & 0xFF);
  return image;
}

std::vector<uint8_t> noise(int width, int height, int bits) {
  std::vector<uint8_t> image = gradient(width, height, bits);
  uint32_t state = 12345;
  for (uint8_t& byte : image) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return image;
}

std::u16string u16(const std::string& text) {
  const Block converted(reinterpret_cast<unsigned char*>(TUL_UTF8_To_UNICODE(text.c_str())));
  return reinterpret_cast<const char16_t*>(converted.get());
}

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
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

void FilesTest::SetUp() {
  handle_ = TIL_Create();
  ASSERT_NE(handle_, nullptr);
  ASSERT_EQ(TIL_Startup(handle_), 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "til-files-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
}

void FilesTest::TearDown() {
  TIL_Cleanup(handle_);
  TIL_Delete(handle_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

FileSizeLimit::FileSizeLimit(uint64_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  previous_soft_ = current.rlim_cur;
  current.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  current.rlim_cur = previous_soft_;
  setrlimit(RLIMIT_FSIZE, &current);
}

}  // namespace files_test
