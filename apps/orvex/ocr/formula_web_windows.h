// The account pages' web window as its opener reaches it: at most one, run modally. The web
// engine lives in a module of its own, loaded when the window first opens, so that the program
// starts without it; a program linked with orvex_formula_web_absent instead gets no opener and
// opens no pages.
#pragma once

#include <win/types.h>

#include <memory>
#include <string>

class IFormulaWebWindows {
 public:
  virtual ~IFormulaWebWindows() = default;
  virtual bool IsOpen() const = 0;
  // Runs the window modally over owner on page (1 log-in, 2 registration, 3 personal page) and
  // returns when it has closed.
  virtual void Run(HWND owner, int page) = 0;
  virtual void Close() = 0;
  virtual void RunScript(const std::string& script) = 0;
  virtual void SetTitle(const std::u16string& title) = 0;
  virtual void ShowGoBack(bool visible) = 0;
  virtual void GoBack() = 0;
};

// The web-engine module in the program folder and its entry, which makes a new opener.
inline constexpr char kFormulaWebModule[] = "liborvex_formula_web.so";
inline constexpr char kFormulaWebWindowsEntry[] = "orvex_formula_web_windows_create";

// The program's opener: it loads the module when a window is first run; null without the web
// engine.
std::unique_ptr<IFormulaWebWindows> MakeFormulaWebWindows();
