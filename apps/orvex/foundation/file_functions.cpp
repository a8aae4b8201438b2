// Folder removal and creation, the write test and the small name tests.
#include "file_functions.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <shell/open.h>
#include <win/text.h>

#include "app_paths.h"
#include "logger.h"
#include "program_globals.h"
#include "public_data.h"

namespace {

// Removes, makes, probes and lists files and folders, turning UTF-16 paths into UTF-8 before each
// system call. DeleteFolderTree and __mkdir refuse a path that does not start with "/", so an
// empty setting cannot reach the disk. ResetWorkFolders runs both over the folders named in
// g_appPaths, which must be filled before it is called. Results come back as return values; failed
// removals and creations are also logged.
bool is_absolute(const std::u16string& path) { return !path.empty() && path.front() == u'/'; }

// The slash stays on the result so that a name can be appended directly: "/a/b.jpg" gives "/a/",
// and a bare "b.jpg" gives "./".
std::u16string folder_of(const std::u16string& filePath) {
  const std::size_t slash = filePath.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string(u"./") : filePath.substr(0, slash + 1);
}

}  // namespace

bool DeleteFolderTree(const std::u16string& folder) {
  if (!is_absolute(folder)) return false;
  std::error_code failure;
  // The error_code overload reports a failure instead of throwing. A folder that does not exist is
  // no error, so removing it twice succeeds both times.
  std::filesystem::remove_all(win::utf16_to_utf8(folder), failure);
  if (failure) {
    g_logger.LogError("[%s--%d]Removing %s Failed---%s", "DeleteFolderTree", __LINE__,
                      CPublicData::WideToAnsi(folder).c_str(), failure.message().c_str());
    return false;
  }
  return true;
}

bool __mkdir(const std::u16string& folder) {
  if (!is_absolute(folder)) return false;
  const std::string path = win::utf16_to_utf8(folder);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  // The process umask narrows 0777. A missing parent makes the call fail, so parents have to be
  // made first.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  g_logger.LogError("[%s--%d]_mkdir For %s Failed---GLE = %d", "__mkdir", __LINE__,
                    CPublicData::WideToAnsi(folder).c_str(), errno);
  return false;
}

bool ResetWorkFolders() {
  const std::u16string* const folders[] = {&g_appPaths.sourcesFolder,   &g_appPaths.linesFolder,
                                           &g_appPaths.baseFolder,      &g_appPaths.base4impFolder,
                                           &g_appPaths.thumbnailFolder, &g_appPaths.manualFolder};
  // Each removal has finished when it returns, so no folder is made while its old tree goes.
  for (const std::u16string* folder : folders) DeleteFolderTree(*folder);
  bool is_made = false;
  for (const std::u16string* folder : folders) is_made = __mkdir(*folder);
  return is_made;
}

int TestFileWritable(const std::u16string& filePath) {
  const std::string folder = win::utf16_to_utf8(folder_of(filePath));
  std::string probe_folder = folder + "tempFolderforTest.XXXXXX";
  // mkdtemp replaces the six X in place, so the same string afterwards names the folder to remove.
  if (::mkdtemp(probe_folder.data()) == nullptr) return 0;
  ::rmdir(probe_folder.c_str());
  // For "/a/b.bmp" the probe is "/a/b.bmp." plus six characters, created only under a name not yet
  // in use.
  std::string probe_file = win::utf16_to_utf8(filePath) + ".XXXXXX";
  const int descriptor = ::mkostemp(probe_file.data(), O_CLOEXEC);
  if (descriptor < 0) return 0;
  ::close(descriptor);
  ::unlink(probe_file.c_str());
  return 1;
}

bool FolderHasJpgFiles(const std::string& folder) {
  DIR* listing = ::opendir(win::narrow_to_utf8(folder).c_str());
  if (listing == nullptr) return false;
  bool is_found = false;
  while (!is_found) {
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The first dot decides, and case counts: "a.jpg" matches, while "a.b.jpg" yields "b.jpg" and
    // "a.JPG" yields "JPG", which do not.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) continue;
    const std::string_view extension = name.substr(dot + 1);
    if (extension != "jpg" && extension != "jpeg") continue;
    struct stat info {};
    const std::string path = win::narrow_to_utf8(folder) + "/" + std::string(name);
    // stat follows links, so a link to a picture counts, while a folder named "x.jpg" does not.
    // The first hit ends the loop.
    is_found = ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }
  ::closedir(listing);
  return is_found;
}

int CheckFileOpenable(const std::u16string& filePath) {
  const int descriptor = ::open(win::utf16_to_utf8(filePath).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  ::close(descriptor);
  return 0;
}

std::u16string GetFileNameFromPath(const std::u16string& path) {
  // A path ending in "/" gives an empty name.
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}


bool ShowFileInExplorer(const std::u16string& filePath) { return shell::ShowInFileManager(filePath); }

bool OpenFolder(const std::u16string& folder) { return shell::OpenWithDefaultApplication(folder); }

int NextThumbnailIndex() { return g_nThumbnailIndex.fetch_add(1); }

int IntToString(int value, char16_t* buffer) {
  // The longest value, -2147483648, takes 11 characters. to_chars adds no terminator, so the loop
  // stops at its end pointer and the zero is written separately.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  int count = 0;
  for (const char* at = digits; at != end; ++at) buffer[count++] = static_cast<char16_t>(*at);
  buffer[count] = u'\0';
  return count;
}
