// The remembered language selections: reading with the program's defaults, ordering, writing.
#include "ocr/ocr_favourites.h"

#include <algorithm>

#include "ocr/ocr_languages.h"

namespace {

// Keeps the list of remembered language selections as display texts in memory and as row numbers
// in the settings. Load turns stored or preset numbers into texts, the two moving methods keep the
// latest choice in front, and StoredLines turns the texts back into numbers under keys that follow
// the current order. Loading and storing need the same UI language code, since row numbers differ
// between tables.
std::u16string favourite_key(std::size_t k) {
  return u"FavoriteLanguage" + std::u16string(1, static_cast<char16_t>(u'0' + k));
}

bool has_all_defaults(const std::u16string& language_code) {
  return language_code == u"zho" || language_code == u"zho_nan" || language_code == u"eng";
}

}  // namespace

std::vector<std::u16string> SplitLanguageSelection(const std::u16string& selection) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // Steps over both characters of "; ". For "a; b" the separator is at 1, "a" is taken and the
  // search goes on at 3. An empty selection gives one empty part.
  for (std::size_t found; (found = selection.find(u"; ", start)) != std::u16string::npos; start = found + 2)
    parts.push_back(selection.substr(start, found - start));
  parts.push_back(selection.substr(start));
  return parts;
}

void OcrFavourites::Load(const std::u16string& language_code,
                         const std::function<std::u16string(const std::u16string&)>& stored,
                         const std::function<std::u16string(const std::u16string&)>& preset) {
  m_items.clear();
  for (std::size_t k = 0; k < kOcrFavouriteCount; ++k) {
    std::u16string indices = stored(favourite_key(k));
    // A stored value of just "!" becomes empty and is skipped below, without falling back to the
    // preset.
    if (!indices.empty()) {
      indices.pop_back();  // the "!" written with it
    } else if (k < 2 || has_all_defaults(language_code)) {
      indices = preset(favourite_key(k));
      if (!indices.empty() && indices.back() == u'!') indices.pop_back();
    }
    // Skipped keys leave no gap, so a favourite's position may be lower than its key number;
    // StoredLines numbers them afresh.
    if (indices.empty()) continue;
    m_items.push_back(IndicesToLanguageText(indices, language_code));
  }
}

void OcrFavourites::MoveToFront(std::size_t k) {
  if (k >= m_items.size()) return;
  // Rotates only the first k + 1 items: with A, B, C, D and k = 2 the order becomes C, A, B, D.
  std::rotate(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(k),
              m_items.begin() + static_cast<std::ptrdiff_t>(k) + 1);
}

void OcrFavourites::PutFirst(const std::u16string& selection) {
  const auto found = std::find(m_items.begin(), m_items.end(), selection);
  if (found != m_items.end()) {
    MoveToFront(static_cast<std::size_t>(found - m_items.begin()));
    return;
  }
  m_items.insert(m_items.begin(), selection);
  if (m_items.size() > kOcrFavouriteCount) m_items.resize(kOcrFavouriteCount);
}

std::vector<std::pair<std::u16string, std::u16string>> OcrFavourites::StoredLines(
    const std::u16string& language_code) const {
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  for (std::size_t i = 0; i < m_items.size(); ++i)
    lines.emplace_back(favourite_key(i), LanguageTextToIndices(m_items[i], language_code) + u"!");
  return lines;
}
