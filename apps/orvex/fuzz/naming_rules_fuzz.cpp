// Names of page files and of captures: each input line a file's path, read for its numbered name,
// grouped and sorted by the import's rules; the first line also as a naming-rule pattern.
#include "fuzz_file.h"

#include <string>
#include <vector>

#include <win/text.h>

#include "foundation/name_rule_groups.h"
#include "foundation/public_data.h"
#include "online/naming_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = win::utf8_to_utf16(std::string(reinterpret_cast<const char*>(data), size));
  // Page records are large and every one is sorted: a few hundred keep the runs many.
  constexpr std::size_t kMostPages = 300;
  std::vector<ImageUnitCells> pages;
  for (std::size_t start = 0; start <= input.size() && pages.size() < kMostPages;) {
    const std::size_t end = std::min(input.find(u'\n', start), input.size());
    ImageUnitCells page;
    page.filePath = input.substr(start, end - start);
    pages.push_back(page);
    start = end + 1;
  }
  for (const ImageUnitCells& page : pages) {
    CPublicData::ParseNumberedName(page.filePath);
    CPublicData::GetTrailingNumber(page.filePath);
    if (CPublicData::ReplaceIllegalFileNameChars(page.filePath).find_first_of(u"/\\\r\n") != std::u16string::npos)
      fuzz::fail("a file name that still holds a separator or a line break");
  }
  std::vector<CRulesAndCount> groups;
  CPublicData::ResetNameRuleGroups(groups);
  std::size_t added = 0;
  for (const ImageUnitCells& page : pages) added += CPublicData::AddToNameRuleGroup(groups, &page) ? 1 : 0;
  CPublicData::SortNameRuleGroups(groups);
  std::size_t grouped = 0;
  for (CRulesAndCount& group : groups) {
    CPublicData::SortGroupPages(group);
    grouped += group.groupPages.size();
  }
  if (grouped != added) fuzz::fail("pages lost or gained by the grouping");

  const std::u16string prefix = NamingRulePrefix(pages.front().filePath);
  const int digits = CorrectedNamingDigits(static_cast<int>(size % 12) - 1);
  NamingRuleName(prefix, digits, static_cast<int>(size));
  NamingRulePreview(prefix, digits);
  return 0;
}
