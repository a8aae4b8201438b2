// Whole-file helpers for tests.
#include <test_support/files.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace test_support {

// Reads and writes whole files as raw bytes and lists folders for comparison in tests. A file that
// cannot be opened reads as empty, and an unreadable folder gives no names, so neither can be told
// from a truly empty one.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed before the state is tested, since a failure may appear only when the buffer is written
  // out.
  return static_cast<bool>(out.flush());
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  // Folder iteration has no fixed order, and tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::u16string u16(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace test_support
