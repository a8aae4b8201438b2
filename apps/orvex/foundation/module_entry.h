// A module the program loads on first use, reached through one entry function it exports.
#pragma once

#include <string>

struct ModuleEntry {
  void* entry = nullptr;
  std::string error;  // why there is no entry
};

// Loads the module (a path, or a file name found through the run path) and looks up its entry;
// the module stays loaded.
ModuleEntry OpenModuleEntry(const std::string& module, const char* entry_name);
