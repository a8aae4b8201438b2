// Finding cairo font faces through fontconfig for the overlay and for a LOGFONTW.
#include "raster/faces.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <win/text.h>

#include "fonts.h"

namespace tgl {

namespace {

using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

FontFace face_for(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return FontFace(cairo_ft_font_face_create_for_pattern(pattern));
}

}  // namespace

FontFace overlay_face() {
  Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
  if (const auto font = default_font()) {
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(font->path.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, font->index);
  } else {
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  }
  return face_for(pattern.get());
}

FontFace logfont_face(const LOGFONTW& font) {
  std::size_t length = 0;
  while (length < std::size(font.lfFaceName) && font.lfFaceName[length] != 0) ++length;
  const std::string family = win::utf16_to_utf8(std::u16string_view(font.lfFaceName, length));
  if (family.empty()) return overlay_face();
  Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (font.lfWeight > 0) FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(font.lfWeight));
  if (font.lfItalic != 0) FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ITALIC);
  // A face the system lacks falls back to a CJK one, so Chinese items never turn into boxes.
  FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  return face_for(pattern.get());
}

}  // namespace tgl
