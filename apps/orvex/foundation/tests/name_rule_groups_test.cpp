// Imported pages filed into rule groups and put in naming-rule order.
#include "name_rule_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <win/text.h>

#include "public_data.h"

namespace {

// Only filePath is set and every other field keeps its default, so the order checked below can
// come from nothing but the path. A title must not hold a slash, because title_of takes back just
// the last path part without its extension.
ImageUnitCells page_titled(const std::string& title) {
  ImageUnitCells page;
  page.filePath = win::utf8_to_utf16("/import/" + title + ".jpg");
  return page;
}

std::string title_of(const ImageUnitCells& page) {
  return win::utf16_to_utf8(CPublicData::GetFileTitle(page.filePath));
}

// Files the titles, sorts, and gives the titles in import order.
std::vector<std::string> import_order(const std::vector<std::string>& titles) {
  std::vector<CRulesAndCount> groups;
  for (const auto& title : titles) {
    // The page dies at the end of each round while groupPages is read after the loop, so a group
    // has to hold its own copy of the record and not the pointer it was given.
    const ImageUnitCells page = page_titled(title);
    EXPECT_TRUE(CPublicData::AddToNameRuleGroup(groups, &page));
  }
  EXPECT_TRUE(CPublicData::SortNameRuleGroups(groups));
  std::vector<std::string> order;
  // The import order is the groups in their sorted order, and inside each group its pages in
  // theirs, so both levels of sorting show in one flat list.
  for (const auto& group : groups)
    for (const auto& page : group.groupPages) order.push_back(title_of(page));
  return order;
}

TEST(NameRuleGroups, ImportOrderFollowsTheRules) {
  struct Case {
    std::vector<std::string> chosen;
    std::vector<std::string> expected;
  };
  // Numbers are compared by value: as plain text scan10 and scan100 would both come before scan9,
  // while the rules give 9, 10, 100. Zero padding does not change the value either, so image9
  // precedes image0010.
  const Case cases[] = {
      {{"scan100", "scan9", "scan10"}, {"scan9", "scan10", "scan100"}},
      {{"image0010", "image0009"}, {"image0009", "image0010"}},
      {{"image0010", "image9"}, {"image9", "image0010"}},
      // No number: the first group, titles compared with case.
      {{"notes", "Photo"}, {"Photo", "notes"}},
      // Digits only: with the unnumbered titles, as text.
      {{"scan2", "12345", "cover"}, {"12345", "cover", "scan2"}},
      // One prefix whatever its case; the default group "image" sorts with the others.
      {{"b2", "IMAGE0002", "a1", "image0001"}, {"a1", "b2", "image0001", "IMAGE0002"}},
      {{"page_0002", "Page_0001", "page_0010"}, {"Page_0001", "page_0002", "page_0010"}},
  };
  for (const auto& c : cases) EXPECT_EQ(import_order(c.chosen), c.expected);
}

TEST(NameRuleGroups, FilingBuildsTheDefaultGroupsAndGroupsByPrefix) {
  std::vector<CRulesAndCount> groups;
  const ImageUnitCells empty;
  // A page without a path and a null page are both refused, and the refusal must come before the
  // default groups are built, since the list has to stay empty.
  EXPECT_FALSE(CPublicData::AddToNameRuleGroup(groups, &empty));
  EXPECT_FALSE(CPublicData::AddToNameRuleGroup(groups, nullptr));
  EXPECT_TRUE(groups.empty());

  // The first page filed creates the unnumbered group and the "image" group ahead of all others,
  // so "scan" and "123" land at indexes 2 and 3 in the order they first appear.
  for (const char* title : {"IMAGE0001", "scan007", "Scan8", "cover", "123456789012"}) {
    const ImageUnitCells page = page_titled(title);
    CPublicData::AddToNameRuleGroup(groups, &page);
  }
  // The lines below index up to groups[3], so a wrong count has to stop the test here.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].prefix, u"");
  EXPECT_FALSE(groups[0].hasNumber);
  EXPECT_EQ(groups[0].groupPages.size(), 1u);  // cover
  EXPECT_EQ(groups[1].prefix, u"image");
  // IMAGE0001 has four digits, so the 5 is the default group's own width and filing a page there
  // does not replace it. A group made from a page takes that page's width: scan007 gives 3, and
  // Scan8 joins later without changing it.
  EXPECT_EQ(groups[1].zeroPadWidth, 5);
  EXPECT_EQ(groups[1].groupPages.size(), 1u);
  EXPECT_EQ(groups[2].prefix, u"scan");
  EXPECT_EQ(groups[2].zeroPadWidth, 3);
  EXPECT_EQ(groups[2].groupPages.size(), 2u);
  // Twelve digits: the number is the last nine, the first three are the prefix.
  EXPECT_EQ(groups[3].prefix, u"123");
  EXPECT_TRUE(groups[3].hasNumber);

  std::vector<CRulesAndCount> none;
  EXPECT_FALSE(CPublicData::SortNameRuleGroups(none));
}

// The predicates must order any set of titles consistently, or std::sort may run off the end.
TEST(NameRuleGroups, PredicatesAreStrictWeakOrderings) {
  std::vector<ImageUnitCells> pages;
  // The set mixes what could make two rules disagree: equal numbers with other case or padding, a
  // title of digits only, and titles with no number.
  for (const char* title : {"image10", "IMAGE9", "image9", "Image010", "x1", "X01", "x001", "7", "a", "A", "image"})
    pages.push_back(page_titled(title));
  for (const auto& a : pages) {
    EXPECT_FALSE(CompareNumberedPages(a, a));
    for (const auto& b : pages) {
      EXPECT_FALSE(CompareNumberedPages(a, b) && CompareNumberedPages(b, a)) << title_of(a) << " " << title_of(b);
      for (const auto& c : pages) {
        // Two pages are equivalent when neither goes before the other. A strict weak ordering
        // needs this relation to be transitive too, which the check on "before" alone would not
        // show.
        const auto equivalent = [](const ImageUnitCells& p, const ImageUnitCells& q) {
          return !CompareNumberedPages(p, q) && !CompareNumberedPages(q, p);
        };
        if (CompareNumberedPages(a, b) && CompareNumberedPages(b, c)) {
          EXPECT_TRUE(CompareNumberedPages(a, c));
        }
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c));
        }
      }
    }
  }
  // Compared with case, 'P' (0x50) precedes 'n' (0x6E); ignoring case would put notes first.
  EXPECT_TRUE(CompareTitledPages(page_titled("Photo"), page_titled("notes")));
}

TEST(NameRuleGroups, LargeMixedImportSortsWithoutLosingPages) {
  std::vector<std::string> titles;
  for (int i = 0; i < 600; ++i) {
    const char* prefixes[] = {"scan", "SCAN", "Scan_", "img", "", "page"};
    // For example i = 1 gives "SCAN7x", without a trailing number, and i = 10 gives "70", digits
    // only. As 7 and 1000 share no factor, the 600 numbers all differ and no title occurs twice.
    titles.push_back(std::string(prefixes[i % 6]) + std::to_string(i * 7 % 1000) + (i % 5 == 0 ? "" : "x"));
  }
  std::shuffle(titles.begin(), titles.end(), std::mt19937(7));
  auto order = import_order(titles);
  // Sorting both lists as text drops the import order from the comparison, so what remains is that
  // each title went in and came out exactly once.
  std::sort(order.begin(), order.end());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(order, titles);
}

}  // namespace
