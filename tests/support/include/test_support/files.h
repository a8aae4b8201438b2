// Whole files in and out, a folder's names, and paths as the libraries' UTF-16 arguments.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Replaces the file with bytes; false when it cannot be written.
bool write_file(const std::filesystem::path& path, std::string_view bytes);
// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);
// The path as UTF-16 text, the form the libraries' wide-character functions take.
std::u16string u16(const std::filesystem::path& path);

}  // namespace test_support
