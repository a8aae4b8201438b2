// The edge-adjustment view in the main window's picture panel on generated camera pictures:
// the detected outline drawn, a dragged control point changing the flattened page and dragged
// back restoring it, a split spread saved into both halves, and a sheet re-cut by moved corners.
#include <win/text.h>

#include <QTest>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "fixtures.h"
#include "image_files.h"
#include "imageviews/image_control_ex.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/page_edges.h"
#include "main_window_fixture.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

using startup_test::SaveScreenshot;

std::u16string wide(const std::filesystem::path& path) { return win::utf8_to_utf16(path.string()); }

cv::Mat read(const std::u16string& path) { return cv::imread(win::utf16_to_utf8(path), cv::IMREAD_COLOR); }

double mean_difference(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size()) return 255;
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  const cv::Scalar mean = cv::mean(difference);
  return (mean[0] + mean[1] + mean[2]) / 3;
}

cv::Mat same_size(const cv::Mat& image, const cv::Mat& model) {
  if (image.size() == model.size()) return image;
  cv::Mat resized;
  cv::resize(image, resized, model.size(), 0, 0, cv::INTER_AREA);
  return resized;
}

// The bend of the left page's top traced rule, as the page-algorithm tests measure it; a page
// whose rules are torn too much to trace counts as wholly bent.
double top_rule_bend(const cv::Mat& spread) {
  const std::vector<double> bends = jwapp_test::rule_bends(spread(cv::Rect(0, 0, spread.cols / 2, spread.rows)));
  return bends.empty() ? 1.0 : bends.front();
}

class EdgeViewInMainWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_vecImageUnits.clear();
  }
  void TearDown() override {
    g_vecImageUnits.clear();
    MainWindowTest::TearDown();
  }

  std::u16string Write(const std::string& name, const cv::Mat& picture) {
    const auto path = root_ / "pages" / name;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(cv::imwrite(path.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 92}));
    return wide(path);
  }

  // A page whose base and displayed files start as copies of its source.
  void AddPage(const std::string& title, const cv::Mat& source, std::uint8_t split) {
    ImageUnitCells page;
    page.sourcePath = Write(title + "_src.jpg", source);
    page.basePath = Write("base_" + title + ".jpg", source);
    page.filePath = Write(title + ".jpg", source);
    page.splitOrder = split;
    g_vecImageUnits.append(page);
  }

  // The owner's entry sequence for page index, with the view sized to its display picture.
  ImageControlEx3& Enter(int index, int mode) {
    ImageControlEx3& view = *window_->GetEdgeView();
    const ImageUnitCells page = *g_vecImageUnits.copy(static_cast<std::size_t>(index));
    RECT panel{};
    const SIZE size = window_->GetImagePanelRect(&panel);
    view.SetViewSize(size.cx, size.cy);
    view.SetEditMode(mode);
    view.BeginEditing();
    view.SetCurrentPage(index);
    view.LoadPage(page.sourcePath);
    view.SetPageFile(page.filePath);
    if (mode == ImageControlEx3::kEditEdges) {
      view.DrawEdges();
    } else {
      view.LoadPageCorners();
      view.DrawCorners();
    }
    window_->GetImageView()->SetVisible(false);
    view.SetVisible(true);
    window_->RefreshEdgeViewLayout();
    Pump(100);
    return view;
  }

  // A drag through the window, as the user's pointer makes it.
  void Drag(ImageControlEx3& view, JW_Point2f from, QPoint by) {
    QWidget* widget = window_->GetWidget();
    const RECT at = view.GetPos();
    const QPoint start(at.left + static_cast<int>(std::lround(from.x)), at.top + static_cast<int>(std::lround(from.y)));
    QTest::mouseMove(widget, start);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, start + by * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, start + by);
    Pump(50);
  }

  // Saves the view's page and returns its displayed file's picture.
  cv::Mat Save(ImageControlEx3& view, int index) {
    window_->RunEdgeViewWorker(EdgeViewJob::save);
    EXPECT_EQ(window_->GetJobResult(), 1);
    EXPECT_TRUE(view.FinishOperation());
    return read(g_vecImageUnits.copy(static_cast<std::size_t>(index))->filePath);
  }
};

