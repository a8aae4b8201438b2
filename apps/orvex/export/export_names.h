// Output names of the per-page exports: each page's file title with the new extension, made
// unique within one export.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// folder / (title + extension) for each source in order; a title an earlier page already used
// gets "_2", "_3" ... so that no page overwrites another page's file.
std::vector<std::filesystem::path> OutputPathsByTitle(const std::vector<std::u16string>& sources,
                                                      const std::filesystem::path& folder,
                                                      const std::string& extension);

// True when both name the same folder once links, "." and ".." are resolved.
bool IsSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
