// Each conversion through LibTIL and the same operation done directly with
// OpenCV, on one camera-sized frame, in the same run.
#include "camera_frame.h"

#include <opencv2/imgproc.hpp>

#include "support/bench_timing.h"

using namespace til_bench;

namespace {

using ShapeA = int (*)(TIL_HANDLE, int, int, const unsigned char*, unsigned char**);

// The source is filled once, before the timed loop. run_til frees each result, so LibTIL's own
// output buffer is part of the time. The call takes no stride: a three-byte row is 4608 * 3 =
// 13824 bytes, a multiple of 4, so packed rows and rows padded to four bytes are the same here.
void til_convert(benchmark::State& state, ShapeA convert, int type) {
  const cv::Mat source = frame(type);
  run_til(state, [&](unsigned char** out) { return convert(handle(), kWidth, kHeight, source.data, out); });
}

// The type must have the channel count the code expects, for example CV_8UC2 for
// COLOR_YUV2BGR_YUY2, or cvtColor throws.
void opencv_convert(benchmark::State& state, int code, int type) {
  const cv::Mat source = frame(type);
  for (auto _ : state) {
    // Declared inside the loop so cvtColor allocates a new result on every pass, as the LibTIL
    // side hands out a new buffer per call. Moved outside, the Mat would be reused and OpenCV
    // would look faster.
    cv::Mat out;
    cv::cvtColor(source, out, code);
    benchmark::DoNotOptimize(out.data);
  }
}

// The same conversion through LibTIL and OpenCV in turn, so both see the same load.
// Goal: x_floor at most 1.0 for the grey conversions of the live path.
void til_over_opencv(benchmark::State& state, ShapeA convert, int code, int type) {
  const cv::Mat source = frame(type);
  // Both closures read the same source, and each creates and releases its own output, so neither
  // side gets a warm buffer from an earlier pass.
  bench_timing::against_floor(
      state,
      [&] {
        unsigned char* out = nullptr;
        if (convert(handle(), kWidth, kHeight, source.data, &out) != 0) state.SkipWithError("LibTIL call failed");
        benchmark::DoNotOptimize(static_cast<const unsigned char*>(out));
        TUL_Free(out);
      },
      [&] {
        cv::Mat out;
        cv::cvtColor(source, out, code);
        benchmark::DoNotOptimize(out.data);
      });
}

// This call takes a source stride, so it does not fit ShapeA and cannot go through til_convert.
// The stride is 4608 * 4 = 18432 bytes, which holds because a newly created Mat has no gaps
// between its rows.
void til_rgba_to_rgb(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC4);
  run_til(state, [&](unsigned char** out) {
    return TIL_RGBA_To_RGB(handle(), kWidth, kHeight, kWidth * 4, source.data, out);
  });
}

void til_bgra_to_argb(benchmark::State& state) { til_convert(state, TIL_BGRA_To_ARGB, CV_8UC4); }

void opencv_bgra_to_argb(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC4);
  // Pairs of source and target channel: 0 to 3, 1 to 2, 2 to 1, 3 to 0. A BGRA pixel 10, 20, 30,
  // 255 becomes 255, 30, 20, 10 in ARGB order.
  const int reversed[] = {0, 3, 1, 2, 2, 1, 3, 0};
  for (auto _ : state) {
    // mixChannels does not allocate its target, unlike cvtColor, so the Mat needs its size and
    // type up front.
    cv::Mat out(source.size(), source.type());
    cv::mixChannels(&source, 1, &out, 1, reversed, 4);
    benchmark::DoNotOptimize(out.data);
  }
}

// Two bytes a pixel, grey then alpha, give the stride of 4608 * 2 = 9216 bytes passed below.
void til_graya_to_gray(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC2);
  run_til(state, [&](unsigned char** out) {
    return TIL_GRAYA_To_GRAY(handle(), kWidth, kHeight, kWidth * 2, source.data, out);
  });
}

void opencv_graya_to_gray(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC2);
  for (auto _ : state) {
    cv::Mat out;
    // Channel 0 is the grey byte; the alpha in channel 1 is dropped, not blended.
    cv::extractChannel(source, out, 0);
    benchmark::DoNotOptimize(out.data);
  }
}

void til_yuy2_to_bgr(benchmark::State& state) {
  // YUY2 averages two bytes a pixel, so a two-channel Mat has exactly the size of such a frame.
  // Random bytes will do, since every byte value can be a luma or chroma sample.
  const cv::Mat source = frame(CV_8UC2);
  run_til(state, [&](unsigned char** out) {
    return TIL_YUY2_To_DIB(handle(), kWidth, kHeight, source.data, TIL_DIB_BGR, out);
  });
}

// The recorder converts full-HD frames; the camera's largest size shows the scaling.
void til_bgr_to_nv12(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const cv::Mat source = frame(CV_8UC3, columns, rows);
  // The output planes belong to the caller and are reused on every pass, so their allocation is
  // not in the time.
  std::vector<unsigned char> luma(static_cast<size_t>(columns) * rows);
  // NV12 keeps one pair of chroma bytes for each 2 x 2 block, half as many bytes as luma: 1920 x
  // 1080 needs 2073600 bytes of luma and 1036800 of chroma. The division relies on even sizes.
  std::vector<unsigned char> chroma(static_cast<size_t>(columns) * rows / 2);
  unsigned char* const planes[2] = {luma.data(), chroma.data()};
  // Both strides equal the width: a chroma row holds half as many pairs, but each pair is two
  // bytes.
  const int strides[2] = {columns, columns};
  for (auto _ : state) {
    if (TIL_DIB_To_NV12(handle(), TIL_DIB_BGR, columns, rows, source.data, planes, strides) != 0)
      state.SkipWithError("LibTIL call failed");
    benchmark::DoNotOptimize(luma.data());
  }
}

