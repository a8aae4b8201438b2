// Writes a file under a temporary name beside the target and renames it into place, so that a
// failed or interrupted write never leaves a half-written target.
#pragma once

#include <filesystem>
#include <functional>

// write gets a free temporary name from platform/win's replacing file, which keeps the target's
// extension (writers that choose the format by extension see the same one), and creates the file
// there (with O_EXCL where it can). True when written and renamed; the temporary is removed on
// failure.
bool WriteReplacing(const std::filesystem::path& target,
                    const std::function<bool(const std::filesystem::path& temporary)>& write);
