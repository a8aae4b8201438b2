// The error-report program: takes the dump the main program left after a crash, gathers the
// day's logs beside it, and removes the copies and the dump at the end. Exit code 0 always.
#include <ctime>
#include <filesystem>

#include <app_paths.h>
#include <public_data.h>
#include <win/text.h>

#include "report_files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  GetKnownFolders();
  const std::u16string infoFolder = CPublicData::GetInfoPath();
  const fs::path dump = argv[1];
  if (infoFolder.empty() || !IsAcceptedDumpPath(dump, win::utf16_to_utf8(infoFolder))) return 0;

  ReportFiles report;
  const std::u16string tempFolder = CPublicData::GetTavoTempPath();
  if (!tempFolder.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    GatherDayLogs(win::utf16_to_utf8(infoFolder + u"QJ_log/"), win::utf16_to_utf8(tempFolder), day, report);
  }
  report.Add(kDumpFile, win::utf8_to_utf16(dump.string()));

  DeleteReportFiles(report);
  return 0;
}
