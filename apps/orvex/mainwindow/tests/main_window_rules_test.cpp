// The main window's rules that need no window: start-up values, page rules, adjustment levels,
// video frame thinning and time labels, and the task window's fly path.
#include "main_window_fly_path.h"
#include "main_window_init_values.h"
#include "main_window_page_rules.h"
#include "main_window_video_frames.h"

#include <gtest/gtest.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <string>
#include <vector>

namespace {

using namespace main_window_init;
using namespace main_window_pages;
using test_support::TemporaryFolder;
using test_support::u16;
using test_support::write_file;

// Names match exactly, case included: "Model_Auto" gives 1, not 7. Anything unknown or empty falls
// back to 1, the same mode as "model_color".
TEST(MainWindowInitValues, ScanColorModeByName) {
  struct Case {
    const char16_t* name;
    int mode;
  } cases[] = {
      {u"model_color", 1}, {u"model_shading", 2},   {u"model_seal", 3}, {u"model_gray", 4}, {u"model_throld", 5},
      {u"model_auto", 7},  {u"model_unchanged", 1}, {u"Model_Auto", 1}, {u"", 1},           {u"bogus", 1}};
  for (const Case& c : cases) EXPECT_EQ(ScanColorModeFromName(c.name), c.mode);
}

// The label is the given prefix followed by a fixed version text, so the prefix's language does
// not matter.
TEST(MainWindowInitValues, VersionLabelAndStorageWarning) {
  EXPECT_EQ(VersionLabel(QStringLiteral("主程序版本：")), QStringLiteral("主程序版本：Orvex_1.0.241126(FRE11)"));
  EXPECT_EQ(VersionLabel(QStringLiteral("Version: ")), QStringLiteral("Version: Orvex_1.0.241126(FRE11)"));
  EXPECT_EQ(StorageFolderWarning(u"zho"),
            QStringLiteral("系统默认扫描存储图片路径不可用，请在扫描预览窗口重新设置存储路径！"));
  // Just the exact code "zho" gets the Chinese warning; a longer code, another case or an empty
  // one gets the English text.
  for (const char16_t* code : {u"zho_nan", u"eng", u"", u"ZHO"}) {
    EXPECT_TRUE(StorageFolderWarning(code).startsWith(QStringLiteral("The system default scan storage")));
  }
}

TEST(MainWindowPageRules, IntensityByButtonAndColourKindAndTheColourSaveModes) {
  // Kind 2 gives 1 minus the button, kind 3 the button minus 1, and kind 5 the button itself:
  // button 5 gives -4, 4 and 5. Other kinds return the third argument, here 7, unchanged.
  struct Case {
    int button;
    int kind;
    int intensity;
  } cases[] = {{1, 2, 0}, {3, 2, -2}, {5, 2, -4}, {1, 3, 0}, {3, 3, 2}, {5, 3, 4},
               {1, 5, 1}, {3, 5, 3},  {5, 5, 5},  {3, 4, 7}, {3, 1, 7}, {3, 0, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(IntensityForButton(c.button, c.kind, 7), c.intensity) << c.button << " kind " << c.kind;
  }
  // An option name must match exactly: "pic_seal" gives 5, but "pic_Seal", an empty name and an
  // unknown one give 0.
  struct Mode {
    const char16_t* option;
    int mode;
  } modes[] = {{u"pic_color", 3},      {u"pic_gray", 6},    {u"pic_throld", 7}, {u"pic_auto", 10}, {u"pic_seal", 5},
               {u"pic_unchanged", 12}, {u"pic_shading", 4}, {u"pic_Seal", 0},   {u"", 0},          {u"pic_src", 0}};
  for (const Mode& m : modes) {
    EXPECT_EQ(ColourSaveMode(QStringView(m.option)), m.mode) << QString::fromUtf16(m.option).toStdString();
  }
}

TEST(MainWindowPageRules, FormulaRegionsScaleByTheSmallerRatio) {
  // The scale is the smaller of the width and height ratios. For 600x300 on 1600x1200 these are
  // 0.375 and 0.25, so 0.25 is used. An image side of 0 gives scale 0 instead of a division by
  // zero.
  struct Case {
    int view_width, view_height, image_width, image_height;
    float scale;
  } cases[] = {{600, 450, 1600, 1200, 0.375f},
               {600, 300, 1600, 1200, 0.25f},
               {300, 600, 1600, 1200, 0.1875f},
               {600, 450, 0, 1200, 0.0f},
               {600, 450, 1600, 0, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(FormulaRegionScale(c.view_width, c.view_height, c.image_width, c.image_height), c.scale)
        << c.view_width << "x" << c.view_height << " of " << c.image_width << "x" << c.image_height;
  }
}

TEST(MainWindowPageRules, AdjustmentTextsAndViewValues) {
  // Contrast is 100 plus 10 per level and sharpness 40 per level, so level -2 gives 80 and -80.
  // Positive levels carry a plus sign in the text, zero has no sign.
  struct Case {
    int level;
    const char* text;
    int contrast;
    int sharpness;
  } cases[] = {{3, "+3", 130, 120}, {0, "0", 100, 0}, {-2, "-2", 80, -80}, {-5, "-5", 50, -200}, {5, "+5", 150, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdjustLevelText(c.level), QString::fromLatin1(c.text));
    EXPECT_EQ(ContrastForView(c.level), c.contrast);
    EXPECT_EQ(SharpnessForView(c.level), c.sharpness);
  }
}

// Levels stay within -5 and 5. A step past the limit never applies anything, but kinds 1 and 3
// still ask for a new label there, while kind 2 asks for nothing. A step from 4 to 5 does both.
TEST(MainWindowPageRules, AdjustmentStepsStopAtTheirLimits) {
  struct Case {
    int kind;
    int level;
    int step;
    AdjustStep result;
  } cases[] = {
      {1, 5, 1, {5, true, false}},    {1, -5, -1, {-5, true, false}}, {1, 4, 1, {5, true, true}},
      {3, -5, -1, {-5, true, false}}, {3, 0, -1, {-1, true, true}},   {2, -5, -1, {-5, false, false}},
      {2, -4, -1, {-5, true, true}},  {2, 5, 1, {5, false, false}},   {2, 4, 1, {5, true, true}},
  };
  for (const Case& c : cases) {
    const AdjustStep step = StepAdjustLevel(c.kind, c.level, c.step);
    EXPECT_EQ(step.level, c.result.level) << c.kind << " " << c.level << " " << c.step;
    EXPECT_EQ(step.relabel, c.result.relabel) << c.kind << " " << c.level << " " << c.step;
    EXPECT_EQ(step.apply, c.result.apply) << c.kind << " " << c.level << " " << c.step;
  }
}

TEST(MainWindowPageRules, RotationSaveQualityAndTheColourKindAfterAReset) {
  TemporaryFolder folder;
  const std::u16string base = u16(folder.path() / "base.jpg");
  write_file(folder.path() / "base.jpg", "x");
  // A page keeps its own quality just when it has no import base and the quality is not 0; in the
  // other cases the default is used.
  struct Case {
    const char16_t* import_base;
    int quality;
    int saved_quality;
  } qualities[] = {{u"", 70, 70}, {u"/imports/a.jpg", 70, kDefaultSaveQuality}, {u"", 0, kDefaultSaveQuality}};
  for (const Case& c : qualities) {
    ImageUnitCells page;
    page.importBasePath = c.import_base;
    page.procParam.quality = c.quality;
    EXPECT_EQ(RotationSaveQuality(page), c.saved_quality);
  }

  // With the base file present the flag decides: true gives 3, the page's own colour mode, and
  // false gives 4. When the base file is gone, the result is 1 even with the flag true.
  ImageUnitCells page;
  page.colorMode = 3;
  page.basePath = base;
  EXPECT_EQ(ColourKindAfterReset(page, true), 3);
  EXPECT_EQ(ColourKindAfterReset(page, false), 4);
  page.basePath = u16(folder.path() / "gone.jpg");
  EXPECT_EQ(ColourKindAfterReset(page, true), 1);
}

class PageRulesTest : public ::testing::Test {
 protected:
  // The page list is global, so records left in it would reach the next test.
  void TearDown() override { g_vecImageUnits.clear(); }
  // Creates the file and returns its path, for rules that look at whether a file exists.
  std::u16string file(const std::string& name) {
    write_file(folder_.path() / name, "x");
    return u16(folder_.path() / name);
  }
  // Builds a path in the same folder without creating the file.
  std::u16string missing(const std::string& name) { return u16(folder_.path() / name); }
  // The pair flag and the outline keep their defaults; a test that needs them sets them on the
  // returned record.
  static ImageUnitCells Page(std::u16string path, int style, std::u16string base, std::u16string source) {
    ImageUnitCells page;
    page.filePath = std::move(path);
    page.scanStyle = style;
    page.basePath = std::move(base);
    page.sourcePath = std::move(source);
    return page;
  }
  TemporaryFolder folder_;
};

TEST_F(PageRulesTest, AuxProcessingNeedsBaseDataByScanStyle) {
  const std::u16string base = file("base.jpg");
  const std::u16string source = file("source.jpg");
  // Styles 0 and 3 are refused whatever else the page has. Style 2 needs an existing base file, a
  // source path and an outline, while an unpaired page of style 1 is accepted without an outline.
  struct Case {
    const char* what;
    ImageUnitCells page;
    bool outline;
    bool available;
  } cases[] = {
      {"imported page", Page(file("i.jpg"), 0, base, source), true, false},
      {"single page with an outline", Page(file("s.jpg"), 2, base, source), true, true},
      {"single page with a zero outline", Page(file("z.jpg"), 2, base, source), false, false},
      {"missing base", Page(file("m.jpg"), 2, missing("gone.jpg"), source), true, false},
      {"empty source", Page(file("e.jpg"), 2, base, {}), true, false},
      {"multi-page without a pair", Page(file("u.jpg"), 1, base, source), false, true},
      {"other scan style", Page(file("o.jpg"), 3, base, source), true, false},
  };
  for (Case& c : cases) {
    // One corner coordinate other than 0 is enough for the outline to count as present.
    if (c.outline) c.page.outline.Corners[2].x = 12.5f;
    g_vecImageUnits.clear();
    g_vecImageUnits.append(c.page);
    EXPECT_EQ(AuxProcessingAvailable(g_vecImageUnits, 0, false), c.available) << c.what;
  }
  // The list holds one record, so index 3 is out of range and is refused even with the last
  // argument true.
  EXPECT_FALSE(AuxProcessingAvailable(g_vecImageUnits, 3, true));

  // A paired half needs its partner in the list.
  g_vecImageUnits.clear();
  // The record is marked as a left half, but no bookR is listed. It is refused until the last
  // argument, set to true, lifts the need for a partner.
  ImageUnitCells left = Page(u"/p/bookL.jpg", 1, base, source);
  left.pairFlag = 1;
  g_vecImageUnits.append(left);
  EXPECT_FALSE(AuxProcessingAvailable(g_vecImageUnits, 0, false));
  EXPECT_TRUE(AuxProcessingAvailable(g_vecImageUnits, 0, true));
}

TEST(VideoFrames, EveryThirdOrdinaryFrameIsDroppedButNeverKindTwo) {
  // The object counts ordinary frames, so one instance has to see all twelve for the 3rd, 6th, 9th
  // and 12th to drop.
  VideoFrameThinning thinning;
  std::vector<int> dropped;
  for (int frame = 1; frame <= 12; ++frame) {
    if (!thinning.Show(0)) dropped.push_back(frame);
  }
  EXPECT_EQ(dropped, (std::vector<int>{3, 6, 9, 12}));

  // After the reset two ordinary frames pass, which makes the next one due to be dropped. The 300
  // frames of the exempt kind start right there and must all be shown.
  thinning.Reset();
  EXPECT_TRUE(thinning.Show(0));
  EXPECT_TRUE(thinning.Show(0));
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(thinning.Show(VideoFrameThinning::kAlwaysShownKind)) << i;
}

// The label takes milliseconds and cuts off the rest: 3,723,999 ms is 1 h 2 min 3 s. Negative
// times read as zero. The slider takes the position in milliseconds and the length in seconds: 65
// s of 130 s is 50 percent, and a length of 0 gives 0.
TEST(VideoFrames, TimeLabelAndSlider) {
  EXPECT_EQ(PlayTimeText(65'000), QStringLiteral("00:01:05"));
  EXPECT_EQ(PlayTimeText(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(PlayTimeText(3'723'999), QStringLiteral("01:02:03"));
  EXPECT_EQ(PlayTimeText(-5), QStringLiteral("00:00:00"));
  EXPECT_EQ(PlaySliderValue(65'000, 130), 50);
  EXPECT_EQ(PlaySliderValue(65'999, 0), 0);
}

TEST(FlyPath, TenPointsTowardsTheButton) {
  // The path starts at the window's place and moves a tenth of the way each time, so it ends one
  // step short of the button: x runs from 1000 down to 100.
  const std::vector<POINT> path = FlyPath({1000, 500}, {0, 500});
  ASSERT_EQ(path.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(path[i].x, 1000 - 100 * i) << i;
    EXPECT_EQ(path[i].y, 500) << i;
  }
  // Both axes are divided alike: from 300 and 400 the tenth point has a tenth left to go, 30 and
  // 40.
  const std::vector<POINT> diagonal = FlyPath({300, 400}, {0, 0});
  EXPECT_EQ(diagonal.front().x, 300);
  EXPECT_EQ(diagonal.front().y, 400);
  EXPECT_EQ(diagonal.back().x, 30);
  EXPECT_EQ(diagonal.back().y, 40);
  // A window already over the button stays there instead of dividing by zero.
  for (const POINT& p : FlyPath({7, 9}, {7, 9})) EXPECT_TRUE(p.x == 7 && p.y == 9);

  // One step takes off a tenth of the size, rounded down: 405 gives 40 and 303 gives 30.
  EXPECT_EQ(FlyShrinkStep({0, 0, 405, 303}).cx, 40);
  EXPECT_EQ(FlyShrinkStep({0, 0, 405, 303}).cy, 30);
  // The 400x300 rectangle shrinks by 40 and 30 to 360x270 and is centred on the path point (50,
  // 60), so its left edge is 50 - 180 = -130 and its top 60 - 135 = -75.
  const RECT step = FlyStepRect({100, 100, 500, 400}, {40, 30}, {50, 60});
  EXPECT_EQ(step.right - step.left, 360);
  EXPECT_EQ(step.bottom - step.top, 270);
  EXPECT_EQ(step.left, 50 - 180);
  EXPECT_EQ(step.top, 60 - 135);
}

}  // namespace
