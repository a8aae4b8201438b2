// The colour-mode window: the parameter block by table, conversions from the stored source with
// the page records updated, the preview, failures and a close during the pool's run.
#include "batch/colour_mode_window.h"

#include <opencv2/imgcodecs.hpp>
#include <win/messages.h>

#include "batch_window_test_base.h"
#include "foundation/app_paths.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The block is checked word by word at fixed byte offsets rather than by field name, so moving,
// inserting or resizing a field of IMG_PROCESS_PARAM fails here even if the names still match.
TEST(ColourConvertParameters, TheBlockByTable) {
  struct Case {
    int mode, option, quality;
    bool region, batch;
    std::int32_t intensity, stamp, colour, writtenQuality, kind;
  };
  // Quality 0 is written as 70, other qualities as given. Option 3 reaches the intensity in modes
  // 2, 3 and 5 but not in mode 4. The stamp is set for mode 3 alone: 1 without a region and 2 with
  // one, while mode 4 with a region keeps 0. The last column follows the batch flag, 2 with it and
  // 0 without.
  const Case cases[] = {
      {1, 0, 80, false, true, 0, 0, 1, 80, 2}, {2, 3, 0, false, true, 3, 0, 2, 70, 2},
      {3, 3, 90, false, true, 3, 1, 3, 90, 2}, {3, 3, 90, true, false, 3, 2, 3, 90, 0},
      {4, 3, 60, true, true, 0, 0, 4, 60, 2},  {5, 3, 0, false, false, 3, 0, 5, 70, 0},
      {7, 0, 85, false, true, 0, 0, 7, 85, 2}, {0, 0, 0, false, true, 0, 0, 0, 70, 2},
  };
  for (const Case& c : cases) {
    const IMG_PROCESS_PARAM p = ColourConvertParameters(c.mode, c.option, c.quality, c.region, c.batch);
    const auto* words = reinterpret_cast<const std::int32_t*>(&p);
    EXPECT_EQ(words[0x08 / 4], c.intensity) << c.mode;
    EXPECT_EQ(words[0x0C / 4], c.stamp) << c.mode;
    EXPECT_EQ(words[0x14 / 4], c.colour) << c.mode;
    EXPECT_EQ(words[0x1C / 4], c.writtenQuality) << c.mode;
    EXPECT_EQ(words[0x4C / 4], c.kind) << c.mode;
    // The other 17 of the 22 words are or-ed together, so one stray bit in any of them makes the
    // result nonzero. The loop needs a block of at least 88 bytes.
    int others = 0;
    for (int i = 0; i < 22; ++i) {
      if (i != 2 && i != 3 && i != 5 && i != 7 && i != 19) others |= words[i];
    }
    EXPECT_EQ(others, 0) << c.mode;
  }
}

class ColourModeWindow : public BatchWindowTest {
 protected:
  // The temp folder is a global of the application. It is pointed at this fixture's own folder so
  // that the tests find ModalPreView.jpg there. Members are built before this body runs, so temp
  // has its path by now, and window was constructed while the old folder was still set.
  ColourModeWindow() {
    saved_temp = g_appPaths.tempFolder;
    g_appPaths.tempFolder = temp.path().u16string() + u"/";
  }
  // A destructor body runs before the members are destroyed, so the global has its old value back
  // before temp goes.
  ~ColourModeWindow() override { g_appPaths.tempFolder = saved_temp; }

  // Displayed pages with base images of their own in base/; the displayed files start as white
  // pictures so that a conversion that read them would show.
  std::vector<std::filesystem::path> MakeConvertiblePages(const std::vector<std::pair<std::string, PageKind>>& made,
                                                          int width = 400, int height = 300) {
    std::vector<std::filesystem::path> files;
    for (const auto& [name, kind] : made) {
      const std::filesystem::path base = pages.path() / "base" / name;
      MakePage(base, kind, width, height);
      files.push_back(pages.path() / name);
      // The displayed file has half the base image's width and height, 200 x 150 for 400 x 300. A
      // result 400 wide therefore proves which file was read.
      cv::imwrite(files.back().string(), cv::Mat(height / 2, width / 2, CV_8UC3, cv::Scalar::all(255)));
    }
    FillPageList(list, files, 0);
    for (std::size_t i = 0; i < made.size(); ++i) {
      // The record at i must belong to made[i], so the edits come after the list is filled in the
      // same order. Starting at colour mode 1 makes a later 4 in the record a visible change.
      g_vecImageUnits.edit(i, [&](ImageUnitCells& page) {
        page.basePath = (pages.path() / "base" / made[i].first).u16string();
        page.colorMode = 1;
      });
    }
    return files;
  }
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  // Start is disabled until a mode is picked, so the option is clicked first. A closed value of -1
  // means the window is still open; a timeout ends this helper but not the test that called it.
  void Convert(ObservedWindow<CModalWindow>& modal, const char* option) {
    Click(modal.GetPaintManager(), QString::fromLatin1(option));
    Click(modal.GetPaintManager(), QStringLiteral("ScanCheckButton"));
    ASSERT_TRUE(WaitUntil([&] { return modal.closed != -1; }, 60000));
  }

  test_support::TemporaryFolder temp;
  std::u16string saved_temp;
  // Declared after temp, so the window is destroyed before the folder that its preview was written
  // to.
  ObservedWindow<CModalWindow> window{QStringLiteral("ModalDialog.xml"), &list, MakeHooks()};
};

