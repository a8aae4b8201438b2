// The preview control against the OpenCV and text steps it is made of: loading a camera page
// into a small preview, the text watermark at preview size, and the file-to-file adjustment.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>

#include "support/bench_timing.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "qt_application.h"

#include "image_operations.h"
#include "imageviews/image_control_ex2.h"

namespace {

using bench_timing::against_floor;

// A 4608 x 3456 camera page as JPEG in a folder of its own.
class PageFile {
 public:
  PageFile() {
    // mkdtemp writes the final name into the string's own buffer, hence data() and a string that
    // is not const.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex_preview_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    cv::Mat page(3456, 4608, CV_8UC3);
    cv::randu(page, cv::Scalar(150, 150, 150), cv::Scalar(250, 250, 250));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    // Dark bars stand in for text lines: 49 of them, the last from y = 3180 to 3198, with bare
    // paper left on all four sides.
    for (int y = 300; y < 3200; y += 60) cv::rectangle(page, cv::Rect(400, y, 3800, 18), cv::Scalar(30, 30, 30), -1);
    cv::imwrite(path("page.jpg"), page);
  }
  ~PageFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string path(const char* name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

// The page is drawn and written on the first call. The benchmarks ask for its path before their
// timed part, so that cost stays out of the results; the folder goes at program exit.
const PageFile& page_file() {
  static const PageFile file;
  return file;
}

std::u16string u16(const std::string& path) { return std::filesystem::path(path).u16string(); }

void BM_SetImageFile(benchmark::State& state) {
  const std::string page = page_file().path("page.jpg");
  // One control serves all rounds, so each load after the first replaces a picture already there.
  ImageControlEx2 control;
  against_floor(
      state, [&] { control.SetImageFile(u16(page), 400, 300, 0); },
      [&] {
        const cv::Mat source = cv::imread(page, cv::IMREAD_COLOR);
        cv::Mat scaled;
        // Both sides shrink by the same factor, 4608 / 400 = 3456 / 300 = 11.52, so the page is
        // not distorted. INTER_AREA averages the source pixels under each target pixel.
        cv::resize(source, scaled, cv::Size(400, 300), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(scaled.data);
      });
}
BENCHMARK(BM_SetImageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(9));

void BM_TextWatermark(benchmark::State& state) {
  // Qt needs its application object before fonts can be used, so this comes before any text is
  // drawn.
  EnsureQtApplication();
  cv::Mat canvas(300, 400, CV_8UC3);
  cv::randu(canvas, cv::Scalar(200, 200, 200), cv::Scalar(255, 255, 255));
  WatermarkSettings settings;
  settings.kind = kWatermarkText;
  settings.text = u"Orvex watermark";
  settings.fontName = u"Sans";
  settings.fontSize = 300;
  settings.alignHor = 1;
  settings.alignVer = 1;
  settings.transparency = 30;
  // The font size at the 0.1 scale handed to DrawTextWatermark below: (300 + 0.5) * 0.1 = 30.05,
  // cut to 30.
  const int fs = static_cast<int>((settings.fontSize + 0.5) * 0.1);
  // The text width is estimated at half the font size for each of the 15 characters of "Orvex
  // watermark": 15 * 30 / 2 = 225. A different text needs a different count here. The point is
  // found once, outside the timed floor.
  const cv::Point point = HorizontalTextPoint(400, 300, 15 * fs / 2, fs, 1, 1);
  against_floor(
      state, [&] { benchmark::DoNotOptimize(DrawTextWatermark(canvas, 0.1f, settings).data); },
      [&] {
        // Drawing on a copy keeps the canvas unmarked for the next round; the copy is part of the
        // floor's time.
        cv::Mat copy = canvas.clone();
        // The settings' transparency of 30 appears here as 1 - 0.30 = 0.7.
        PutTextToMat(copy, "Orvex watermark", point, cv::Scalar(0, 0, 0), fs, "Sans", false, false, 0.7f);
        benchmark::DoNotOptimize(copy.data);
      });
}
BENCHMARK(BM_TextWatermark)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(bench_support::iterations(200));

void BM_BatchImgPropertyAdjust(benchmark::State& state) {
  const std::string page = page_file().path("page.jpg");
  const std::string adjusted = page_file().path("adjusted.jpg");
  const std::string direct = page_file().path("direct.jpg");
  // Source and results are different files, so each round reads the same untouched page and no
  // loss from repeated JPEG encoding builds up. Both sides include decoding and encoding a
  // full-size picture.
  against_floor(
      state, [&] { ImageControlEx2::BatchImgPropertyAdjust(u16(page), u16(adjusted), 1, 120, 50, 1); },
      [&] {
        cv::Mat picture = cv::imread(page, cv::IMREAD_COLOR);
        AdjustBrightnessContrast(picture, 0, 120);
        cv::Mat sharpened, stroked;
        SharpenImage(picture, sharpened, 50);
        DilateOrErode(sharpened, stroked, 2);
        cv::imwrite(direct, stroked);
      });
}
BENCHMARK(BM_BatchImgPropertyAdjust)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_support::iterations(9));

}  // namespace
