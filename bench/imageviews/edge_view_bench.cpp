// The edge-adjustment view against what it is made of: one drag step (the point moved, the curve
// laid anew, the outline redrawn and painted) against painting the display picture alone (goal:
// at most 2), and saving an unfolded 4608 x 3456 spread against the library's unfold call alone
// (goal: at most 1.1).
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "qt_application.h"
#include <QImage>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "app_paths.h"
#include "fixtures.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/page_edges.h"
#include "page_list.h"
#include "support/bench_timing.h"

namespace {

using bench_timing::against_floor;

// One application for the whole program, never destroyed: another benchmark of this program may
// have made it already, and at exit Qt's own statics are gone before a static one would go.
void ensure_application() { EnsureQtApplication(); }

// A generated spread as the page of the page list, with its files in a folder of its own.
class SpreadPage {
 public:
  explicit SpreadPage(cv::Size frame) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex_edge_view_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    std::mt19937 random(11);
    jwapp_test::SpreadStyle style;
    style.frame = frame;
    const jwapp_test::Spread spread = jwapp_test::render_spread(style, random);
    for (const char* name : {"source.jpg", "base.jpg", "page.jpg"}) cv::imwrite(path(name), spread.picture);
    g_appPaths.manualFolder = (folder_ / "manual").u16string();
    ImageUnitCells page;
    page.sourcePath = std::filesystem::path(path("source.jpg")).u16string();
    page.basePath = std::filesystem::path(path("base.jpg")).u16string();
    page.filePath = std::filesystem::path(path("page.jpg")).u16string();
    page.splitOrder = 0;
    g_vecImageUnits.clear();
    g_vecImageUnits.append(page);
  }
  ~SpreadPage() {
    g_vecImageUnits.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string path(const char* name) const { return (folder_ / name).string(); }
  std::u16string wide(const char* name) const { return std::filesystem::path(path(name)).u16string(); }

  // The view on this page in edge mode, sized to its display picture.
  void enter(ImageControlEx3& view, int width, int height) const {
    view.SetViewSize(width, height);
    view.SetEditMode(ImageControlEx3::kEditEdges);
    view.BeginEditing();
    view.SetCurrentPage(0);
    view.LoadPage(wide("source.jpg"));
    view.SetPageFile(wide("page.jpg"));
    view.DrawEdges();
    view.SetPos(RECT{0, 0, view.GetImageWidth(), view.GetImageHeight()});
    view.UpdateScale();
  }

 private:
  std::filesystem::path folder_;
};

QImage as_qimage(const cv::Mat& bgr) {
  return QImage(bgr.data, bgr.cols, bgr.rows, static_cast<int>(bgr.step), QImage::Format_BGR888).copy();
}

void BM_EdgeDragStep(benchmark::State& state) {
  ensure_application();
  const SpreadPage page(cv::Size(2000, 1400));
  dui::CVerticalLayoutUI panel;
  panel.SetPos(RECT{0, 0, 1030, 800});
  auto* view = new ImageControlEx3;
  panel.Add(view);
  page.enter(*view, 1030, 800);
  const EdgeCurve& curve = view->GetEdges().LT;
  const int index = curve.CPCnt / 2;
  const JW_Point2f home = curve.CtrlPts[index];
  QImage canvas(view->GetImageWidth(), view->GetImageHeight(), QImage::Format_RGB32);
  const QImage display = as_qimage(view->GetWorkingImage());
  int step = 0;
  against_floor(
      state,
      [&] {
        view->MoveEdgePoint(kEdgeTopLeft, JW_Point2f{home.x, home.y - static_cast<float>(++step % 20)}, index);
        QPainter painter(&canvas);
        view->PaintBkImage(painter);
      },
      [&] {
        QPainter painter(&canvas);
        painter.drawImage(QRect(0, 0, display.width(), display.height()), display);
      });
}
BENCHMARK(BM_EdgeDragStep)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(bench_support::iterations(200));

void BM_SaveEdgeImage(benchmark::State& state) {
  ensure_application();
  const SpreadPage page(cv::Size(4608, 3456));
  dui::CVerticalLayoutUI panel;
  panel.SetPos(RECT{0, 0, 1030, 800});
  auto* view = new ImageControlEx3;
  panel.Add(view);
  page.enter(*view, 1030, 800);
  auto edges = std::make_unique<PageEdgeSet>();
  std::memcpy(edges.get(), &view->GetEdges(), sizeof(PageEdgeSet));
  ScaleEdgeSet(*edges, InverseScale(view->GetDisplayScale()));
  const IMG_PROCESS_PARAM param = g_vecImageUnits.copy(0)->procParam;
  const std::u16string source = page.wide("source.jpg");
  const std::u16string base = page.wide("floor_base.jpg");
  const std::u16string target = page.wide("floor_page.jpg");
  against_floor(
      state, [&] { benchmark::DoNotOptimize(view->SaveEdgeImage()); },
      [&] {
        int reserved = 0;
        benchmark::DoNotOptimize(JW_UnfoldPageByEdgeOnManual_W(source.c_str(), base.c_str(), target.c_str(), &param,
                                                               edges.get(), &reserved));
      });
}
BENCHMARK(BM_SaveEdgeImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(5));

}  // namespace
