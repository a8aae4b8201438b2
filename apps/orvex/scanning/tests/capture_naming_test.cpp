// The names of captures: time and barcode titles, one unique title per capture, pairs and targets.
#include "scanning/capture_naming.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// These tests check how a capture's title becomes file paths in three folders: display, base and
// source. The disk is replaced by a lookup function handed to the naming object, so no files are
// needed and a case can declare which paths exist. The two table tests build a fresh object per
// row and compare its answers with the expected names. Titles must be free both on disk and among
// the pages already held, and one capture uses the same file name in all three folders.
const CaptureFolders kFolders{u"/data/store", u"/data/base", u"/data/sources"};
// The month has two digits but day, hour, minute and second have one, so missing zero padding
// would show: 8 becomes 08 and 9:05:07 becomes 09_05_07.
const CaptureTime kTime{2026, 12, 8, 9, 5, 7};

struct NamingCase {
  const char* what;
  // Full paths, unlike the taken titles below; a hit in any one of the three folders makes the
  // name unavailable.
  std::set<std::u16string> files_on_disk;
  // Titles without folder or extension, but with their ending letter, such as S or R.
  std::vector<std::u16string> taken_titles;
  std::u16string title;
  // Decides the ending of a single page: a time name gets S, a barcode title gets nothing.
  bool is_time_name;
  CaptureLayout layout;
  // One name per page: two for a split pair, left first, and one otherwise.
  std::vector<std::u16string> expected_names;
};

TEST(CaptureNamingTest, TimeAndRecordingNamesArePaddedLocalTime) {
  EXPECT_EQ(CaptureTimeName(kTime), u"IMG_2026_12_08_09_05_07");
  EXPECT_EQ(RecordingFileName(kTime), u"VIDEO_2026_12_08_09_05_07.mp4");
}

TEST(CaptureNamingTest, EveryCaptureGetsOneUniqueTitle) {
  const std::u16string time_name = CaptureTimeName(kTime);
  // The number goes after S but before L and R, and a pair shares it: if only the left name
  // exists, both halves move to (1). With S.jpg among the sources and S(1).jpg in base, the next
  // free name is S(2). A multi-target title is also blocked by its first numbered target, _1, even
  // when the plain name is free.
  const NamingCase cases[] = {
      {"a single page ends in S", {}, {}, time_name, true, CaptureLayout::kSingle, {time_name + u"S.jpg"}},
      {"a second capture in the same second",
       {u"/data/store/" + time_name + u"S.jpg"},
       {},
       time_name,
       true,
       CaptureLayout::kSingle,
       {time_name + u"S(1).jpg"}},
      {"only the source exists yet",
       {u"/data/sources/" + time_name + u"S.jpg", u"/data/base/" + time_name + u"S(1).jpg"},
       {},
       time_name,
       true,
       CaptureLayout::kSingle,
       {time_name + u"S(2).jpg"}},
      {"a page of this window whose files are not written yet",
       {},
       {time_name + u"S"},
       time_name,
       true,
       CaptureLayout::kSingle,
       {time_name + u"S(1).jpg"}},
      {"a spread pair",
       {},
       {},
       time_name,
       true,
       CaptureLayout::kSplitPair,
       {time_name + u"L.jpg", time_name + u"R.jpg"}},
      {"a spread whose left name exists keeps both letters at the end",
       {u"/data/store/" + time_name + u"L.jpg"},
       {},
       time_name,
       true,
       CaptureLayout::kSplitPair,
       {time_name + u"(1)L.jpg", time_name + u"(1)R.jpg"}},
      {"a spread whose right title is taken",
       {},
       {time_name + u"R"},
       time_name,
       true,
       CaptureLayout::kSplitPair,
       {time_name + u"(1)L.jpg", time_name + u"(1)R.jpg"}},
      {"multi-target has no ending", {}, {}, time_name, true, CaptureLayout::kMultiTarget, {time_name + u".jpg"}},
      {"multi-target whose first target exists",
       {u"/data/store/" + time_name + u"_1.jpg"},
       {},
       time_name,
       true,
       CaptureLayout::kMultiTarget,
       {time_name + u"(1).jpg"}},
      {"a barcode title has no ending", {}, {}, u"ISBN 978", false, CaptureLayout::kSingle, {u"ISBN 978.jpg"}},
      {"a barcode title already on disk",
       {u"/data/base/ISBN 978.jpg"},
       {},
       u"ISBN 978",
       false,
       CaptureLayout::kSingle,
       {u"ISBN 978(1).jpg"}},
  };
  for (const NamingCase& c : cases) {
    const CaptureNaming naming(kFolders, [&](const std::u16string& path) { return c.files_on_disk.count(path) > 0; });
    const std::vector<CapturePaths> pages = naming.NameCapture(c.title, c.is_time_name, c.layout, c.taken_titles);
    // A mismatch stops here, because the loop below indexes expected_names by the number of pages
    // returned.
    ASSERT_EQ(pages.size(), c.expected_names.size()) << c.what;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].display, u"/data/store/" + c.expected_names[i]) << c.what;
      EXPECT_EQ(pages[i].base, u"/data/base/" + c.expected_names[i]) << c.what;
      EXPECT_EQ(pages[i].source, u"/data/sources/" + c.expected_names[i]) << c.what;
    }
  }
}

