// Rule groups: imported pages gathered by the prefix of their file titles and put in order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "page_record.h"

// One group: the pages whose titles share a prefix (compared without regard to case).
struct CRulesAndCount {
  std::u16string prefix;
  std::int16_t zeroPadWidth = 0;  // of the page that opened the group; not used for ordering
  bool hasNumber = false;         // false only for the first group: titles without a number
  std::deque<ImageUnitCells> groupPages;
};

// Sort predicates. Each is a strict weak ordering, as the standard sorts need.
// Numbered pages: an empty prefix first, then prefixes without regard to case, then shorter
// number texts, then smaller values ("7" before "12", "0009" before "0010").
bool CompareNumberedPages(const ImageUnitCells& a, const ImageUnitCells& b);
// Titles compared with case ("Photo" before "notes").
bool CompareTitledPages(const ImageUnitCells& a, const ImageUnitCells& b);
// Groups: the one without numbers first, then an empty prefix, then prefixes without regard
// to case.
bool RulesGroupLess(const CRulesAndCount& a, const CRulesAndCount& b);
