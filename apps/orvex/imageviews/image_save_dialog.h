// The file chooser SaveImg asks when the main view's picture is saved as another file, and why
// such a save failed.
#pragma once

#include <functional>
#include <string>

#include "foundation/file_problems.h"

// Given SaveImg's filter, the file chosen; empty when cancelled.
using ImageSaveChooser = std::function<std::u16string(const std::u16string& filter)>;

// SaveImg asks the chooser: by default the program's file chooser, in the interface language,
// with SaveImg's file types.
void InstallImageSaveDialog(ImageSaveChooser choose = {});
// The file the chooser named last; empty when it was cancelled.
std::u16string LastImageSaveChoice();
// Why SaveImg wrote nothing to file: a kind of picture it cannot write, else the write's errno.
FileProblem ImageSaveProblem(const std::u16string& file, int error);
