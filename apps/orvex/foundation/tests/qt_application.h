// The one QApplication of a test program, made on first use by whichever test needs it.
#pragma once

#include <QApplication>

inline QApplication& test_application() {
  static int argc = 1;
  static char name[] = "orvex_foundation_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = QApplication::instance() != nullptr
                                      ? qobject_cast<QApplication*>(QApplication::instance())
                                      : new QApplication(argc, argv);
  return *instance;
}