TEST(CaptureNamingTest, TargetsOfAMultiTargetGrabAreNumberedFromTheFirstTitle) {
  const CaptureNaming naming(kFolders, [](const std::u16string&) { return false; });
  // The title already holds _1 and (1), to show that the target number is added just before the
  // extension and replaces neither.
  const CapturePaths first = naming.PathsOf(u"IMG_1(1).jpg");
  EXPECT_EQ(naming.TargetPage(first, 2).display, u"/data/store/IMG_1(1)_2.jpg");
  EXPECT_EQ(naming.TargetPage(first, 2).source, u"/data/sources/IMG_1(1)_2.jpg");
}

struct BarcodeCase {
  const char* what;
  CaptureFolders folders;
  std::u16string text;
  std::vector<std::u16string> taken_titles;
  // Empty means the text gives no usable title.
  std::u16string expected;
};

TEST(CaptureNamingTest, BarcodeTextsBecomeSafeTitlesOrFallBack) {
  const std::u16string long_folder = u"/" + std::u16string(199, u'f');  // leaves 50 characters
  const std::u16string cjk_folder = u"/d";
  const std::u16string cjk(200, u'\u4E66');  // 3 bytes each in UTF-8
  // Two characters of two UTF-16 units each. A 247-character folder leaves 250 - 247 = 3 units,
  // which would split the second one, so only the first is kept.
  const std::u16string smiles = u"\U0001F600\U0001F600";
  // Slash, colon, star, tab, \x01 and \x7F each become one underscore. That literal is split after
  // \x01 because the following f would otherwise be read as a hex digit. The 200 CJK characters
  // fit the path length but take 600 bytes, so they are cut to 80, which is 240 bytes. A title
  // already held by a page gives an empty result here, not a numbered one.
  const BarcodeCase cases[] = {
      {"plain text", kFolders, u"ABC-123", {}, u"ABC-123"},
      {"illegal and control characters",
       kFolders,
       u"a/b:c*d\te\x01"
       u"f\x7F",
       {},
       u"a_b_c_d_e_f_"},
      {"cut to 250 less the longest folder",
       {long_folder, u"/b", u"/s"},
       std::u16string(80, u'x'),
       {},
       std::u16string(50, u'x')},
      {"cut to the file name's bytes", {cjk_folder, cjk_folder, cjk_folder}, cjk, {}, std::u16string(80, u'\u4E66')},
      {"no half of a surrogate pair",
       {std::u16string(247, u'f'), u"/b", u"/s"},
       smiles,
       {},
       std::u16string(u"\U0001F600")},
      {"folders leave no room", {std::u16string(250, u'f'), u"/b", u"/s"}, u"ABC", {}, u""},
      {"empty text", kFolders, u"", {}, u""},
      {"only dots", kFolders, u"..", {}, u""},
      {"a title a page already has", kFolders, u"ABC", {u"ABC"}, u""},
  };
  for (const BarcodeCase& c : cases) {
    const CaptureNaming naming(c.folders, [](const std::u16string&) { return false; });
    EXPECT_EQ(naming.BarcodeTitle(c.text, c.taken_titles), c.expected) << c.what;
  }
}

TEST(CaptureNamingTest, RescanKeepsThePagesPathsAndFillsEmptyOnes) {
  const CaptureNaming naming(kFolders, [](const std::u16string&) { return false; });
  const CapturePaths kept = naming.RescanPaths({u"/x/page.jpg", u"/y/page.jpg", u"/z/page.jpg"}, u"page");
  EXPECT_EQ(kept.display, u"/x/page.jpg");
  EXPECT_EQ(kept.base, u"/y/page.jpg");
  EXPECT_EQ(kept.source, u"/z/page.jpg");
  // Each path is decided by itself: the display path stays in its own folder while the two empty
  // ones are built from the title and the configured folders.
  const CapturePaths filled = naming.RescanPaths({u"/x/page.jpg", u"", u""}, u"page");
  EXPECT_EQ(filled.base, u"/data/base/page.jpg");
  EXPECT_EQ(filled.source, u"/data/sources/page.jpg");
}

}  // namespace
