/*
 * Loads a module and finds its entry, or tells why it could not.
 */
#include "foundation/module_entry.h"

#include <dlfcn.h>

ModuleEntry OpenModuleEntry(const std::string& module, const char* entry_name) {
  ModuleEntry found;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  found.entry = handle ? ::dlsym(handle, entry_name) : nullptr;
  if (!found.entry) {
    const char* reason = ::dlerror();
    // A symbol may be null without an error; its name then stands in.
    found.error = reason ? reason : entry_name;
  }
  return found;
}
