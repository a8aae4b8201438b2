// The main program: the Qt application, the window library's message backend, the formula
// worker and the account pages' web window, then the start-up.
#include "program_main.h"

#include <dui/runtime.h>
#include <main_window_maker.h>
#include <ocr/formula_recognition.h>
#include <ocr/formula_web_windows.h>
#include <online/purchase_channel.h>
#include <startup.h>

#include <QApplication>

int RunProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  // Takes the formula tasks from program start until the program ends.
  FormulaRecognition formulaWorker;
  const std::unique_ptr<IFormulaWebWindows> webWindows = MakeFormulaWebWindows();
  return WinMain([&webWindows] { return MakeMainWindow(webWindows.get()); }, RunPurchaseSurvey);
}
