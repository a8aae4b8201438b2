// Scaling, rotation and clipping through LibTIL and directly with OpenCV, on
// one camera-sized frame, in the same run.
#include "camera_frame.h"

#include <opencv2/imgproc.hpp>

#include "support/bench_timing.h"

using namespace til_bench;

namespace {

using ScaleExport = int (*)(TIL_HANDLE, int, int, const unsigned char*, int, int, unsigned char**);

// Preview size of the live path, and a capture size below the full frame.
constexpr int kPreviewWidth = 1280;
// 1280 x 960 keeps the frame's 4:3 shape: both sides shrink by 3.6.
constexpr int kPreviewHeight = 960;

// The target size comes from the benchmark's arguments, width first, so each use has to be
// registered with two of them, as sizes does.
void til_scale(benchmark::State& state, ScaleExport scale, int type) {
  const cv::Mat source = frame(type);
  const int out_width = static_cast<int>(state.range(0));
  const int out_height = static_cast<int>(state.range(1));
  run_til(state, [&](unsigned char** out) {
    return scale(handle(), kWidth, kHeight, source.data, out_width, out_height, out);
  });
}

void opencv_scale(benchmark::State& state, int type) {
  const cv::Mat source = frame(type);
  const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    cv::Mat out;
    // The explicit size decides the result; with both factors at 0, OpenCV derives the scale from
    // the two sizes. INTER_LINEAR reads only the nearest 2 x 2 source pixels, with no averaging
    // over larger areas when shrinking.
    cv::resize(source, out, size, 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(out.data);
  }
}

// The same scaling through LibTIL and OpenCV in turn, so both see the same load.
// Goal: x_floor at most 1.0.
void til_scale_over_opencv(benchmark::State& state, ScaleExport scale, int type) {
  const cv::Mat source = frame(type);
  const int out_width = static_cast<int>(state.range(0));
  const int out_height = static_cast<int>(state.range(1));
  // Each closure allocates and releases its own output, so both sides pay for a new buffer on
  // every pass.
  bench_timing::against_floor(
      state,
      [&] {
        unsigned char* out = nullptr;
        if (scale(handle(), kWidth, kHeight, source.data, out_width, out_height, &out) != 0) {
          state.SkipWithError("LibTIL call failed");
        }
        benchmark::DoNotOptimize(static_cast<const unsigned char*>(out));
        TUL_Free(out);
      },
      [&] {
        cv::Mat out;
        cv::resize(source, out, cv::Size(out_width, out_height), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
      });
}

// The live path's digital zoom: the middle of the frame cut out and scaled back
// up to the whole frame (divisor 4).
constexpr int kZoomLeft = kWidth / 4;
// A quarter off each edge leaves the middle: top 3456 / 4 = 864 plus height 1728 ends at row 2592,
// with 864 rows below. Across, 1152 plus 2304 ends at 3456, with 1152 columns to the right.
constexpr int kZoomTop = kHeight / 4;
constexpr int kZoomWidth = kWidth / 2;
constexpr int kZoomHeight = kHeight / 2;

void til_zoom_scale(benchmark::State& state) {
  // The clone is needed because a cut-out Mat keeps the row step of its parent, 13824 bytes, and
  // the scaling call takes no stride. The clone has packed rows of 2304 * 3 = 6912 bytes.
  const cv::Mat cut = frame(CV_8UC3)(cv::Rect(kZoomLeft, kZoomTop, kZoomWidth, kZoomHeight)).clone();
  run_til(state, [&](unsigned char** out) {
    return TIL_RGB_AA_SCALE(handle(), kZoomWidth, kZoomHeight, cut.data, kWidth, kHeight, out);
  });
}

// Uses the same packed cut as the LibTIL side, so only the enlargement to the full frame is timed.
void opencv_zoom_scale(benchmark::State& state) {
  const cv::Mat cut = frame(CV_8UC3)(cv::Rect(kZoomLeft, kZoomTop, kZoomWidth, kZoomHeight)).clone();
  for (auto _ : state) {
    cv::Mat out;
    cv::resize(cut, out, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(out.data);
  }
}

void til_zoom_clip(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3);
  run_til(state, [&](unsigned char** out) {
    // 24 is the bits per pixel of the BGR frame; the rectangle follows as left, top, width and
    // height.
    return TIL_DIB_CLIP(handle(), 24, kWidth, kHeight, source.data, kZoomLeft, kZoomTop, kZoomWidth, kZoomHeight, out);
  });
}

void opencv_zoom_clip(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3);
  for (auto _ : state) {
    // Without the clone this would only make a header onto the source pixels and copy nothing, so
    // there would be no work to compare with the LibTIL clip.
    cv::Mat out = source(cv::Rect(kZoomLeft, kZoomTop, kZoomWidth, kZoomHeight)).clone();
    benchmark::DoNotOptimize(out.data);
  }
}

void til_rotate(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3);
  run_til(state, [&](unsigned char** out) {
    // The call reports the size of the rotated picture through these; the benchmark needs them
    // only as arguments.
    int out_width = 0;
    int out_height = 0;
    return TIL_DIB_ROTATE(handle(), TIL_DIB_BGR, kWidth, kHeight, source.data, 90, &out_width, &out_height, out);
  });
}

