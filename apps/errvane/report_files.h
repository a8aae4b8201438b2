// The files of one error report: which dump path is accepted, the day's log copies, and their
// removal at the end.
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// File kinds: bit values, also the keys of the window's maps.
enum ReportFileKind : int {
  kMainLog = 1,
  kJWAppLog = 2,
  kImgProLog = 4,
  kDumpFile = 8,
  kCameraLog = 16,
};

struct ReportFiles {
  // In the order added; paths with "/".
  std::vector<std::u16string> files;
  std::map<int, std::u16string> kindPaths;
  int present = 0;

  void Add(int kind, const std::u16string& path);
};

// Errvane sends and then deletes the file it is given, so only a regular ".dmp" file directly
// in the info folder, where the main program writes its dumps, is taken; a link is not, nor a
// file with a second name (a hard link to a file elsewhere).
bool IsAcceptedDumpPath(const std::filesystem::path& dump, const std::filesystem::path& infoFolder);

// Copies the day's logs that exist in logFolder under the same names into tempFolder, and adds
// each copy in the order main, JWApp, image processing, camera. Only regular files with one name
// are read, and only when neither folder is a link; a copy replaces what is at its name (a stale
// copy, a link) through a temporary name and never writes through a link.
void GatherDayLogs(const std::filesystem::path& logFolder, const std::filesystem::path& tempFolder, const std::tm& day,
                   ReportFiles& report);

// Removes every file of the list; a missing one is no error.
void DeleteReportFiles(const ReportFiles& report);
