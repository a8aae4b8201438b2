// The opener of a program built without the web engine (the sanitizer build: the engine's own
// copies of standard-library code do not pass the sanitizers' type checks).
#include "ocr/formula_web_windows.h"

#include <cstdio>

std::unique_ptr<IFormulaWebWindows> MakeFormulaWebWindows() {
  std::fputs("This build has no web engine: the account pages do not open.\n", stderr);
  return nullptr;
}
