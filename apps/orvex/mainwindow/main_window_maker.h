// The maker the program's main hands to the start-up: it builds the main window.
#pragma once

#include <main_window_start.h>

class IFormulaWebWindows;

// The main window in the interface language chosen at start-up; web opens the account pages
// (none: they do not open).
std::unique_ptr<IMainWindowStart> MakeMainWindow(IFormulaWebWindows* web);
