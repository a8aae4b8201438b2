// What the start-up needs of the main window, which is built in an area above this one: the
// program's main hands the start-up a maker of it.
#pragma once

#include <dui/messages.h>

#include <QString>

#include <functional>
#include <memory>

class IMainWindowStart {
 public:
  virtual ~IMainWindowStart() = default;
  // Creates the window without an owner under the title and centres it; null when it could
  // not be made.
  virtual HWND CreateMainWindow(const QString& title) = 0;
  // Shows it modally; returns when it has closed. Its loop is the program's main loop.
  virtual void RunModal() = 0;
};

using MainWindowFactory = std::function<std::unique_ptr<IMainWindowStart>()>;
// The purchase-channel survey, run before the splash; it lives in an area above this one too.
using PurchaseSurvey = std::function<void()>;

// The main window's handle, the target of private messages from everywhere in the program;
// null until the start-up has created the window.
extern HWND g_hMainWnd;
