// The main program: the Qt application, the window library's message backend, the formula
// worker and the account pages' web window, the end signals, then the start-up.
#include "program_main.h"

#include <dui/runtime.h>
#include <end_signals.h>
#include <main_window_maker.h>
#include <ocr/formula_recognition.h>
#include <ocr/formula_web_windows.h>
#include <online/purchase_channel.h>
#include <startup.h>

#include <QApplication>

namespace {
// How long the program may take to end once a signal asked it to.
constexpr std::chrono::seconds kEndGrace{5};
}  // namespace

int RunProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  // A log-out, a shut-down or Ctrl+C ends every loop, whatever window is open; the start-up then
  // finishes the close path without asking. The exit code says which signal it was, as a shell's does.
  InstallEndSignals([](int) { dui::EndEveryLoop(0); }, kEndGrace);
  // Takes the formula tasks from program start until the program ends.
  FormulaRecognition formulaWorker;
  const std::unique_ptr<IFormulaWebWindows> webWindows = MakeFormulaWebWindows();
  const int exitCode = WinMain([&webWindows] { return MakeMainWindow(webWindows.get()); }, RunPurchaseSurvey);
  return EndSignal() != 0 ? 128 + EndSignal() : exitCode;
}
