// Edits of the batch tools reach the images a colour mode converts from: chains of three tools in
// the orders that matter leave every edit in the displayed file, which a later colour mode redoes
// from the page's stored source. Checked with ImageMagick.
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch/colour_mode_window.h"
#include "batch/flip_window.h"
#include "batch/standard_window.h"
#include "batch/watermark_window.h"
#include "batch_window_test_base.h"
#include "foundation/app_paths.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// White, with a black block in one corner and a red one in the opposite corner: a turn moves
// them, grey takes the red away, a watermark marks the white middle.
cv::Mat CornerPage() {
  cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar::all(255));
  page(cv::Rect(0, 0, 80, 60)).setTo(cv::Scalar::all(0));
  page(cv::Rect(kWidth - 80, kHeight - 60, 80, 60)).setTo(cv::Scalar(0, 0, 255));
  return page;
}

enum class Tool {
  kTurnRight,
  kGrey,
  kColour,
  kWatermark,
  kStandard
};

const char* Name(Tool tool) {
  switch (tool) {
    case Tool::kTurnRight: return "turn right";
    case Tool::kGrey: return "grey";
    case Tool::kColour: return "colour";
    case Tool::kWatermark: return "watermark";
    case Tool::kStandard: return "standard size";
  }
  return "?";
}

// What the page should show after the chain.
struct Expected {
  int width = kWidth;
  int height = kHeight;
  bool grey = false;
  bool watermark = false;
  int blackCorner = 0;  // 0 top left, 1 top right, 2 bottom right, 3 bottom left
  bool standard = false;
};

class PageSources : public BatchWindowTest {
 protected:
  PageSources() {
    saved_temp = g_appPaths.tempFolder;
    g_appPaths.tempFolder = temp.path().u16string() + u"/";
  }
  ~PageSources() override { g_appPaths.tempFolder = saved_temp; }

  // Two imported pictures: each edited where it is, its import copy the source of a colour mode.
  void Import() {
    files.clear();
    copies.clear();
    for (const char* name : {"a.jpg", "b.jpg"}) {
      files.push_back(pages.path() / name);
      copies.push_back(pages.path() / "base4imp" / "1" / name);
      std::filesystem::create_directories(copies.back().parent_path());
      ASSERT_TRUE(cv::imwrite(files.back().string(), CornerPage(), {cv::IMWRITE_JPEG_QUALITY, 95}));
      SetMyExifInfo(files.back(), 300);
      std::filesystem::copy_file(files.back(), copies.back(), std::filesystem::copy_options::overwrite_existing);
    }
    FillPageList(list, files, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
      g_vecImageUnits.edit(i, [&](ImageUnitCells& page) { page.importBasePath = copies[i].u16string(); });
    }
  }

