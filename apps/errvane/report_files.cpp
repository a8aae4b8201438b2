// The files of one error report: the accepted dump, the day's log copies and their removal.
#include "report_files.h"

#include <array>
#include <system_error>

#include <online/failure_report.h>
#include <win/text.h>

namespace fs = std::filesystem;

void ReportFiles::Add(int kind, const std::u16string& path) {
  files.push_back(path);
  kindPaths[kind] = path;
  present |= kind;
}

bool IsAcceptedDumpPath(const fs::path& dump, const fs::path& infoFolder) {
  if (dump.empty() || infoFolder.empty() || dump.extension() != ".dmp") return false;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(dump, error))) return false;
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
  for (const auto& log : logs) {
    std::error_code error;
    const fs::path source = logFolder / log.name;
    if (!fs::is_regular_file(source, error)) continue;
    const fs::path copy = tempFolder / log.name;
    if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error)) continue;
    report.Add(log.kind, win::utf8_to_utf16(copy.string()));
  }
}

void DeleteReportFiles(const ReportFiles& report) {
  for (const std::u16string& file : report.files) {
    std::error_code ignored;
    fs::remove(win::utf16_to_utf8(file), ignored);
  }
}
