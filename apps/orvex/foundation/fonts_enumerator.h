// The installed font families, listed once at start-up for the windows that offer a face list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWizFontsEnumerator {
 public:
  // The TrueType bit of the font type; OpenType outlines set it too.
  static constexpr std::uint32_t TRUETYPE_FONTTYPE = 4;

  struct FONT_ENTRY {
    std::u16string faceName;
    std::vector<std::u16string> scripts;
    std::uint32_t fontType = 0;
  };

  virtual ~CWizFontsEnumerator() = default;

  // Replaces the entries with the system's font families (fontconfig), in its order.
  void Enumerate();
  // One enumerated face in one script: a new face becomes an entry (with the script when it is
  // not empty), a known face gets the script appended.
  void AddFace(const std::u16string& faceName, const std::u16string& script, std::uint32_t fontType);
  void SortFonts();

  const FONT_ENTRY& GetFont(int index) const;
  int GetFontCount() const;
  int FindFont(const std::u16string& faceName) const;
  const std::vector<std::u16string>& GetSortedNames() const;

 private:
  std::vector<FONT_ENTRY> m_entries;
  std::vector<std::u16string> m_sortedNames;
};

// The program-wide list, filled by the start-up splash's worker.
extern CWizFontsEnumerator g_fontsEnumerator;
