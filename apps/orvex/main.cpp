// The main program: the Qt application, the window library's message backend, then the start-up.
#include <dui/runtime.h>
#include <main_window_maker.h>
#include <online/purchase_channel.h>
#include <startup.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  return WinMain(MakeMainWindow, RunPurchaseSurvey);
}
