// Standard size of 200 camera-size pages on three shares, against the same decode, resize,
// canvas, encode and write with OpenCV alone on three threads, in the same run (goal: at most
// 1.15 times).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <bench_support/brief_run.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch/standard_size.h"
#include "foundation/image_files.h"

namespace {

namespace fs = std::filesystem;

// Fits camera pages onto an A4 canvas with BatchStandardCallBack and, for comparison, with plain
// OpenCV calls. Both benchmarks go through OnShares, so they have the same number of threads and
// the same way of handing out pages. The sources are made once by Pages::get() before the timing
// starts and are then only read. Results go to separate names in the same folder, so either side
// can run first or alone.
const int kPages = bench_support::full_or_brief(200, 6);
constexpr int kShares = 3;
// A4 at 300 dots per inch.
constexpr int kPageWidth = 2480;
// 210 mm / 25.4 x 300 gives 2480 and 297 mm / 25.4 x 300 gives 3508, both rounded to whole pixels.
constexpr int kPageHeight = 3508;

class Pages {
 public:
  // First called on the benchmark's own thread before OnShares, so the worker threads find the set
  // complete.
  static Pages& get() {
    static Pages pages;
    return pages;
  }
  std::vector<fs::path> sources;
  fs::path folder;

 private:
  ~Pages() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Pages() {
    char pattern[] = "/tmp/orvex-standard-bench-XXXXXX";
    folder = mkdtemp(pattern);
    cv::Mat page(2448, 3264, CV_8UC3);
    cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    for (int i = 0; i < kPages; ++i) {
      page.at<cv::Vec3b>(0, i) = cv::Vec3b(0, 0, 0);  // every file its own picture
      sources.push_back(folder / ("page" + std::to_string(1000 + i) + ".jpg"));
      cv::imwrite(sources.back().string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
      SetMyExifInfo(sources.back(), 300);
    }
  }
};

// Runs step over every page on kShares threads taking the next page in turn.
void OnShares(const std::function<void(int)>& step) {
  // The atomic increment gives a page number to one thread only. Each thread also draws one number
  // past the end before it stops, so with 200 pages the counter finishes at 203.
  std::atomic<int> next{0};
  std::vector<std::thread> shares;
  for (int share = 0; share < kShares; ++share) {
    shares.emplace_back([&] {
      for (int page = next++; page < kPages; page = next++) step(page);
    });
  }
  // Joining before the return keeps the captured references to next and step valid for the
  // threads, and makes the timed pass last until the slowest share is done.
  for (std::thread& share : shares) share.join();
}

void BM_StandardSizeOnShares(benchmark::State& state) {
  Pages& pages = Pages::get();
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    OnShares([&](int page) {
      // Item and target belong to one page, so the concurrent steps share nothing writable here
      // but the benchmark state.
      __ThreadParam item;
      item.source = pages.sources[static_cast<std::size_t>(page)].u16string();
      item.target = (pages.folder / ("ours" + std::to_string(page) + ".jpg")).u16string();
      item.pageWidth = kPageWidth;
      item.pageHeight = kPageHeight;
      item.fitMode = 2;
      BatchStandardCallBack(&item, stop);
      if (item.outcome != __ThreadParam::kDone) state.SkipWithError("a page was not made");
    });
  }
}

void BM_OpenCvStandardOnThreads(benchmark::State& state) {
  Pages& pages = Pages::get();
  for (auto _ : state) {
    OnShares([&](int page) {
      const cv::Mat image = cv::imread(pages.sources[static_cast<std::size_t>(page)].string(), cv::IMREAD_COLOR);
      // The smaller ratio makes the whole page fit: 2480 / 3264 is about 0.76 and 3508 / 2448
      // about 1.43, so 0.76 wins and the page becomes 2480 x 1860.
      const double scale = std::min(double(kPageWidth) / image.cols, double(kPageHeight) / image.rows);
      cv::Mat fitted;
      cv::resize(image, fitted, cv::Size(), scale, scale, cv::INTER_AREA);
      cv::Mat canvas(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar::all(255));
      // Centres the picture on the white canvas. For these pages the left offset is 0 and the top
      // offset (3508 - 1860) / 2 = 824.
      fitted.copyTo(
          canvas(cv::Rect((kPageWidth - fitted.cols) / 2, (kPageHeight - fitted.rows) / 2, fitted.cols, fitted.rows)));
      cv::imwrite((pages.folder / ("floor" + std::to_string(page) + ".jpg")).string(), canvas,
                  {cv::IMWRITE_JPEG_QUALITY, 95});
    });
  }
}

// A single pass already covers the full page list. Real time is needed because the work happens on
// the share threads, whose CPU time is not that of the thread running the benchmark.
BENCHMARK(BM_StandardSizeOnShares)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvStandardOnThreads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
