// The main view's picture edits on a 4608 x 3456 page against the OpenCV operations alone.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>

#include "support/bench_timing.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "imageviews/image_edits.h"

namespace {

// Drawn once, on the first call, and shared by the benchmarks here, so neither the edits nor the
// floors may write to it.
const cv::Mat& page() {
  static const cv::Mat picture = [] {
    cv::Mat p(3456, 4608, CV_8UC3);
    cv::randu(p, cv::Scalar(120, 120, 120), cv::Scalar(250, 250, 250));
    return p;
  }();
  return picture;
}

// The edit and its floor in turn; the ratio of medians.
void against_floor(benchmark::State& state, const std::function<cv::Mat()>& edit,
                   const std::function<cv::Mat()>& floor) {
  // Both callables return a whole cv::Mat that dies at the end of the statement, so freeing the
  // result is timed on both sides.
  bench_timing::against_floor(
      state, [&] { benchmark::DoNotOptimize(edit().data); }, [&] { benchmark::DoNotOptimize(floor().data); });
}

void BM_RotateAnyAngle(benchmark::State& state) {
  const cv::Mat& base = page();
  // The floor takes its output size from the edit's own result, so both fill the same number of
  // pixels. The turn is -7 because OpenCV counts positive angles counter-clockwise.
  const cv::Size size = RotateImageAnyAngle(base, 7).size();
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(base.cols / 2.0f, base.rows / 2.0f), -7, 1.0);
  against_floor(
      state, [&] { return RotateImageAnyAngle(base, 7); },
      [&] {
        cv::Mat out;
        cv::warpAffine(base, out, turn, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        return out;
      });
}
BENCHMARK(BM_RotateAnyAngle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(9));

void BM_ContrastAndSharpness(benchmark::State& state) {
  const cv::Mat& base = page();
  against_floor(
      state, [&] { return AdjustImageProperties(base, 0, 120, 80, 1); },
      [&] {
        cv::Mat contrasted, blurred, sharpened;
        // The edit's 120 as a factor. Results are clipped to 8 bits: 120 becomes 144, while 240
        // would be 288 and stops at 255.
        base.convertTo(contrasted, -1, 1.2, 0);
        // An empty size lets OpenCV work out the kernel from the sigma of 3.
        cv::GaussianBlur(contrasted, blurred, cv::Size(), 3);
        // The edit's 80 as a weight of 0.8. The weights add up to 1, so flat areas keep their
        // value and edges gain contrast: 200 over a blurred 180 gives 360 - 144 = 216.
        cv::addWeighted(contrasted, 1.8, blurred, -0.8, 0, sharpened);
        return sharpened;
      });
}
BENCHMARK(BM_ContrastAndSharpness)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_support::iterations(9));

}  // namespace
