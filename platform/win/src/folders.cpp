// The XDG folders, the documents folder from user-dirs.dirs, the program folder and the private runtime folder.
#include <win/folders.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace win {
namespace {

// An environment variable that holds an absolute path, as the XDG rules require.
std::filesystem::path absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value gives an empty path, which the callers take as the sign to
  // use their default.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// The value of KEY="..." in user-dirs.dirs, with $HOME expanded; empty when absent.
std::filesystem::path user_dir_entry(const std::string& key) {
  std::filesystem::path config = absolute_from_environment("XDG_CONFIG_HOME");
  if (config.empty()) config = home_folder() / ".config";
  std::ifstream file(config / "user-dirs.dirs");
  std::string line;
  // The prefix includes the equals sign and the opening quote, so a key that is merely the start
  // of a longer one does not match.
  const std::string prefix = key + "=\"";
  while (std::getline(file, line)) {
    // A search limited to position 0 is a starts-with test, so commented-out and indented entries
    // are passed over.
    if (line.rfind(prefix, 0) != 0) continue;
    const auto end = line.find('"', prefix.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // With the home folder /home/u, "$HOME/Docs" becomes "/home/u/Docs"; substr(5) drops the five
    // characters of $HOME.
    if (value.rfind("$HOME", 0) == 0) return home_folder().string() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    // The first line with the key decides: an empty or relative value ends the search, and
    // documents_folder falls back to its default.
    return {};
  }
  return {};
}

std::system_error runtime_folder_error(int error, const std::filesystem::path& folder, const char* what) {
  return std::system_error(error, std::generic_category(), "runtime folder " + folder.string() + ": " + what);
}

}  // namespace

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // Without an absolute HOME, the password database entry of the real user id decides, and the
  // root folder is the last resort.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return "/";
}

std::filesystem::path data_home_folder() {
  std::filesystem::path folder = absolute_from_environment("XDG_DATA_HOME");
  return folder.empty() ? home_folder() / ".local" / "share" : folder;
}

std::filesystem::path documents_folder() {
  std::filesystem::path folder = user_dir_entry("XDG_DOCUMENTS_DIR");
  return folder.empty() ? home_folder() / "Documents" : folder;
}

std::filesystem::path program_folder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

// Makes the folder if needed and checks it again on each call, throwing std::system_error when it
// cannot be used; NamedLock's constructor turns that exception into its error text.
std::filesystem::path runtime_folder() {
  std::filesystem::path base = absolute_from_environment("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      base.empty() ? std::filesystem::path("/tmp") / ("tavo-orvex-" + std::to_string(getuid())) : base / "tavo-orvex";

  // EEXIST says only that something has this name, so the checks below must run for an old folder
  // as well as a new one.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw runtime_folder_error(errno, folder, "cannot be created");
  }
  struct stat status {};
  // lstat does not follow a symbolic link, so a link placed here fails the directory test even
  // when it points to a directory.
  if (lstat(folder.c_str(), &status) != 0) throw runtime_folder_error(errno, folder, "cannot be read");
  if (!S_ISDIR(status.st_mode)) throw runtime_folder_error(ENOTDIR, folder, "is not a directory");
  if (status.st_uid != getuid()) throw runtime_folder_error(EPERM, folder, "belongs to another user");
  // An existing folder may have a wider mode, and a umask may have narrowed a new one; 0755, for
  // example, is set back to 0700.
  if ((status.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    throw runtime_folder_error(errno, folder, "cannot be made private");
  }
  return folder;
}

}  // namespace win
