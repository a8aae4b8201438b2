// The files of one error report: the accepted dump, the day's log copies and their removal.
#include "report_files.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <file_descriptor.h>
#include <online/failure_report.h>
#include <win/replacing_file.h>
#include <win/text.h>

namespace fs = std::filesystem;

namespace {

// A file of the report is taken only as a regular file with one name: a symbolic link or a
// second name of another file would put that file into the report.
bool IsOwnRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

// The folder itself, not a link in its place (a trailing "/" would follow one).
int OpenOwnFolder(fs::path folder) {
  if (folder.filename().empty()) folder = folder.parent_path();
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(to, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) written += put;
    }
  }
}

// Copies name of the folder open as source to target under a temporary name and a rename, which
// replaces whatever is at target (a link too) instead of writing through it.
bool CopyOwnFile(int source, const std::string& name, const fs::path& target) {
  const FileDescriptor from(::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!from.is_open() || ::fstat(from.get(), &info) != 0 || !IsOwnRegularFile(info)) return false;
  win::ReplacingFile copy(target.string());
  if (!copy.create(0600)) return false;
  const FileDescriptor to(::open(copy.temp_path().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!to.is_open() || !CopyAll(from.get(), to.get())) return false;
  return copy.commit();
}

}  // namespace

void ReportFiles::Add(int kind, const std::u16string& path) {
  files.push_back(path);
  kindPaths[kind] = path;
  present |= kind;
}

bool IsAcceptedDumpPath(const fs::path& dump, const fs::path& infoFolder) {
  if (dump.empty() || infoFolder.empty() || dump.extension() != ".dmp") return false;
  struct stat status {};
  if (::lstat(dump.c_str(), &status) != 0 || !IsOwnRegularFile(status)) return false;
  std::error_code error;
  const fs::path folder = fs::canonical(fs::absolute(dump, error).parent_path(), error);
  if (error) return false;
  const fs::path info = fs::canonical(infoFolder, error);
  return !error && folder == info;
}

void GatherDayLogs(const fs::path& logFolder, const fs::path& tempFolder, const std::tm& day, ReportFiles& report) {
  const std::array<std::string, 4> names = DayLogNames(day);
  const struct {
    int kind;
    const std::string& name;
  } logs[] = {
      {kMainLog, names[kMainDayLog]},
      {kJWAppLog, names[kJWAppDayLog]},
      {kImgProLog, names[kImgProDayLog]},
      {kCameraLog, names[kCameraDayLog]},
  };
  const FileDescriptor source(OpenOwnFolder(logFolder));
  const FileDescriptor target(OpenOwnFolder(tempFolder));
  if (!source.is_open() || !target.is_open()) return;
  for (const auto& log : logs) {
    const fs::path copy = tempFolder / log.name;
    if (CopyOwnFile(source.get(), log.name, copy)) report.Add(log.kind, win::utf8_to_utf16(copy.string()));
  }
}

void DeleteReportFiles(const ReportFiles& report) {
  for (const std::u16string& file : report.files) {
    std::error_code ignored;
    fs::remove(win::utf16_to_utf8(file), ignored);
  }
}