// A grey JPEG read as colour decodes to three identical channels, so the largest difference
// between neighbouring channels must be exactly 0. The file must decode to a colour image.
bool EqualChannels(const std::filesystem::path& file) {
  const cv::Mat image = cv::imread(file.string(), cv::IMREAD_COLOR);
  std::vector<cv::Mat> channels;
  cv::split(image, channels);
  return cv::norm(channels[0], channels[1], cv::NORM_INF) == 0 && cv::norm(channels[1], channels[2], cv::NORM_INF) == 0;
}

TEST_F(ColourModeWindow, StartWaitsForAModeAndThePreviewShowsTheConversion) {
  MakeConvertiblePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量转换模式"));
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ScanCheckButton")));
  EXPECT_EQ(Text(Pm(), QStringLiteral("txt_info")), QStringLiteral("（1/2）"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("colour_idle"), QStringLiteral("batch"));
  Click(Pm(), QStringLiteral("BatchGray"));
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("ScanCheckButton")));
  EXPECT_EQ(window.GetMode(), 4);
  const std::filesystem::path preview = temp.path() / "ModalPreView.jpg";
  ASSERT_TRUE(std::filesystem::exists(preview));
  EXPECT_TRUE(EqualChannels(preview));
  EXPECT_EQ(cv::imread(preview.string()).cols, 400) << "converted from the base image";
  // The remainder drops any multiple of kBuilt from the mode, leaving the part that is compared.
  EXPECT_EQ(window.Navigator().Preview()->GetMode() % ImageControlEx2::kBuilt, ImageControlEx2::kModeColourPreview);
  // With the first preview deleted, a file under the same name can only come from the paging that
  // follows.
  std::filesystem::remove(preview);
  Click(Pm(), QStringLiteral("Modal_Nextview"));
  EXPECT_TRUE(std::filesystem::exists(preview)) << "paging converts the shown page";
  startup_test::SaveScreenshot(Pm(), QStringLiteral("colour_paging"), QStringLiteral("batch"));
}

TEST_F(ColourModeWindow, ARunConvertsFromTheStoredSourceAndUpdatesTheRecords) {
  const auto files = MakeConvertiblePages({{"a.jpg", PageKind::kColour},
                                           {"b.jpg", PageKind::kGrey},
                                           {"kind4.jpg", PageKind::kColour},
                                           {"cut.jpg", PageKind::kColour}});
  g_vecImageUnits.edit(2, [](ImageUnitCells& page) { page.scanStyle = 4; });
  // Cutting the base file to 2000 bytes makes this page fail while the other three are converted.
  // Its displayed file stays whole, and its checksum taken next shows that a failure does not
  // touch it.
  std::filesystem::resize_file(pages.path() / "base" / "cut.jpg", 2000);
  const std::string cut = Md5(files[3]);
  Open(window, QStringLiteral("批量转换模式"));
  Convert(window, "BatchGray");
  EXPECT_EQ(window.closed, 2) << "not done: a page failed";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
  EXPECT_EQ(Md5(files[3]), cut);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(DecodesCleanly(files[i])) << files[i];
    EXPECT_TRUE(EqualChannels(files[i])) << files[i];
    EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%x' " + Quoted(files[i])), "300") << files[i];
    const auto record = g_vecImageUnits.copy(i);
    // These are the base image's measures; the displayed file was 200 x 150 before the run.
    EXPECT_EQ(record->width, 400);
    EXPECT_EQ(record->height, 300);
    // Page 2 was given scanStyle 4 above. Its picture is converted to grey like the others, yet
    // its record keeps mode 1.
    EXPECT_EQ(record->colorMode, i == 2 ? 1 : 4) << "a page of kind 4 keeps its recorded mode";
    EXPECT_EQ(record->procParam.ColorMode, record->colorMode);
  }
  EXPECT_EQ(g_vecImageUnits.copy(3)->colorMode, 1) << "a failed page's record stays";

  asked.clear();
  // The fixture's window has already closed, so each further run gets a new one on the same list
  // and files.
  ObservedWindow<CModalWindow> again(QStringLiteral("ModalDialog.xml"), &list, MakeHooks());
  Open(again, QStringLiteral("批量转换模式"));
  Convert(again, "BatchBW");
  const cv::Mat bw = cv::imread(files[0].string(), cv::IMREAD_GRAYSCALE);
  int middle = 0;
  // Pixels from 41 to 214 count as neither black nor white. Of 400 x 300 = 120000 pixels fewer
  // than 1200 may fall there.
  for (auto it = bw.begin<unsigned char>(); it != bw.end<unsigned char>(); ++it) middle += *it > 40 && *it < 215;
  EXPECT_LT(middle, static_cast<int>(bw.total() / 100)) << "black and white is two-valued up to JPEG noise";
  EXPECT_EQ(g_vecImageUnits.copy(0)->procParam.nIntensity, 3);

  ObservedWindow<CModalWindow> colour(QStringLiteral("ModalDialog.xml"), &list, MakeHooks());
  Open(colour, QStringLiteral("批量转换模式"));
  Convert(colour, "BatchCol");
  // The displayed file has been grey and then black and white by now. Differing channels can only
  // have come back from the base image.
  EXPECT_FALSE(EqualChannels(files[0])) << "colour again: the source was never the displayed file";
}

TEST_F(ColourModeWindow, ACloseDuringThePoolRunWaitsForItsLastShare) {
  const auto files = MakeConvertiblePages(ManyPages(40), 1200, 900);
  Open(window, QStringLiteral("批量转换模式"));
  // Without a chosen mode the start button would stay disabled, so this click has to come before
  // StopMidway.
  Click(Pm(), QStringLiteral("BatchGray"));
  StopMidway(window, files, StopPlan(2, QStringLiteral("colour_running")));
}

}  // namespace
}  // namespace batch_test
