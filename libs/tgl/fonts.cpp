// The overlay font: the program's bundled face, else a simplified Chinese system face through fontconfig.
#include "fonts.h"

#include <fontconfig/fontconfig.h>
#include <win/folders.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace tgl {

namespace {

// Finds the font file for the overlay and remembers the answer for the life of the process.
// default_font tries the program's own Fonts folder first and asks fontconfig only when that has
// nothing.
std::optional<FontFile> bundled_font() {
  const std::filesystem::path fonts = win::program_folder() / "Fonts";
  for (const char* name : {"msyh.ttc", "msyh.ttf"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(fonts / name, error)) return FontFile{(fonts / name).string(), 0};
  }
  return std::nullopt;
}

// A simplified Chinese face, the script the overlay texts are written in.
std::optional<FontFile> system_cjk_font() {
  using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
  Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn")), &FcPatternDestroy);
  if (!wanted) return std::nullopt;
  // Both substitutions have to be applied before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, wanted.get(), &result), &FcPatternDestroy);
  if (!found) return std::nullopt;
  FcCharSet* chars = nullptr;
  // FcFontMatch returns the nearest face even if it lacks the language, so the face must prove
  // that it has a Chinese character.
  if (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, 0x4E2D)) {
    return std::nullopt;
  }
  FcChar8* file = nullptr;
  // Stays 0 if the pattern names no index; in a collection it selects the face.
  int index = 0;
  if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
  return FontFile{reinterpret_cast<const char*>(file), index};
}

}  // namespace

// Threads may call this at once; call_once lets one search while the others wait. A failed search
// is remembered too.
std::optional<FontFile> default_font() {
  static std::once_flag once;
  static std::optional<FontFile> font;
  std::call_once(once, [] {
    font = bundled_font();
    if (!font) font = system_cjk_font();
  });
  return font;
}

}  // namespace tgl
