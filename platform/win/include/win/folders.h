// The folders the programs use on Linux.
#pragma once

#include <filesystem>

namespace win {

// The user's home ($HOME, else the password database).
std::filesystem::path home_folder();
// Roaming application data: $XDG_DATA_HOME, default ~/.local/share.
std::filesystem::path data_home_folder();
// The XDG documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), default ~/Documents.
std::filesystem::path documents_folder();
// The folder of the running executable, where the build puts the resources as well.
std::filesystem::path program_folder();

// The private runtime folder for named locks and message pipes, made on first use with
// mode 0700: $XDG_RUNTIME_DIR/tavo-orvex, or /tmp/tavo-orvex-<uid> when that is unset.
// Throws std::system_error with a clear message when it cannot be made, or when an
// existing one is not a directory owned by this user (nobody else may plant sockets there).
std::filesystem::path runtime_folder();

}  // namespace win
