// The studies read their pages side by side: each tesseract runs on one thread, unless the
// environment already says how many.
#pragma once

#include <cstdlib>

namespace jwapp_study {

inline const bool kOneThreadPerReading = [] {
  setenv("OMP_THREAD_LIMIT", "1", 0);
  return true;
}();

}  // namespace jwapp_study