// Display pixels a control point is raised by: the test screen's picture panel is small, and the
// library refuses a top edge whose length a sharper spike would stretch beyond reason.
constexpr int kRaise = 25;

TEST_F(EdgeViewInMainWindow, ADraggedControlPointReshapesTheFlattenedPage) {
  Open();
  std::mt19937 random(11);
  // A square frame leaves room above the book for the drag.
  jwapp_test::SpreadStyle style;
  style.frame = cv::Size(1200, 1200);
  const jwapp_test::Spread spread = jwapp_test::render_spread(style, random);
  AddPage("IMG_0001", spread.picture, 0);

  ImageControlEx3& view = Enter(0, ImageControlEx3::kEditEdges);
  ASSERT_TRUE(AreCurvesUsable(view.GetEdges())) << "the detected outline unfolds";
  view.SetSelectedPart(kEdgeTopLeft);
  view.DrawEdges();
  Pump(100);
  SaveScreenshot(*window_, QStringLiteral("edge_mode"), QStringLiteral("edgeview"));
  const cv::Mat plain = Save(view, 0);
  ASSERT_FALSE(plain.empty());

  const auto middle_point = [&view] {
    const EdgeCurve& curve = view.GetEdges().LT;
    return curve.CtrlPts[curve.CPCnt / 2];
  };
  Enter(0, ImageControlEx3::kEditEdges);
  view.SetSelectedPart(kEdgeTopLeft);
  view.DrawEdges();
  const JW_Point2f before = middle_point();
  Drag(view, before, QPoint(0, -kRaise));
  EXPECT_NEAR(middle_point().y, before.y - kRaise, 1.0);
  EXPECT_EQ(view.GetModified(), 1);
  const cv::Mat dragged = Save(view, 0);
  ASSERT_FALSE(dragged.empty());

  // The top band of the left page, where the moved edge is.
  const cv::Rect band(0, 0, plain.cols / 2, plain.rows / 6);
  EXPECT_GT(mean_difference(plain(band), same_size(dragged, plain)(band)), 10.0);
  // The page's text lines are levelled after the edges unfold it, which may take out most of the
  // bend the moved edge put into its rule: the moved edge shows in the pixels it moved.
  const double plainBend = top_rule_bend(plain);
  EXPECT_LT(plainBend, 0.005) << "the detected outline flattens the rules";

  Enter(0, ImageControlEx3::kEditEdges);
  view.SetSelectedPart(kEdgeTopLeft);
  view.DrawEdges();
  Drag(view, middle_point(), QPoint(0, -kRaise));
  Drag(view, middle_point(), QPoint(0, kRaise));
  // The pointer lands on whole pixels, so the point comes back within half a display pixel: a
  // few source pixels, which shift the print by a pixel or two but bend nothing.
  const cv::Mat back = Save(view, 0);
  ASSERT_NEAR(back.cols, plain.cols, plain.cols / 100);
  ASSERT_NEAR(back.rows, plain.rows, plain.rows / 100);
  EXPECT_NEAR(top_rule_bend(back), plainBend, 0.005) << "a fraction of what the drag did";
  cv::Mat softPlain, softBack;
  cv::GaussianBlur(plain, softPlain, cv::Size(), 4);
  cv::GaussianBlur(same_size(back, plain), softBack, cv::Size(), 4);
  EXPECT_LT(mean_difference(softPlain, softBack), 2.0) << "dragged back, the page is flattened as before";
}

