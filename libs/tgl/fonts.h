// Where the overlay fonts come from.
#pragma once

#include <optional>
#include <string>

namespace tgl {

struct FontFile {
  std::string path;
  int index = 0;
};

// The overlay face: "msyh.ttc" or "msyh.ttf" in the program folder's "Fonts", else a CJK font of the
// system found through fontconfig. Empty when neither exists.
std::optional<FontFile> default_font();

}  // namespace tgl
