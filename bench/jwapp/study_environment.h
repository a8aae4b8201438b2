// What a study keeps and draws, as its environment asks: JWAPP_STUDY_KEEP keeps every photo and
// output in the temp folder to look at, JWAPP_STUDY_SEED=<seed> draws that seed alone.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace jwapp_study {

inline bool keeping() { return std::getenv("JWAPP_STUDY_KEEP") != nullptr; }

inline std::optional<unsigned> only_seed() {
  const char* seed = std::getenv("JWAPP_STUDY_SEED");
  if (seed == nullptr) return std::nullopt;
  return unsigned(std::atoi(seed));
}

// Readers of a study's pictures at once: a quarter of the cores this process may run on, since each
// reader's tesseract and OpenCV take more. Counting the machine's cores instead ran a study held to a
// few cores with as many readers as one given all of them, and their memory ran out.
inline int readers_at_once(int pictures) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  return std::clamp(cores / 4, 1, std::max(1, pictures));
}

// A study's scratch folder removed, unless it is kept.
inline void remove_unless_kept(const std::filesystem::path& folder) {
  if (keeping()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace jwapp_study
