// A private HOME and data folder per test, so the foundation's folders never touch the user's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <win/text.h>

// Gives each test its own folder tree under the system's temporary directory and points HOME and
// XDG_DATA_HOME into it, while XDG_CONFIG_HOME is unset. The process id and the test's name make
// up the folder name, so test programs running side by side do not meet. Tests derive from it and
// use the static helpers for file contents and wide paths.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("orvex-foundation-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id and test name would otherwise leak
    // its files into this test.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    std::filesystem::create_directories(root_ / "data");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    std::error_code ignored;
    // Restores the owner's rights on the root, because a test that took them away would make the
    // removal fail.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& root() const { return root_; }
  static std::u16string wide(const std::filesystem::path& path) { return win::utf8_to_utf16(path.string()); }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Needs ORVEX_SOURCE_DIR in the environment: a path cannot be built from a null pointer.
  static std::filesystem::path source_folder() { return std::getenv("ORVEX_SOURCE_DIR"); }

 private:
  std::filesystem::path root_;
};
