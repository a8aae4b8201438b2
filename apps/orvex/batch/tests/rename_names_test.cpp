// Batch rename names: the field rules, the example text, prefixes, numbering with missing sources
// and negative steps, and the folder and overwrite checks.
#include "batch/rename_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include <test_support/temporary_folder.h>

namespace {

// These tests call the naming functions directly, without a window. ReadRenameFields turns the
// typed digits, start and step into numbers and into the corrected texts to show. MakePreviewText
// builds the two-name example from the fields, while BuildTargetNames uses the numbers to give one
// path for each source, and HasNameConflicts then takes those paths. Example and real names follow
// different rules for long, negative and zero-digit numbers, so each has its own expectations.
TEST(RenameNames, ExampleTextFollowsTheFieldRules) {
  struct Case {
    RenameFields fields;
    std::u16string example;
  };
  const std::vector<std::u16string> sources = {u"/p/a.jpg", u"/p/b.jpg"};
  // Fields are prefix, digits, start and step. The example pads to the digit count and keeps only
  // the last digits: 12345 with 3 digits shows 345, and 0 digits shows no number. A negative
  // number is padded as text, so 1 - 2 = -1 becomes 000-1. Unusable digits, start or step fall
  // back to 5, 1 and 1.
  for (const Case& c : {
           Case{{u"Scan", u"5", u"9", u"1"}, u"Scan00009.jpg , Scan00010.jpg..."},
           Case{{u"Scan", u"3", u"12345", u"1"}, u"Scan345.jpg , Scan346.jpg..."},
           Case{{u"Scan", u"0", u"7", u"1"}, u"Scan.jpg , Scan.jpg..."},
           Case{{u"x", u"5", u"5", u"-2"}, u"x00005.jpg , x00003.jpg..."},
           Case{{u"x", u"5", u"1", u"-2"}, u"x00001.jpg , x000-1.jpg..."},
           Case{{u"", u"", u"", u"0"}, u"00001.jpg , 00002.jpg..."},
           Case{{u"a", u"16", u"123456789", u"x"}, u"a00001.jpg , a00002.jpg..."},
           Case{{u"a", u"-1", u"2", u"3"}, u"a00002.jpg , a00005.jpg..."},
       }) {
    EXPECT_EQ(MakePreviewText(c.fields, sources), c.example) << std::string(c.example.begin(), c.example.end());
  }
  // Without sources the example falls back to .jpg.
  EXPECT_EQ(MakePreviewText({u"s", u"2", u"1", u"1"}, {}), u"s01.jpg , s02.jpg...");
  EXPECT_EQ(MakePreviewText({u"s", u"2", u"1", u"1"}, {u"/p/a.jpeg"}), u"s01.jpeg , s02.jpeg...");
}

TEST(RenameNames, FieldCorrectionsAreShown) {
  struct Case {
    RenameFields typed, shown;
    int digits, start, step;
  };
  // Each limit is tried on both sides: 15 digits stay and 16 become 5; a start of eight figures
  // stays and one of nine becomes 1. A step of 01 is read as 1 and also rewritten as 1.
  for (const Case& c : {Case{{u"", u"", u"", u"0"}, {u"", u"5", u"1", u"1"}, 5, 1, 1},
                        Case{{u"", u"16", u"123456789", u"01"}, {u"", u"5", u"1", u"1"}, 5, 1, 1},
                        Case{{u"", u"0", u"-3", u"-2"}, {u"", u"0", u"-3", u"-2"}, 0, -3, -2},
                        Case{{u"", u"15", u"12345678", u"1"}, {u"", u"15", u"12345678", u"1"}, 15, 12345678, 1}}) {
    const RenameNumbers numbers = ReadRenameFields(c.typed);
    EXPECT_EQ(numbers.digits, c.digits);
    EXPECT_EQ(numbers.start, c.start);
    EXPECT_EQ(numbers.step, c.step);
    EXPECT_EQ(numbers.corrected.digits, c.shown.digits);
    EXPECT_EQ(numbers.corrected.start, c.shown.start);
    EXPECT_EQ(numbers.corrected.step, c.shown.step);
  }
}

TEST(RenameNames, PrefixRules) {
  struct Case {
    std::u16string prefix;
    bool valid;
  };
  // The length limit of 40 is inclusive. A digit or space is refused at the end, and a slash
  // inside the prefix.
  for (const Case& c :
       {Case{u"", true}, Case{u"Scan", true}, Case{u"扫描_", true}, Case{u"Scan1", false}, Case{u"Scan ", false},
        Case{u"a/b", false}, Case{std::u16string(40, u'a'), true}, Case{std::u16string(41, u'a'), false}}) {
    EXPECT_EQ(IsValidPrefix(c.prefix), c.valid) << std::string(c.prefix.begin(), c.prefix.end());
  }
}

TEST(RenameNames, TargetsSkipMissingSourcesAndKeepNegativeNumbersUnpadded) {
  const test_support::TemporaryFolder folder;
  std::vector<std::u16string> sources;
  for (const char* name : {"a.jpg", "b.JPG", "gone.jpg", "c.jpeg", "d.jpg"}) {
    const std::filesystem::path path = folder / name;
    // gone.jpg is listed as a source but never created.
    if (std::string(name) != "gone.jpg") std::ofstream(path) << name;
    sources.push_back(path.u16string());
  }
  const std::filesystem::path out = folder / "out";
  const std::vector<std::filesystem::path> targets =
      BuildTargetNames(sources, out, u"Scan", ReadRenameFields({u"Scan", u"5", u"5", u"-2"}));
  // The numbers run 5, 3, 1, -1. The missing source gets an empty path and uses up no number, and
  // each extension keeps its own spelling.
  const std::vector<std::filesystem::path> expected = {
      out / "Scan00005.jpg", out / "Scan00003.JPG", {}, out / "Scan00001.jpeg", out / "Scan-1.jpg"};
  EXPECT_EQ(targets, expected);
  // Unlike the example, real names never drop figures: 12345 stays whole with 3 digits, and 7
  // still appears with 0.
  EXPECT_EQ(BuildTargetNames({sources[0]}, out, u"", ReadRenameFields({u"", u"3", u"12345", u"1"})).front(),
            out / "12345.jpg");
  EXPECT_EQ(BuildTargetNames({sources[0]}, out, u"p", ReadRenameFields({u"p", u"0", u"7", u"1"})).front(),
            out / "p7.jpg");

  // The folder does not exist yet, and the empty path of the missing source does not count as a
  // conflict.
  EXPECT_FALSE(HasNameConflicts(targets));
  std::filesystem::create_directories(out);
  std::ofstream(out / "Scan00001.jpeg") << "old";
  EXPECT_TRUE(HasNameConflicts(targets));

  EXPECT_TRUE(AnySourceIn(sources, folder.path()));
  // The folder is written with an extra "." and a trailing slash and must still match; only the
  // second source lies in it.
  EXPECT_TRUE(AnySourceIn({(out / "x.jpg").u16string(), sources[0]}, folder.path() / "." / ""));
  EXPECT_FALSE(AnySourceIn(sources, out));
}

}  // namespace
