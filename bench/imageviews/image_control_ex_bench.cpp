// The main view's repaint and wheel-zoom step on a 4608 x 3456 page fitted into a 1600 x 1000
// panel, against a plain smooth drawImage of the same picture into the same rectangle.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <win/text.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "imageviews/image_control_ex.h"
#include "support/bench_timing.h"

namespace {

using bench_timing::median;
using bench_timing::seconds_of;

constexpr RECT kPanel{0, 0, 1600, 1000};
// The page fitted to the panel's height, centred, as the main window shows it.
constexpr RECT kFitted{133, 0, 1466, 1000};

class Panel : public IImageControlExOwner {
 public:
  SIZE GetImagePanelRect(RECT* rect) override {
    *rect = kPanel;
    return SIZE{kPanel.right, kPanel.bottom};
  }
};

// A page written once to a temporary file the view loads.
struct PageFile {
  PageFile() {
    cv::Mat page(3456, 4608, CV_8UC3);
    cv::randu(page, cv::Scalar(120, 120, 120), cv::Scalar(250, 250, 250));
    path = std::filesystem::temp_directory_path() / ("view-bench-" + std::to_string(::getpid()) + ".png");
    cv::imwrite(path.string(), page, {cv::IMWRITE_PNG_COMPRESSION, 1});
  }
  ~PageFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::filesystem::path path;
};

struct Scene {
  Scene() : canvas(kPanel.right, kPanel.bottom, QImage::Format_RGB32) {
    static const PageFile file;
    panel_control.SetPos(kPanel);
    view = new ImageControlEx(&panel);
    view->SetFloat(true);
    panel_control.Add(view);
    view->SetImageFile(win::utf8_to_utf16(file.path.string()));
    view->SetPos(kFitted);
    const cv::Mat& page = *view->GetWorkingImage();
    picture = QImage(page.data, page.cols, page.rows, static_cast<qsizetype>(page.step), QImage::Format_BGR888);
  }

  void repaint() {
    QPainter painter(&canvas);
    view->PaintBkImage(painter);
  }

  // What the view's repaint is measured against: the picture alone, smoothly scaled into the
  // rectangle the view painted it into.
  void draw_plain() {
    const RECT r = view->GetImageRect();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), picture);
  }

  Panel panel;
  dui::CVerticalLayoutUI panel_control;
  ImageControlEx* view = nullptr;
  QImage picture;
  QImage canvas;
};

// The view's work and its floor in turn, the floor first every other round so that neither
// always finds the caches warm; then reset readies the next round. The ratio of medians.
void measure_in_turn(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& floor,
                     const std::function<void()>& reset) {
  std::vector<double> times, floor_times;
  bool floor_first = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (floor_first) floor_times.push_back(seconds_of(floor));
    state.ResumeTiming();
    times.push_back(seconds_of(work));
    state.PauseTiming();
    if (!floor_first) floor_times.push_back(seconds_of(floor));
    floor_first = !floor_first;
    reset();
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = median(floor_times) * 1000;
  state.counters["x_floor"] = median(times) / median(floor_times);
}

void BM_RepaintFitted(benchmark::State& state) {
  Scene scene;
  scene.repaint();
  measure_in_turn(
      state, [&] { scene.repaint(); }, [&] { scene.draw_plain(); }, [] {});
}
BENCHMARK(BM_RepaintFitted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(20));

// One wheel step towards the user and its repaint, against the plain drawing into the zoomed
// rectangle; every step starts from the fitted view.
void BM_WheelZoomStep(benchmark::State& state) {
  Scene scene;
  scene.view->ZoomAt(0.9f, 800, 500);
  scene.repaint();
  scene.view->SetPos(kFitted);
  measure_in_turn(
      state,
      [&] {
        scene.view->ZoomAt(0.9f, 800, 500);
        scene.repaint();
      },
      [&] { scene.draw_plain(); }, [&] { scene.view->SetPos(kFitted); });
}
BENCHMARK(BM_WheelZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(20));

// The view's own any-angle turn (from its base image into its working image) against
// cv::warpAffine of the same output size alone.
void BM_ViewRotateAnyAngle(benchmark::State& state) {
  Scene scene;
  const cv::Mat& page = *scene.view->GetWorkingImage();
  const cv::Mat base = page.clone();
  scene.view->RotateAnyAngle(7);
  const cv::Size size = scene.view->GetWorkingImage()->size();
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(base.cols / 2.0f, base.rows / 2.0f), -7, 1.0);
  measure_in_turn(
      state, [&] { scene.view->RotateAnyAngle(7); },
      [&] {
        cv::Mat out;
        cv::warpAffine(base, out, turn, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(out.data);
      },
      [] {});
}
BENCHMARK(BM_ViewRotateAnyAngle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_support::iterations(9));

// The view's contrast and sharpness step against the two OpenCV operations alone.
void BM_ViewContrastAndSharpness(benchmark::State& state) {
  Scene scene;
  const cv::Mat base = scene.view->GetWorkingImage()->clone();
  measure_in_turn(
      state, [&] { scene.view->ImgPropertyAdjust(0, 120, 80, 1); },
      [&] {
        cv::Mat contrasted, blurred, sharpened;
        base.convertTo(contrasted, -1, 1.2, 0);
        cv::GaussianBlur(contrasted, blurred, cv::Size(), 3);
        cv::addWeighted(contrasted, 1.8, blurred, -0.8, 0, sharpened);
        benchmark::DoNotOptimize(sharpened.data);
      },
      [] {});
}
BENCHMARK(BM_ViewContrastAndSharpness)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_support::iterations(9));

}  // namespace
