// The account pages' web window as its opener reaches it: at most one, run modally. The web
// engine is linked only by a program that gets its opener from orvex_formula_web; a program
// linked with orvex_formula_web_absent instead gets none and opens no pages.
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

// The opener of the library the program links; null without the web engine.
std::unique_ptr<IFormulaWebWindows> MakeFormulaWebWindows();
