// The main program: the Qt application, the window library's message backend, then the start-up.
#include <dui/runtime.h>
#include <startup.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  // The main window area supplies its maker here once it exists.
  return WinMain(MainWindowFactory());
}
