// The library handle's start-up and the rule that routes a step to a back end.
#include "handle.h"

namespace til {

namespace {
constexpr int kIntelProcessor = 2;
}

void start_up(TIL_CONTEXT& handle, int cpu_type, std::span<const std::filesystem::path> folders) {
  unload_ipp(handle.ipp);
  handle.accMode = 0;
  if (cpu_type != kIntelProcessor) return;
  if (load_ipp(handle.ipp, folders) == TIL_ERROR_NONE) handle.accMode = 1;
}

}  // namespace til