TEST_F(EdgeViewInMainWindow, ASplitSpreadIsSavedIntoBothHalves) {
  Open();
  std::mt19937 random(5);
  const jwapp_test::Spread spread = jwapp_test::render_spread(jwapp_test::SpreadStyle{}, random);
  AddPage("IMG_0002L", spread.picture, 1);
  AddPage("IMG_0002R", spread.picture, 1);
  const ImageUnitCells left = *g_vecImageUnits.copy(0);
  const ImageUnitCells right = *g_vecImageUnits.copy(1);
  ASSERT_TRUE(SetMyExifInfo(win::utf16_to_utf8(left.filePath), 300));

  ImageControlEx3& view = Enter(0, ImageControlEx3::kEditEdges);
  ASSERT_EQ(view.PreviewEdgeImage(), 1);
  const cv::Mat preview = view.GetPreviewImage();
  const cv::Mat leftHalf = Save(view, 0);
  const cv::Mat rightHalf = read(right.filePath);
  EXPECT_LT(leftHalf.cols, spread.picture.cols * 3 / 4);
  EXPECT_LT(rightHalf.cols, spread.picture.cols * 3 / 4);
  EXPECT_EQ(preview.cols, leftHalf.cols + rightHalf.cols + 20) << "the preview shows both halves";
  int dpi = 0;
  EXPECT_TRUE(GetMyExifInfo(win::utf16_to_utf8(left.filePath), &dpi));
  EXPECT_EQ(dpi, 300);
  const ImageUnitCells savedLeft = *g_vecImageUnits.copy(0);
  const ImageUnitCells savedRight = *g_vecImageUnits.copy(1);
  EXPECT_GE(savedLeft.edges.LT.CPCnt, kUsableCurvePoints);
  EXPECT_EQ(std::memcmp(&savedLeft.edges, &savedRight.edges, sizeof(PageEdgeSet)), 0);
  EXPECT_NE(mean_difference(read(savedLeft.basePath), read(left.sourcePath)), 0);
}

TEST_F(EdgeViewInMainWindow, ASheetReCutByMovedCornersFollowsThem) {
  Open();
  std::mt19937 random(3);
  jwapp_test::PageStyle style;
  style.ruled = true;
  const jwapp_test::Page sheet = jwapp_test::render_page(style, random);
  jwapp_test::SceneStyle sceneStyle;
  const jwapp_test::Scene scene = jwapp_test::place_page(sheet.image, sceneStyle, random);
  AddPage("IMG_0003", scene.picture, 0);
  g_vecImageUnits.edit(0, [&scene](ImageUnitCells& page) {
    for (int i = 0; i < 4; ++i) page.outline.Corners[i] = JW_Point2f{scene.corners[i].x, scene.corners[i].y};
  });
  ASSERT_TRUE(SetMyExifInfo(win::utf16_to_utf8(g_vecImageUnits.copy(0)->filePath), 200));

  ImageControlEx3& view = Enter(0, ImageControlEx3::kEditCorners);
  SaveScreenshot(*window_, QStringLiteral("corner_mode"), QStringLiteral("edgeview"));
  // The right side's middle dragged half-way towards the left side.
  const JW_Point2f right = view.GetHandles()[5];
  const JW_Point2f left = view.GetHandles()[7];
  Drag(view, right, QPoint(static_cast<int>((left.x - right.x) / 2), 0));
  ASSERT_EQ(view.GetModified(), 1);
  const float scale = view.GetDisplayScale();
  const JW_Point2f* corners = view.GetHandles();
  const double width = cv::norm(cv::Point2f(corners[1].x - corners[0].x, corners[1].y - corners[0].y)) / scale;
  const double height = cv::norm(cv::Point2f(corners[3].x - corners[0].x, corners[3].y - corners[0].y)) / scale;

  window_->RunEdgeViewWorker(EdgeViewJob::recut);
  ASSERT_EQ(window_->GetJobResult(), 1);
  EXPECT_TRUE(view.FinishOperation());
  const ImageUnitCells page = *g_vecImageUnits.copy(0);
  const cv::Mat cut = read(page.filePath);
  ASSERT_FALSE(cut.empty());
  EXPECT_NEAR(static_cast<double>(cut.cols) / cut.rows, width / height, 0.08 * width / height);
  EXPECT_LT(cut.cols, sheet.image.cols * 3 / 4) << "about half the sheet's width";
  int dpi = 0;
  EXPECT_TRUE(GetMyExifInfo(win::utf16_to_utf8(page.filePath), &dpi));
  EXPECT_EQ(dpi, 200);
  EXPECT_NEAR(page.outline.Corners[1].x, corners[1].x / scale, 1.0);
}

}  // namespace
}  // namespace main_window_test
