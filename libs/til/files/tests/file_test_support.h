// What the file tests share: a started handle, a scratch folder, images made in
// code, UTF-16 paths, running the independent checker tools.
#pragma once

#include <til/til.h>
#include <tul/tul.h>

#include <gtest/gtest.h>
#include <test_support/file_size_limit.h>
#include <test_support/temporary_folder.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace files_test {

using Block = tul::Block<unsigned char>;

size_t stride(int width, int bits);

// A raw image whose pixel bytes vary smoothly with x and y (zero padding).
std::vector<uint8_t> gradient(int width, int height, int bits);
// A raw image of pseudo-random pixel bytes, which no coder shrinks much.
std::vector<uint8_t> noise(int width, int height, int bits);

std::u16string u16(const std::string& text);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);

struct CommandResult {
  int status = -1;
  std::string output;
};
// Runs a shell command line built from the test's own paths; stdout and stderr together.
CommandResult run(const std::string& command);

// Names of files in a folder (hidden ones included).
std::vector<std::string> folder_entries(const std::string& folder);

// A started library handle and a scratch folder, per test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::u16string wide(const std::string& name) const { return u16(path(name)); }

  TIL_HANDLE handle_ = nullptr;
  std::string folder_;

 private:
  test_support::TemporaryFolder temporary_;
};

using test_support::FileSizeLimit;

}  // namespace files_test
