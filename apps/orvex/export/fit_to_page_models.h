// The device models whose PDF pages are fitted to the paper: one list for the writer and the preview.
#pragma once

#include <set>
#include <string>
#include <string_view>

// Reads "skin/FitToPageModels.txt" of the program folder once: one model code a line, '#' starts
// a comment. A missing file is an empty list.
bool IsFitToPageModel(std::u16string_view model_code);

// Replaces the list read from the program folder (a test's own list).
void UseFitToPageModels(std::set<std::u16string> models);

// The current device's model code is in the list.
bool IsFitToPageDevice();