  template <class Window>
  void Run(Window& window, const QString& title, const std::function<void(dui::CPaintManagerUI&)>& start) {
    Open(window, title);
    start(window.GetPaintManager());
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 120000));
    ASSERT_EQ(window.closed, 1);
    EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
  }

  void Apply(Tool tool) {
    switch (tool) {
      case Tool::kTurnRight: {
        ObservedWindow<CFlipWindow> window(QStringLiteral("FlipDialog.xml"), &list, MakeHooks());
        Run(window, QStringLiteral("批量转换模式"), [](dui::CPaintManagerUI& pm) {
          Click(pm, QStringLiteral("RotateR90"));
          Click(pm, QStringLiteral("ScanCheckButton"));
        });
        break;
      }
      case Tool::kGrey:
      case Tool::kColour: {
        ObservedWindow<CModalWindow> window(QStringLiteral("ModalDialog.xml"), &list, MakeHooks());
        Run(window, QStringLiteral("批量转换模式"), [tool](dui::CPaintManagerUI& pm) {
          Click(pm, tool == Tool::kGrey ? QStringLiteral("BatchGray") : QStringLiteral("BatchCol"));
          Click(pm, QStringLiteral("ScanCheckButton"));
        });
        break;
      }
      case Tool::kWatermark: {
        ObservedWindow<CWatermarkWindow> window(QStringLiteral("WatermarkDialog.xml"), &list, MakeHooks());
        Run(window, QStringLiteral("水印"), [](dui::CPaintManagerUI& pm) {
          Click(pm, QStringLiteral("Watermark3_1"));  // straight text in the middle of the page
          Click(pm, QStringLiteral("WatermarkOK"));
        });
        break;
      }
      case Tool::kStandard: {
        ObservedWindow<CStandardWindow> window(QStringLiteral("StandardDialog.xml"), &list, MakeHooks());
        Run(window, QStringLiteral("批量规格化"), [](dui::CPaintManagerUI& pm) {
          auto* fit = dui::FindControlAs<dui::CComboUI>(pm, u"Combo_Mate");
          ASSERT_NE(fit, nullptr);
          fit->SelectItem(1);
          Click(pm, QStringLiteral("StandardOKButton"));
        });
        break;
      }
    }
  }

  static std::string Magick(const std::filesystem::path& file, const std::string& crop, const std::string& format) {
    return Shell("convert " + Quoted(file) + (crop.empty() ? "" : " -crop " + crop) + " -format '" + format +
                 "' info:");
  }

  // The mean brightness of a corner patch of the picture (0 black ... 1 white).
  static double CornerMean(const std::filesystem::path& file, int corner, int width, int height) {
    const int x = corner == 1 || corner == 2 ? width - 20 : 0;
    const int y = corner >= 2 ? height - 20 : 0;
    return std::stod(Magick(file, "20x20+" + std::to_string(x) + "+" + std::to_string(y), "%[fx:mean]"));
  }

  // The picture shows what the chain made of the page.
  void ExpectShows(const std::filesystem::path& file, const Expected& expected, bool source) {
    SCOPED_TRACE(file.string());
    const std::string shown = Shell("identify -format '%w %h %[channels]' " + Quoted(file));
    const bool grey = expected.grey && !source;
    EXPECT_EQ(shown,
              std::to_string(expected.width) + " " + std::to_string(expected.height) + " " + (grey ? "gray" : "srgb"));
    // A standard page places the picture on paper; its corners are the paper's.
    if (!expected.standard) {
      for (int corner = 0; corner < 4; ++corner) {
        const double mean = CornerMean(file, corner, expected.width, expected.height);
        if (corner == expected.blackCorner) {
          EXPECT_LT(mean, 0.15) << "black corner " << corner;
        } else if (corner == (expected.blackCorner + 2) % 4) {
          const double red = std::stod(Magick(file, "", "%[fx:mean.r]"));
          const double green = std::stod(Magick(file, "", "%[fx:mean.g]"));
          EXPECT_EQ(std::abs(red - green) < 0.01, grey) << "red block, red " << red << " green " << green;
        } else {
          EXPECT_GT(mean, 0.85) << "white corner " << corner;
        }
      }
    }
    // The watermark's light text crosses the page's white middle (the colour mode lightens it
    // further); a standard page has the picture there.
    if (expected.standard) return;
    const std::string middle = std::to_string(expected.width / 2) + "x" + std::to_string(expected.height / 6) + "+" +
                               std::to_string(expected.width / 4) + "+" + std::to_string(expected.height * 5 / 12);
    const double darkest = std::stod(Magick(file, middle, "%[fx:minima]"));
    EXPECT_EQ(darkest < 0.98, expected.watermark) << "darkest in the middle " << darkest;
  }

  test_support::TemporaryFolder temp;
  std::u16string saved_temp;
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> copies;
};

TEST_F(PageSources, ChainsOfToolsKeepEveryEditThroughColourModes) {
  const std::vector<std::vector<Tool>> chains = {
      {Tool::kTurnRight, Tool::kGrey, Tool::kColour},    {Tool::kGrey, Tool::kTurnRight, Tool::kColour},
      {Tool::kTurnRight, Tool::kWatermark, Tool::kGrey}, {Tool::kWatermark, Tool::kGrey, Tool::kTurnRight},
      {Tool::kGrey, Tool::kWatermark, Tool::kColour},    {Tool::kTurnRight, Tool::kStandard, Tool::kGrey},
      {Tool::kGrey, Tool::kStandard, Tool::kColour},
  };
  for (const std::vector<Tool>& chain : chains) {
    std::string name;
    for (Tool tool : chain) name += std::string(name.empty() ? "" : " -> ") + Name(tool);
    SCOPED_TRACE(name);
    Import();
    Expected expected;
    for (Tool tool : chain) {
      Apply(tool);
      switch (tool) {
        case Tool::kTurnRight:
          std::swap(expected.width, expected.height);
          expected.blackCorner = (expected.blackCorner + 1) % 4;
          break;
        case Tool::kGrey: expected.grey = true; break;
        case Tool::kColour: expected.grey = false; break;
        case Tool::kWatermark: expected.watermark = true; break;
        case Tool::kStandard:
          // A4 upright at the page's 300 dpi.
          expected.width = 2480;
          expected.height = 3507;
          expected.standard = true;
          break;
      }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      ExpectShows(files[i], expected, false);
      ExpectShows(copies[i], expected, true);
      EXPECT_TRUE(DecodesCleanly(files[i]));
    }
    EXPECT_TRUE(StrayFiles(pages.path(), {"a.jpg", "b.jpg", "base4imp"}).empty()) << "no temporary is left";
  }
}

}  // namespace
}  // namespace batch_test
