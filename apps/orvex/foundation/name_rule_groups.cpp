// Filing pages into rule groups and sorting groups and pages by their naming rules.
#include "name_rule_groups.h"

#include <algorithm>
#include <cwctype>
#include <numeric>
#include <tuple>

#include "public_data.h"

namespace {

// Works out sort keys from page file titles, files pages into groups by title prefix and puts the
// groups and their pages in order. ParseNumberedName splits a title, numbered_key turns the parts
// into a comparable key, and prefixes are compared in folded form throughout. The group list is
// shared state owned by the caller: its first entry is the unnumbered group, so the other
// functions rely on that position. Pages are added one at a time first, and SortNameRuleGroups
// orders the finished list.
std::u16string folded(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  return result;
}

// What numbered ordering looks at, worked out once per page rather than once per comparison.
struct NumberedKey {
  // The fields are declared in the order in which tied() compares them; digits counts the
  // characters of the number text, leading zeros included.
  bool has_prefix;
  std::u16string folded_prefix;
  std::size_t digits;
  std::uint64_t value;

  // Since digits is compared before value, "7" (1 digit) sorts before "0003" (4 digits), although
  // 3 is the smaller value.
  auto tied() const { return std::tie(has_prefix, folded_prefix, digits, value); }
};

// The number text is whatever follows the parsed prefix: "Scan0012" gives prefix "scan", digits 4
// and value 12. The parser leaves at most nine digits to a number, so value cannot overflow.
NumberedKey numbered_key(const ImageUnitCells& page) {
  const std::u16string title = CPublicData::GetFileTitle(page.filePath);
  const NUMBERED_NAME name = CPublicData::ParseNumberedName(title);
  const std::u16string_view prefix(name.prefix);
  const std::u16string_view number = std::u16string_view(title).substr(std::min(prefix.size(), title.size()));
  std::uint64_t value = 0;
  for (char16_t digit : number) value = value * 10 + static_cast<std::uint64_t>(digit - u'0');
  return {!prefix.empty(), folded(prefix), number.size(), value};
}

template <class Key, class MakeKey>
void sort_pages_by_key(std::deque<ImageUnitCells>& pages, MakeKey make_key) {
  // Records are 80 KB: order the keys, then move each record once.
  std::vector<Key> keys;
  keys.reserve(pages.size());
  for (const auto& page : pages) keys.push_back(make_key(page));
  // order holds positions rather than records: keys 3, 1, 2 turn 0, 1, 2 into 1, 2, 0, and the
  // records are then fetched in that sequence.
  std::vector<std::size_t> order(pages.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable: pages that compare equal keep the order they were chosen in.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::deque<ImageUnitCells> sorted;
  // Each index occurs once in order, so no record is moved from twice. The emptied records go away
  // with the old deque after the swap.
  for (std::size_t index : order) sorted.push_back(std::move(pages[index]));
  pages.swap(sorted);
}

struct NumberedOrder {
  NumberedKey key;
  bool operator<(const NumberedOrder& other) const { return key.tied() < other.key.tied(); }
};

struct TitledOrder {
  std::u16string title;
  bool operator<(const TitledOrder& other) const { return title < other.title; }
};

}  // namespace

bool CompareNumberedPages(const ImageUnitCells& a, const ImageUnitCells& b) {
  // tied() holds references into the two temporary keys, which live until the end of this full
  // expression; storing the tuples in variables would leave them dangling.
  return numbered_key(a).tied() < numbered_key(b).tied();
}

bool CompareTitledPages(const ImageUnitCells& a, const ImageUnitCells& b) {
  return CPublicData::GetFileTitle(a.filePath) < CPublicData::GetFileTitle(b.filePath);
}

// false sorts before true, so hasNumber puts the unnumbered group first and the second element
// puts an empty prefix ahead of the others.
bool RulesGroupLess(const CRulesAndCount& a, const CRulesAndCount& b) {
  const auto key = [](const CRulesAndCount& group) {
    return std::make_tuple(group.hasNumber, !group.prefix.empty(), folded(group.prefix));
  };
  return key(a) < key(b);
}

// Besides the unnumbered group, a numbered group "image" of width 5 is there from the start, so a
// title such as "Image3" joins it instead of opening a group. It can stay empty.
void CPublicData::ResetNameRuleGroups(std::vector<CRulesAndCount>& groups) {
  groups.clear();
  groups.push_back(CRulesAndCount{u"", 0, false, {}});
  groups.push_back(CRulesAndCount{u"image", 5, true, {}});
}

// Stores a copy of the page, at the end of its group. Returns false, with nothing added, for a
// null page or one without a file path.
bool CPublicData::AddToNameRuleGroup(std::vector<CRulesAndCount>& groups, const ImageUnitCells* page) {
  if (page == nullptr || page->filePath.empty()) return false;
  if (groups.empty()) ResetNameRuleGroups(groups);
  const NUMBERED_NAME name = ParseNumberedName(GetFileTitle(page->filePath));
  if (!name.hasNumber) {
    groups.front().groupPages.push_back(*page);
    return true;
  }
  const std::u16string prefix = folded(name.prefix);
  for (auto& group : groups) {
    if (folded(group.prefix) == prefix) {
      group.groupPages.push_back(*page);
      return true;
    }
  }
  // A new group takes spelling and pad width from its first page: "Scan007" opens "Scan" with
  // width 3, and a later "scan12" joins without changing either.
  groups.push_back(CRulesAndCount{name.prefix, name.zeroPadWidth, true, {*page}});
  return true;
}

void CPublicData::SortGroupPages(CRulesAndCount& group) {
  if (group.hasNumber) {
    sort_pages_by_key<NumberedOrder>(group.groupPages,
                                     [](const ImageUnitCells& page) { return NumberedOrder{numbered_key(page)}; });
  } else {
    sort_pages_by_key<TitledOrder>(group.groupPages,
                                   [](const ImageUnitCells& page) { return TitledOrder{GetFileTitle(page.filePath)}; });
  }
}

bool CPublicData::SortNameRuleGroups(std::vector<CRulesAndCount>& groups) {
  if (groups.empty()) return false;
  // The first group is left out of the sort because AddToNameRuleGroup reaches it through front().
  // With two groups or fewer there is nothing to reorder.
  if (groups.size() > 2) std::sort(groups.begin() + 1, groups.end(), RulesGroupLess);
  for (auto& group : groups) SortGroupPages(group);
  return true;
}
