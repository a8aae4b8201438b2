// Font families from fontconfig, with the script names a face covers.
#include "fonts_enumerator.h"

#include <win/text.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <memory>

// Collects the installed font families from fontconfig and merges the faces of one family into a
// single entry with its script names. Enumerate walks the fonts and passes new family and script
// pairs to AddFace, which finds the entry through FindFont. SortFonts must run afterwards, because
// GetSortedNames and GetFontCount read its separate list, which Enumerate leaves alone. Indexes of
// GetFont and FindFont follow the order of enumeration, not the sorted names. No lock guards
// either list, so readers must wait until filling is over.
CWizFontsEnumerator g_fontsEnumerator;

namespace {

// Script names by a language the face covers, in the order the system lists character sets.
struct ScriptOfLanguage {
  const char* language;
  const char16_t* script;
};
// The order of this table is the order in which a font's scripts are added.
constexpr ScriptOfLanguage kScripts[] = {
    {"en", u"Western"},         {"pl", u"Central European"},
    {"ru", u"Cyrillic"},        {"el", u"Greek"},
    {"tr", u"Turkish"},         {"he", u"Hebrew"},
    {"ar", u"Arabic"},          {"lt", u"Baltic"},
    {"vi", u"Vietnamese"},      {"ja", u"Japanese"},
    {"ko", u"Hangul"},          {"zh-cn", u"CHINESE_GB2312"},
    {"zh-tw", u"CHINESE_BIG5"}, {"th", u"Thai"},
};

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
// Destroying the set also destroys its patterns, and with them the strings read from them, so
// names are copied out first.
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::uint32_t font_type_of(FcPattern* font) {
  FcChar8* format = nullptr;
  // The text belongs to the pattern and is not freed here. A font that states no format gets type
  // 0.
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return 0;
  const std::string text(reinterpret_cast<const char*>(format));
  return text == "TrueType" || text == "CFF" ? CWizFontsEnumerator::TRUETYPE_FONTTYPE : 0;
}

std::vector<std::u16string> scripts_of(FcPattern* font) {
  std::vector<std::u16string> scripts;
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return scripts;
  // Only an exact language match counts. A font with "zh-tw" but not "zh-cn" differs in territory
  // for the latter and does not get CHINESE_GB2312.
  for (const ScriptOfLanguage& entry : kScripts)
    if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(entry.language)) == FcLangEqual)
      scripts.emplace_back(entry.script);
  return scripts;
}

}  // namespace

void CWizFontsEnumerator::Enumerate() {
  m_entries.clear();
  if (!FcInit()) return;
  // A pattern without properties matches every font.
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  // The returned patterns hold just these properties, so anything else read in the loop has to be
  // added here. The null pointer ends the argument list.
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_FONTFORMAT, static_cast<char*>(nullptr)));
  if (!pattern || !objects) return;
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const std::u16string face = win::utf8_to_utf16(reinterpret_cast<const char*>(family));
    const std::uint32_t type = font_type_of(font);
    const std::vector<std::u16string> scripts = scripts_of(font);
    if (scripts.empty()) {
      // The lookup comes first because AddFace would append the empty script to a face it already
      // knows.
      if (FindFont(face) < 0) AddFace(face, u"", type);
      continue;
    }
    // Each face is listed once per script, as the system's enumeration does.
    for (const std::u16string& script : scripts) {
      // Looked up again for each script, since the first AddFace creates the entry. If regular and
      // bold of one family both cover "en" and "ru", the regular adds Western and Cyrillic and the
      // bold adds nothing.
      const int index = FindFont(face);
      if (index >= 0) {
        const auto& known = m_entries[static_cast<std::size_t>(index)].scripts;
        if (std::find(known.begin(), known.end(), script) != known.end()) continue;
      }
      AddFace(face, script, type);
    }
  }
}

void CWizFontsEnumerator::AddFace(const std::u16string& faceName, const std::u16string& script,
                                  std::uint32_t fontType) {
  const int index = FindFont(faceName);
  if (index < 0) {
    FONT_ENTRY entry{faceName, {}, fontType};
    if (!script.empty()) entry.scripts.push_back(script);
    m_entries.push_back(std::move(entry));
    return;
  }
  // No check for duplicates here: the caller has to rule them out. The entry keeps the font type
  // of its first face.
  m_entries[static_cast<std::size_t>(index)].scripts.push_back(script);
}

void CWizFontsEnumerator::SortFonts() {
  m_sortedNames.clear();
  for (const FONT_ENTRY& entry : m_entries) m_sortedNames.push_back(entry.faceName);
  // Compares UTF-16 code units, so "Z" sorts before "a".
  std::sort(m_sortedNames.begin(), m_sortedNames.end());
}

const CWizFontsEnumerator::FONT_ENTRY& CWizFontsEnumerator::GetFont(int index) const {
  assert(index >= 0 && static_cast<std::size_t>(index) < m_entries.size());
  // at() still throws for a bad index when assert is compiled out. The reference holds until the
  // entries next change.
  return m_entries.at(static_cast<std::size_t>(index));
}

int CWizFontsEnumerator::GetFontCount() const { return static_cast<int>(m_sortedNames.size()); }

int CWizFontsEnumerator::FindFont(const std::u16string& faceName) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].faceName == faceName) return static_cast<int>(i);
  return -1;
}

const std::vector<std::u16string>& CWizFontsEnumerator::GetSortedNames() const { return m_sortedNames; }
