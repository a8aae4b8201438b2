// Unique output names of the per-page exports.
#include "export/export_names.h"

#include <set>

// Keeps the order of the sources, one target each. Sources a/x.jpg, b/x.png and c/x.jpg with
// ".pdf" give x.pdf, x_2.pdf and x_3.pdf. Names are compared only within this call; files already
// in the folder are not looked at. The extension must bring its dot.
std::vector<std::filesystem::path> OutputPathsByTitle(const std::vector<std::u16string>& sources,
                                                      const std::filesystem::path& folder,
                                                      const std::string& extension) {
  std::vector<std::filesystem::path> targets;
  std::set<std::filesystem::path> used;
  for (const std::u16string& source : sources) {
    const std::filesystem::path title = std::filesystem::path(source).stem();
    std::filesystem::path name = title;
    name += extension;
    for (int n = 2; used.count(name) != 0; ++n) {
      name = title;
      name += "_";
      name += std::to_string(n);
      name += extension;
    }
    used.insert(name);
    targets.push_back(folder / name);
  }
  return targets;
}

// weakly_canonical also resolves paths whose last parts do not exist yet. An error on either side
// counts as different folders.
bool IsSameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const std::filesystem::path left = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path right = std::filesystem::weakly_canonical(b, error);
  return !error && left == right;
}
