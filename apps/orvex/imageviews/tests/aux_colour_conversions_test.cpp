// The auxiliary colour conversions by table (skip rules, extra steps, parameter fields, the level
// pairs) with a recording host, and end to end on generated pages: gray and black and white
// pixels, the source's resolution carried over and a failing conversion changing nothing.
#include "imageviews/aux_colour_conversions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <test_support/temporary_folder.h>

#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "foundation/startup.h"
#include "imageviews/aux_colour_modes.h"

namespace {

// Answers queries from plain fields and logs the view actions in order, so a test can compare
// whole sequences. Setting the current page or the state changes a field without a log entry;
// tests check those directly.
class RecordingHost : public IAuxColourHost {
 public:
  int SelectedPageIndex() override { return selected; }
  int CurrentPage() override { return current; }
  void SetCurrentPage(int index) override { current = index; }
  int AuxColourState() override { return state; }
  void SetAuxColourState(int mode) override { state = mode; }
  int AuxIntensityLevel() override { return level; }
  std::u16string ShownFile() override { return shown; }
  void ResetViewEdits() override { calls.push_back("reset"); }
  void ReloadView() override { calls.push_back("reload"); }
  void ShowFileAgain() override { calls.push_back("show"); }
  void EmptyView() override { calls.push_back("empty"); }
  void ReloadThumbnail(int index) override { calls.push_back("thumbnail " + std::to_string(index)); }
  void SetOptionSelected(const char16_t* name, bool selected) override {
    calls.push_back(Narrow(name) + (selected ? " on" : " off"));
  }
  void SetControlVisible(const char16_t* name, bool visible) override {
    calls.push_back(Narrow(name) + (visible ? " shown" : " hidden"));
  }
  void GrabSelectionAgain() override { calls.push_back("grab"); }

  // Cuts each character to one byte, which suits only ASCII control names.
  static std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

