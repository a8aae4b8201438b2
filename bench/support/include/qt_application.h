// The Qt application of a benchmark that opens windows, made once per process.
#pragma once

#include <QApplication>
#include <QString>

#include <dui/paint_manager.h>
#include <dui/runtime.h>

// platform: the Qt platform when QT_QPA_PLATFORM is unset; programFolder: where skins are read
// from, when the benchmark opens the program's own windows.
inline void EnsureQtApplication(const char* platform = "offscreen", const char* programFolder = nullptr) {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "orvex_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", platform);
  new QApplication(argc, argv);
  dui::InstallMessageBackend();
  if (programFolder) dui::CPaintManagerUI::SetInstance(QString::fromUtf8(programFolder));
}
