// Pixfunc's functions against the same work done directly with OpenCV, on a
// camera-sized page (4608 x 3456), in the same run.
#include <pixfunc/pixfunc.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

// The upper bound of randu is exclusive, so 256 lets 8-bit channels take every value from 0 to
// 255.
cv::Mat page(int type) {
  cv::Mat picture(3456, 4608, type);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
  return picture;
}

void pixfunc_rotate(benchmark::State& state) {
  const cv::Mat picture = page(CV_8UC3);
  IplImage* source = cvCreateImage(cvSize(picture.cols, picture.rows), IPL_DEPTH_8U, 3);
  // This header shares the pixels of source, and size and type match, so the copy below fills
  // source itself instead of a new buffer.
  cv::Mat pixels = cv::cvarrToMat(source);
  picture.copyTo(pixels);
  for (auto _ : state) {
    IplImage* turned = RotateBasic(source, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(turned);
    // The turned image belongs to the caller. Releasing it each round keeps memory flat and counts
    // the free, as the cv::Mat going out of scope does on the other side.
    cvReleaseImage(&turned);
  }
  cvReleaseImage(&source);
}

void opencv_rotate(benchmark::State& state) {
  const cv::Mat picture = page(CV_8UC3);
  // Indexed by the benchmark argument, so argument 1 turns by 180 degrees.
  const int rotation[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
  for (auto _ : state) {
    cv::Mat turned;
    cv::rotate(picture, turned, rotation[state.range(0)]);
    benchmark::DoNotOptimize(turned.data);
  }
}

void pixfunc_threshold(benchmark::State& state) {
  const cv::Mat picture = page(CV_8UC3);
  for (auto _ : state) {
    // The threshold works in place, so each round needs a fresh colour copy; both sides pay for
    // it.
    cv::Mat m = picture.clone();
    ThresholdBW(m, 25, 10);
    benchmark::DoNotOptimize(m.data);
  }
}

void opencv_threshold(benchmark::State& state) {
  const cv::Mat picture = page(CV_8UC3);
  for (auto _ : state) {
    cv::Mat m = picture.clone();
    cv::cvtColor(m, m, cv::COLOR_BGR2GRAY);
    // The threshold is the mean of the 25 x 25 neighbourhood minus 10. With a mean of 120, a pixel
    // of 110 or less becomes 255 and a brighter one 0.
    cv::adaptiveThreshold(m, m, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 25, 10);
    benchmark::DoNotOptimize(m.data);
  }
}

}  // namespace

// Both ends are included, giving 0, 1 and 2, which are the valid indexes of the rotation table
// above.
BENCHMARK(pixfunc_rotate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_rotate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(pixfunc_threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(opencv_threshold)->Unit(benchmark::kMillisecond);
