// Linked into every program of a sanitizer build. Mesa's software driver keeps a one-time
// allocation reachable only from its own globals and is unloaded when the display closes, so
// at exit LeakSanitizer sees the block unreferenced and cannot name the module it came from
// (a suppression cannot match it). Driver modules therefore stay loaded; every other module
// is closed as usual.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle) {
  link_map* module = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module && std::strstr(module->l_name, "/dri/")) return 0;
  static const auto close_module = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
  return close_module ? close_module(handle) : -1;
}
