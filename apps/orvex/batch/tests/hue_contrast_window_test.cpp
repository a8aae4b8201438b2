// The hue and contrast window: the step buttons and their limits, the parameters by table, a run
// that rewrites each page as the file operation does, and a run with nothing changed.
#include "batch/hue_contrast_window.h"

#include "batch_window_test_base.h"
#include "imageviews/image_control_ex2.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// Contrast moves 10 per step around a neutral 100, so +2 gives 120 and -5 gives 50. Brightness
// passes unchanged into stroke, and five steps of sharpness give 200 in sharpen with the same
// sign: the third row turns brightness 5 and sharpness -5 into stroke 5 and sharpen -200.
TEST(HueContrastParameters, StepsMapOntoTheOperationsParameters) {
  struct Case {
    int contrast, sharpness, brightness, order;
    HueContrastParameters expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {0, 100, 0, 0}},
      {2, 0, 0, 1, {0, 120, 0, 1}},
      {5, -5, 5, 2, {5, 150, -200, 2}},
      {-5, 5, -5, 3, {-5, 50, 200, 3}},
  };
  for (const Case& c : cases) {
    const HueContrastParameters p = HueContrastParametersOf(c.contrast, c.sharpness, c.brightness, c.order);
    EXPECT_EQ(p.stroke, c.expected.stroke);
    EXPECT_EQ(p.contrast, c.expected.contrast);
    EXPECT_EQ(p.sharpen, c.expected.sharpen);
    EXPECT_EQ(p.order, c.expected.order);
  }
}

class HueContrastWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  void ClickTimes(const char* name, int times) {
    for (int i = 0; i < times; ++i) Click(Pm(), QString::fromLatin1(name));
  }
  // The window is built with the fixture, before a test body has filled the list it points to, so
  // the tests call MakePages before Open.
  ObservedWindow<CHueContrastWindow> window{QStringLiteral("HueContrastDialog.xml"), &list, MakeHooks()};
};

TEST_F(HueContrastWindow, StepButtonsStopAtTheirLimits) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kGrey}});
  Open(window, QStringLiteral("色相/对比度"));
  ClickTimes("sliderContrastR", 7);
  EXPECT_EQ(Text(Pm(), QStringLiteral("sliderContrast")), QStringLiteral("+5"));
  EXPECT_EQ(window.Parameters().contrast, 150);
  // Ten steps cross the whole range from +5 to -5. Had the two surplus clicks above been counted
  // beyond the limit, this would end at 7 - 10 = -3.
  ClickTimes("sliderContrastL", 10);
  EXPECT_EQ(Text(Pm(), QStringLiteral("sliderContrast")), QStringLiteral("-5"));
  EXPECT_EQ(window.Parameters().contrast, 50);
  // The order follows the control that last changed a value: 1 for contrast, 2 for sharpness, 3
  // for brightness.
  EXPECT_EQ(window.Parameters().order, 1);
  ClickTimes("sliderAcutanceR", 5);
  EXPECT_EQ(window.Parameters().order, 2);
  ClickTimes("sliderBrightL", 1);
  EXPECT_EQ(Text(Pm(), QStringLiteral("sliderBright")), QStringLiteral("-1"));
  EXPECT_EQ(window.Parameters().order, 3);
  // The five clicks above already took sharpness to +5, so this one changes no value and the order
  // stays at brightness's 3.
  ClickTimes("sliderAcutanceR", 1);
  EXPECT_EQ(window.Parameters().sharpen, 200);
  EXPECT_EQ(window.Parameters().order, 3) << "at its limit sharpness changes nothing";
  Click(Pm(), QStringLiteral("HueContrast_Nextview"));
  EXPECT_EQ(window.Navigator().Current(), 1);
  EXPECT_EQ(window.Navigator().Preview()->GetImageFile(), (pages.path() / "b.jpg").u16string());
  startup_test::SaveScreenshot(Pm(), QStringLiteral("hue_paging"), QStringLiteral("batch"));
}

TEST_F(HueContrastWindow, ARunRewritesEachPageAsTheFileOperationDoes) {
  const auto files =
      MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kGrey}, {"c.jpg", PageKind::kExifFirst}});
  std::vector<std::string> expected;
  for (const auto& file : files) {
    const std::filesystem::path copy = output.path() / file.filename();
    // The expected files must be made before the run, which overwrites the pages they are made
    // from. 0, 120, 0, 1 is what two contrast steps map to.
    ASSERT_TRUE(ImageControlEx2::BatchImgPropertyAdjust(file.u16string(), copy.u16string(), 0, 120, 0, 1));
    expected.push_back(Md5(copy));
  }
  Open(window, QStringLiteral("色相/对比度"));
  ClickTimes("sliderContrastR", 2);
  Click(Pm(), QStringLiteral("ScanCheckButton"));
  // Checked before the wait below, while the run is still under way.
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("sliderContrastR")));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("hue_running"), QStringLiteral("batch"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  EXPECT_EQ(window.closed, 1);
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Md5(files[i]), expected[i]) << files[i];
  // Equal hashes only show that both ways agree; this shows that the resolution itself survived.
  EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%x' " + Quoted(files[0])), "300");
}

TEST_F(HueContrastWindow, NothingChangedLeavesThePagesButCountsThem) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}});
  const std::string before = Md5(files[0]);
  Open(window, QStringLiteral("色相/对比度"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("hue_idle"), QStringLiteral("batch"));
  Click(Pm(), QStringLiteral("ScanCheckButton"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Text(Pm(), QStringLiteral("MProgress")), QStringLiteral("2 / 2"));
  // The hash covers the whole file, so even a rewrite with the same picture but other bytes would
  // show here.
  EXPECT_EQ(Md5(files[0]), before);
  EXPECT_FALSE(window.PagesChanged());
}

}  // namespace
}  // namespace batch_test
