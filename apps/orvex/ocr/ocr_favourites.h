// The five remembered language selections of a UI language. A selection is display texts joined
// by "; " ("英语; 中文简体"); the settings keep row numbers of the UI language's table, ended by "!".
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t kOcrFavouriteCount = 5;

class OcrFavourites {
 public:
  // stored(key) reads FavoriteLanguage<k> of the UI language's section (empty when absent);
  // preset(key) reads the program's default for that key, as row numbers, from the skin's
  // constant items. Defaults fill the first two favourites, and all five for "zho", "zho_nan"
  // and "eng".
  void Load(const std::u16string& language_code, const std::function<std::u16string(const std::u16string&)>& stored,
            const std::function<std::u16string(const std::u16string&)>& preset);

  const std::vector<std::u16string>& Items() const { return m_items; }

  // Favourite k (0-based) moves to the front; the others keep their order.
  void MoveToFront(std::size_t k);
  // A selection made in the tree: a favourite already moves to the front, a new one is put first
  // and the fifth is dropped.
  void PutFirst(const std::u16string& selection);

  // The settings lines: FavoriteLanguage<i> with the row numbers of the UI language and "!".
  std::vector<std::pair<std::u16string, std::u16string>> StoredLines(const std::u16string& language_code) const;

 private:
  std::vector<std::u16string> m_items;
};

// The parts of a selection, split at each "; ".
std::vector<std::u16string> SplitLanguageSelection(const std::u16string& selection);
