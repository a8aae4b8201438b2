// Whole-file replacement: a reader sees the old file or the new one, never half of either.
#pragma once

#include <filesystem>
#include <string_view>

#include <sys/stat.h>

// Writes content to a temporary name beside path with the given mode and renames it into
// place. On success fills written (when given) with the new file's status. On failure the
// old file is untouched and the temporary file is gone.
bool replace_file(const std::filesystem::path& path, std::string_view content, mode_t mode,
                  struct stat* written = nullptr);
