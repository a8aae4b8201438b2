// The error-report program: started by the main program after a crash with the dump's path.
// A path it may not take ends it at once, without a window. Exit code 0 always.
#include <public_data.h>
#include <dui/runtime.h>

#include <QApplication>

#include "report_program.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  const std::u16string infoFolder = AcceptedInfoFolder(argv[1]);
  if (infoFolder.empty()) return 0;
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  return RunErrorReport(argv[1], infoFolder, CPublicData::GetModulePath());
}