// I420 carries the same amount of data as NV12, with the two chroma planes apart instead of
// interleaved. OpenCV returns all of it as one single-channel Mat of one and a half times the
// height, 1620 rows for 1080.
void opencv_bgr_to_i420(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    cv::Mat out;
    cv::cvtColor(source, out, cv::COLOR_BGR2YUV_I420);
    benchmark::DoNotOptimize(out.data);
  }
}

void til_gray_to_bw(benchmark::State& state) { til_convert(state, TIL_GRAY_To_BW, CV_8UC1); }

void opencv_otsu(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC1);
  for (auto _ : state) {
    cv::Mat out;
    // With THRESH_OTSU the threshold argument 0 is ignored and the level comes from the histogram.
    // The result still takes a full byte a pixel, 0 or 255.
    cv::threshold(source, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    benchmark::DoNotOptimize(out.data);
  }
}

// OpenCV needs two steps, grey and then Otsu, for what the LibTIL benchmark does in one call, so
// both steps and both buffers are timed.
void opencv_bgr_to_bw(benchmark::State& state) {
  const cv::Mat source = frame(CV_8UC3);
  for (auto _ : state) {
    cv::Mat gray;
    cv::cvtColor(source, gray, cv::COLOR_BGR2GRAY);
    cv::Mat out;
    cv::threshold(gray, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    benchmark::DoNotOptimize(out.data);
  }
}

}  // namespace

// The second argument becomes part of the benchmark's name, as in til_convert/BGR_To_RGB. Keep it
// equal on both sides of a pair so the results can be matched.
BENCHMARK_CAPTURE(til_convert, BGR_To_RGB, TIL_BGR_To_RGB, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, BGR_To_RGB, cv::COLOR_BGR2RGB, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, BGR_To_BGRA, TIL_BGR_To_BGRA, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, BGR_To_BGRA, cv::COLOR_BGR2BGRA, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, RGBA_To_BGRA, TIL_RGBA_To_BGRA, CV_8UC4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, RGBA_To_BGRA, cv::COLOR_RGBA2BGRA, CV_8UC4)->Unit(benchmark::kMillisecond);
BENCHMARK(til_rgba_to_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, RGBA_To_RGB, cv::COLOR_RGBA2RGB, CV_8UC4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, BGR_To_GRAY, TIL_BGR_To_GRAY, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, BGR_To_GRAY, cv::COLOR_BGR2GRAY, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, RGB_To_GRAY, TIL_RGB_To_GRAY, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, RGB_To_GRAY, cv::COLOR_RGB2GRAY, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, GRAY_To_RGB, TIL_GRAY_To_RGB, CV_8UC1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, GRAY_To_RGB, cv::COLOR_GRAY2RGB, CV_8UC1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_over_opencv, BGR_To_GRAY, TIL_BGR_To_GRAY, cv::COLOR_BGR2GRAY, CV_8UC3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_over_opencv, RGB_To_GRAY, TIL_RGB_To_GRAY, cv::COLOR_RGB2GRAY, CV_8UC3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_over_opencv, GRAY_To_RGB, TIL_GRAY_To_RGB, cv::COLOR_GRAY2RGB, CV_8UC1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(til_bgra_to_argb)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_bgra_to_argb)->Unit(benchmark::kMillisecond);
BENCHMARK(til_graya_to_gray)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_graya_to_gray)->Unit(benchmark::kMillisecond);
BENCHMARK(til_yuy2_to_bgr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(opencv_convert, YUY2_To_BGR, cv::COLOR_YUV2BGR_YUY2, CV_8UC2)->Unit(benchmark::kMillisecond);
// The arguments are columns, then rows. The larger size has 7.68 times the pixels of the smaller
// one.
BENCHMARK(til_bgr_to_nv12)->Args({1920, 1080})->Args({kWidth, kHeight})->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_bgr_to_i420)->Args({1920, 1080})->Args({kWidth, kHeight})->Unit(benchmark::kMillisecond);
BENCHMARK(til_gray_to_bw)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_otsu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(til_convert, BGR_To_BW, TIL_BGR_To_BW, CV_8UC3)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_bgr_to_bw)->Unit(benchmark::kMillisecond);
// No OpenCV image holds one bit a pixel: these stand alone.
BENCHMARK_CAPTURE(til_convert, BW_To_GRAY, TIL_BW_To_GRAY, CV_8UC1)->Unit(benchmark::kMillisecond);
// The one-byte-a-pixel frame is larger than this input needs: 4608 pixels at one bit each fill 576
// bytes a row.
BENCHMARK_CAPTURE(til_convert, BW_To_RGB, TIL_BW_To_RGB, CV_8UC1)->Unit(benchmark::kMillisecond);