  int selected = 0;
  int current = -1;
  int state = 1;
  int level = 0;
  std::u16string shown;
  std::vector<std::string> calls;
};

// A lit colour page with text and a blue stamp, so every mode changes something.
cv::Mat ColourPage() {
  cv::Mat page(600, 800, CV_8UC3, cv::Scalar(225, 235, 240));
  // Dark text on a light, slightly tinted ground gives black and white conversion both of its
  // values, and the tint and stamp give gray something to remove.
  for (int y = 80; y < 520; y += 40)
    cv::putText(page, "Orvex page text", {60, y}, cv::FONT_HERSHEY_SIMPLEX, 1.0, {20, 20, 20}, 2);
  cv::circle(page, {600, 400}, 70, {200, 60, 30}, 6);
  return page;
}

// Gives each test two files with the same picture but different resolutions, 240 for the base and
// 96 for the shown file, so a result tells which one its resolution came from.
class AuxColourConversions : public ::testing::Test {
 protected:
  AuxColourConversions() {
    base = folder / "base.jpg";
    shown = folder / "page.jpg";
    cv::imwrite(base.string(), ColourPage());
    SetMyExifInfo(base, 240);
    cv::imwrite(shown.string(), ColourPage());
    SetMyExifInfo(shown, 96);
    host.shown = shown.u16string();
  }
  // The device flag is global and one test sets it; left alone it would carry over into the tests
  // that follow.
  ~AuxColourConversions() override { g_bOverseasDevice = 0; }
  // A page record showing shown, made from base.
  void AddPage(int colorMode, int pixelKind, std::u16string basePath = {}) {
    ImageUnitCells page;
    // An empty argument means the standard base file, so a record without a source path has to be
    // built by hand.
    page.basePath = basePath.empty() ? base.u16string() : basePath;
    page.filePath = shown.u16string();
    page.colorMode = colorMode;
    page.imageKind = pixelKind;
    pages.append(std::move(page));
  }
  // Returns a copy of the first record as it is now, so call it again after each conversion. The
  // list must not be empty.
  ImageUnitCells Page() const { return *pages.copy(0); }
  // Reads raw bytes, so equality means the same file content and not just similar pixels.
  std::string Contents(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TemporaryFolder folder;
  std::filesystem::path base;
  std::filesystem::path shown;
  PageList pages;
  RecordingHost host;
  // Built from the host and the list, and therefore declared after them: members are initialised
  // in order of declaration.
  AuxColourProcessing processing{host, pages};
};

// Whether a conversion is skipped depends on the host's state, the record's mode and its pixel
// kind together. With state 0 and kind 1, gray is skipped and colour runs; with kind 2 it is the
// other way round.
TEST_F(AuxColourConversions, APageAlreadyShowingTheModeIsSkipped) {
  struct Case {
    int state, pageMode, pixelKind, target;
    bool converts;
  };
  const Case cases[] = {
      {0, 0, 2, JW_COLOR_COLOUR, false},  // an unconverted colour page is colour already
      {0, 0, 2, JW_COLOR_GRAY, true},     // but not gray
      {0, 0, 1, JW_COLOR_GRAY, false},    // an unconverted one-channel page is gray already
      {0, 0, 1, JW_COLOR_COLOUR, true},  {4, 4, 2, JW_COLOR_GRAY, false},  // shown in gray
      {4, 4, 2, JW_COLOR_SEAL, true},    {1, 0, 2, JW_COLOR_UNCHANGED, false},
      {0, 3, 2, JW_COLOR_SEAL, true},  // the state 0 shows the base file whatever the page's mode
  };
  for (const Case& c : cases) {
    pages.clear();
    host.calls.clear();
    AddPage(c.pageMode, c.pixelKind);
    host.state = c.state;
    processing.Convert(c.target);
    // Any logged call counts as a conversion, since a skipped one must not even reset the view.
    EXPECT_EQ(!host.calls.empty(), c.converts) << c.state << " " << c.pageMode << " " << c.pixelKind << " " << c.target;
    EXPECT_EQ(host.state, c.converts ? c.target : c.state);
  }
}

// The level and stamp colour come from the conversion, as the host's own level stays 0 throughout.
// Only the seal mode depends on the device flag: stamp 2 when it is set, 1 otherwise.
TEST_F(AuxColourConversions, EachModeWritesItsFieldsAndRunsItsExtraStep) {
  struct Case {
    int target;
    bool overseas;
    int intensity, stamp;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {JW_COLOR_SEAL, true, 3, 2, {"reset", "reload", "thumbnail 0"}},
      {JW_COLOR_SEAL, false, 3, 1, {"reset", "reload", "thumbnail 0"}},
      {JW_COLOR_SHADING, false, 3, 0, {"reset", "reload", "thumbnail 0"}},
      {JW_COLOR_GRAY, false, 0, 0, {"reset", "reload", "thumbnail 0"}},
      {JW_COLOR_BLACK_WHITE, false, 3, 0, {"PicIntensity3 on", "reset", "reload", "thumbnail 0"}},
      {JW_COLOR_UNCHANGED,
       false,
       0,
       0,
       {"PicIntensityLayout hidden", "PicIntensity3 off", "reset", "reload", "thumbnail 0"}},
  };
  for (const Case& c : cases) {
    pages.clear();
    host.calls.clear();
    // Page and host both start in colour, which is none of the targets, so no row falls under the
    // skip rule.
    AddPage(JW_COLOR_COLOUR, 2);
    g_bOverseasDevice = c.overseas ? 1 : 0;
    host.state = JW_COLOR_COLOUR;
    processing.Convert(c.target);
    EXPECT_EQ(host.calls, c.calls) << c.target;
    EXPECT_EQ(Page().colorMode, c.target);
    EXPECT_EQ(Page().procParam.nIntensity, c.intensity) << c.target;
    EXPECT_EQ(Page().procParam.nStampColor, c.stamp) << c.target;
    if (c.target != JW_COLOR_UNCHANGED) {
      EXPECT_EQ(Page().procParam.ColorMode, c.target);
    }
  }
}

TEST_F(AuxColourConversions, ConvertedPagesHaveTheModesPixelsAndTheSourcesResolution) {
  AddPage(JW_COLOR_UNCHANGED, 2);
  host.state = 0;
  processing.Convert(JW_COLOR_GRAY);
  // Loading in colour yields three channels even from a gray file, so gray shows as channels that
  // are equal everywhere: a maximum difference of 0.
  cv::Mat gray = cv::imread(shown.string(), cv::IMREAD_COLOR);
  std::vector<cv::Mat> channels;
  cv::split(gray, channels);
  EXPECT_EQ(cv::norm(channels[0], channels[1], cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(channels[1], channels[2], cv::NORM_INF), 0.0);
  int dpi = 0;
  ASSERT_TRUE(GetMyExifInfo(shown, &dpi));
  EXPECT_EQ(dpi, 240) << "the base file's resolution";

  // The state is gray after the first conversion, so this one is not skipped.
  processing.Convert(JW_COLOR_UNCHANGED);
  EXPECT_EQ(Contents(shown), Contents(base)) << "unchanged copies the base file";

  // Black and white on a lossless page: two values only.
  const std::filesystem::path pngBase = folder / "base.png";
  const std::filesystem::path pngShown = folder / "page.png";
  // JPEG compression would add values in between, so the two-value check needs PNG files.
  cv::imwrite(pngBase.string(), ColourPage());
  cv::imwrite(pngShown.string(), ColourPage());
  pages.clear();
  AddPage(JW_COLOR_UNCHANGED, 2, pngBase.u16string());
  // The record still names page.jpg; the result is read from the file the host reports as shown.
  host.shown = pngShown.u16string();
  processing.Convert(JW_COLOR_BLACK_WHITE);
  const cv::Mat bw = cv::imread(pngShown.string(), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(bw.empty());
  // Counts pixels that are neither 0 nor 255. The next check asks for some black, so a blank white
  // page would not pass.
  EXPECT_EQ(cv::countNonZero((bw != 0) & (bw != 255)), 0);
  EXPECT_GT(cv::countNonZero(bw == 0), 0);
}

// The source exists but cannot be decoded. The view edits are already reset by then, so that one
// call remains, while the file, the record and the state keep their values.
TEST_F(AuxColourConversions, AFailedConversionChangesNothing) {
  const std::filesystem::path broken = folder / "broken.jpg";
  std::ofstream(broken, std::ios::binary) << "not a picture";
  AddPage(JW_COLOR_COLOUR, 2, broken.u16string());
  const std::string before = Contents(shown);
  host.state = JW_COLOR_COLOUR;
  processing.Convert(JW_COLOR_GRAY);
  EXPECT_EQ(Contents(shown), before);
  EXPECT_EQ(Page().colorMode, JW_COLOR_COLOUR);
  EXPECT_EQ(host.state, JW_COLOR_COLOUR);
  EXPECT_EQ(host.calls, std::vector<std::string>{"reset"});
}

// Unlike an undecodable source, a missing one also empties the view and reloads the thumbnail, yet
// the shown file and the record stay untouched.
TEST_F(AuxColourConversions, AMissingSourceEmptiesTheViewButKeepsThePagesMode) {
  AddPage(JW_COLOR_COLOUR, 2, (folder / "gone.jpg").u16string());
  const std::string before = Contents(shown);
  host.state = JW_COLOR_COLOUR;
  processing.Convert(JW_COLOR_GRAY);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reset", "empty", "thumbnail 0"}));
  EXPECT_EQ(Contents(shown), before);
  EXPECT_EQ(Page().colorMode, JW_COLOR_COLOUR);
}

// Three cases share the final checks: no selection, an index past the single page, and a page with
// no base path. The state must still be the host's initial 1.
TEST_F(AuxColourConversions, NoSelectionOrNoSourcePathChangesNothing) {
  host.selected = -1;
  AddPage(JW_COLOR_COLOUR, 2);
  processing.Convert(JW_COLOR_GRAY);
  host.selected = 3;
  processing.Convert(JW_COLOR_GRAY);
  pages.clear();
  ImageUnitCells imported;
  imported.filePath = shown.u16string();
  pages.append(imported);
  host.selected = 0;
  processing.Convert(JW_COLOR_GRAY);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.state, 1);
}

// A level goes into the record and the view is shown again, without the reload a conversion
// causes. The file's bytes are compared to prove that nothing was written.
TEST_F(AuxColourConversions, AnIntensityLevelIsRecordedForItsColourMode) {
  AddPage(JW_COLOR_SEAL, 2);
  host.current = 0;
  host.state = JW_COLOR_SEAL;
  const std::string before = Contents(shown);
  host.level = 2;  // "PicIntensity3" with the seal
  processing.ApplyIntensity();
  EXPECT_EQ(Page().procParam.nIntensity, 2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reset", "show", "thumbnail 0", "grab"}));
  EXPECT_EQ(Contents(shown), before) << "no file is written";

  host.calls.clear();
  host.state = JW_COLOR_COLOUR;
  processing.ApplyIntensity();
  EXPECT_TRUE(host.calls.empty()) << "colour takes no level";
}

// The pairs sit on both sides of the limits: shading takes -4 and 0 but not -5 or 1, and the seal
// takes 0 and 4 but not 5. Colour and gray refuse even 0.
TEST(AuxColourModes, LevelsEachModeAllows) {
  struct Case {
    int state, level;
    bool allowed;
  };
  const Case cases[] = {
      {JW_COLOR_SHADING, -5, false}, {JW_COLOR_SHADING, -4, true},     {JW_COLOR_SHADING, 0, true},
      {JW_COLOR_SHADING, 1, false},  {JW_COLOR_SEAL, 0, true},         {JW_COLOR_SEAL, 4, true},
      {JW_COLOR_SEAL, 5, false},     {JW_COLOR_BLACK_WHITE, 0, false}, {JW_COLOR_BLACK_WHITE, 5, true},
      {JW_COLOR_COLOUR, 0, false},   {JW_COLOR_GRAY, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(AuxIntensityAllowed(c.state, c.level), c.allowed) << c.state << " " << c.level;
}

TEST_F(AuxColourConversions, EachSaveDialogModeRunsItsStep) {
  struct Case {
    int dialogMode;
    int target;  // -1: no step
  };
  const Case cases[] = {{3, JW_COLOR_COLOUR},
                        {4, JW_COLOR_SHADING},
                        {5, JW_COLOR_SEAL},
                        {6, JW_COLOR_GRAY},
                        {7, JW_COLOR_BLACK_WHITE},
                        {10, JW_COLOR_AUTO},
                        {12, JW_COLOR_UNCHANGED},
                        {1, -1},
                        {8, -1},
                        {11, -1},
                        {0, -1}};
  AddPage(JW_COLOR_COLOUR, 2);
  for (const Case& c : cases) {
    const std::function<void()> step = processing.ColourStep(c.dialogMode);
    // A dialog mode without a colour step gives an empty function, which must be tested before it
    // is called.
    ASSERT_EQ(static_cast<bool>(step), c.target >= 0) << c.dialogMode;
    if (!step) continue;
    // The state is set to a mode other than the target; otherwise the step would be skipped and
    // the record would keep the mode of the previous case.
    host.state = c.target == JW_COLOR_SEAL ? JW_COLOR_COLOUR : JW_COLOR_SEAL;
    step();
    EXPECT_EQ(Page().colorMode, c.target) << c.dialogMode;
  }
  host.state = JW_COLOR_SEAL;
  // 4 is the highest level the seal accepts, so the step has to record it.
  host.level = 4;
  host.current = 0;
  processing.ColourStep(kAuxIntensityDialogMode)();
  EXPECT_EQ(Page().procParam.nIntensity, 4);
}

}  // namespace