void opencv_rotate(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3);
  for (auto _ : state) {
    cv::Mat out;
    // A quarter turn swaps the sides, so the result is 3456 wide and 4608 high.
    cv::rotate(source, out, cv::ROTATE_90_CLOCKWISE);
    benchmark::DoNotOptimize(out.data);
  }
}

// Gives every scaling benchmark the same two targets, read back through range(0) and range(1). The
// larger one, 3264 x 2448, is also 4:3, a reduction by about 1.41.
void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({kPreviewWidth, kPreviewHeight})->Args({3264, 2448})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(til_scale, RGB, TIL_RGB_SCALE, CV_8UC3)->Apply(sizes);
BENCHMARK_CAPTURE(opencv_scale, RGB, CV_8UC3)->Apply(sizes);
// Has no OpenCV twin of its own; the RGB line of opencv_scale, on the same type and sizes, is the
// nearest one to read it against.
BENCHMARK_CAPTURE(til_scale, RGB_AA, TIL_RGB_AA_SCALE, CV_8UC3)->Apply(sizes);
BENCHMARK_CAPTURE(til_scale, BGRA, TIL_BGRA_SCALE, CV_8UC4)->Apply(sizes);
BENCHMARK_CAPTURE(opencv_scale, BGRA, CV_8UC4)->Apply(sizes);
BENCHMARK_CAPTURE(til_scale, GRAY, TIL_GRAY_SCALE, CV_8UC1)->Apply(sizes);
BENCHMARK_CAPTURE(opencv_scale, GRAY, CV_8UC1)->Apply(sizes);
// One-bit input, so no OpenCV line stands beside it.
BENCHMARK_CAPTURE(til_scale, BW, TIL_BW_SCALE, CV_8UC1)->Apply(sizes);
// Repeats the RGB, BGRA and GRAY scalings with both libraries taking turns in one benchmark, where
// the separate lines above run one after the other.
BENCHMARK_CAPTURE(til_scale_over_opencv, RGB, TIL_RGB_SCALE, CV_8UC3)->Apply(sizes);
BENCHMARK_CAPTURE(til_scale_over_opencv, BGRA, TIL_BGRA_SCALE, CV_8UC4)->Apply(sizes);
BENCHMARK_CAPTURE(til_scale_over_opencv, GRAY, TIL_GRAY_SCALE, CV_8UC1)->Apply(sizes);
// From here on the sizes are fixed in the functions, which read no range, so these are registered
// without sizes.
BENCHMARK(til_rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(til_zoom_clip)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_zoom_clip)->Unit(benchmark::kMillisecond);
// Clip and scale are the two halves of the digital zoom; add their times to get the cost for one
// frame.
BENCHMARK(til_zoom_scale)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_zoom_scale)->Unit(benchmark::kMillisecond);
