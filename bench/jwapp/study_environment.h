// What a study keeps and draws, as its environment asks: JWAPP_STUDY_KEEP keeps every photo and
// output in the temp folder to look at, JWAPP_STUDY_SEED=<seed> draws that seed alone.
#pragma once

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

// A study's scratch folder removed, unless it is kept.
inline void remove_unless_kept(const std::filesystem::path& folder) {
  if (keeping()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace jwapp_study
