// The maker the program's main hands to the start-up: it builds the main window.
#pragma once

#include <main_window_start.h>

// The main window in the interface language chosen at start-up.
std::unique_ptr<IMainWindowStart> MakeMainWindow();
