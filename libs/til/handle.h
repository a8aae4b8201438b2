// The library handle and the rule that routes a step to a back end.
#pragma once

#include "ipp_library.h"

#include <til/til.h>

#include <cstdint>

struct TIL_CONTEXT {
  int32_t accMode = -1;  // -1 before TIL_Startup, 0 generic, 1 IPP
  til::IppLibrary ipp;
};

namespace til {

enum class Backend {
  none,
  generic,
  ipp
};

// The back end a dispatched step runs on: none before TIL_Startup (the step
// then produces nothing), IPP only while its libraries are loaded.
inline Backend backend_of(const TIL_CONTEXT& handle) {
  switch (handle.accMode) {
    case 0: return Backend::generic;
    case 1: return handle.ipp.is_loaded() ? Backend::ipp : Backend::generic;
    default: return Backend::none;
  }
}

// Chooses the back end: IPP only on an Intel processor (cpu_type 2) whose
// folders hold a complete IPP, else the generic one.
void start_up(TIL_CONTEXT& handle, int cpu_type, std::span<const std::filesystem::path> folders);

}  // namespace til
