// The export writers, each timed in the same run as its anchor: img2pdf for the PDF at best
// quality, djpeg | cjpeg for the re-save a lower quality needs, ImageMagick for TIFF and PNG, zip for logs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <win/text.h>

#include "export/pdf_export.h"
#include "export/tiff_export.h"
#include "export/zip_files.h"
#include "foundation/image_files.h"

namespace {

namespace fs = std::filesystem;

// One folder of camera-sized pages, logs and a dump for the whole run.
class Scratch {
 public:
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  const fs::path& folder() const { return folder_; }
  const std::vector<fs::path>& pages() const { return pages_; }
  std::vector<std::u16string> page_texts(std::size_t count) const {
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < count && i < pages_.size(); ++i) {
      texts.push_back(win::utf8_to_utf16(pages_[i].string()));
    }
    return texts;
  }

 private:
  Scratch() {
    char pattern[] = "/tmp/orvex-export-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    cv::Mat page(2448, 3264, CV_8UC3);
    cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    for (int line = 200; line < 2300; line += 60) {
      cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(150, line),
                  cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(30, 30, 30), 3);
    }
    for (int i = 0; i < 200; ++i) {
      pages_.push_back(folder_ / ("page" + std::to_string(1000 + i) + ".jpg"));
      page.at<cv::Vec3b>(0, i) = cv::Vec3b(0, 0, 0);  // every file its own picture
      cv::imwrite(pages_.back().string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
      SetMyExifInfo(pages_.back(), 300);
    }
    fs::create_directories(folder_ / "logs");
    std::mt19937 random(7);
    for (int file = 0; file < 20; ++file) {
      std::ofstream log(folder_ / "logs" / ("day" + std::to_string(file) + ".log"));
      for (int line = 0; line < 100000; ++line) {
        log << "12:00:00:000-INFO:[CScanWindow::OnCapture--" << random() % 1000 << "]captured page " << line << "\n";
      }
    }
    std::ofstream dump(folder_ / "crash.dmp", std::ios::binary);
    std::vector<char> block(1 << 20);
    for (int i = 0; i < 50; ++i) {
      for (char& byte : block) {
        byte = static_cast<char>(random() % 64);
      }
      dump.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  fs::path folder_;
  std::vector<fs::path> pages_;
};

std::string files_argument(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += " '" + Scratch::get().pages()[i].string() + "'";
  }
  return text;
}

void run_or_skip(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError(("failed: " + command).c_str());
  }
}

void BM_PdfBestQuality200Pages(benchmark::State& state) {
  const auto files = Scratch::get().page_texts(200);
  const std::u16string output = win::utf8_to_utf16((Scratch::get().folder() / "out.pdf").string());
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    benchmark::DoNotOptimize(WritePdfFile(files, "", "", output, {.quality = 100}, nullptr, stop).written);
  }
}

void BM_Img2pdf200Pages(benchmark::State& state) {
  const std::string command =
      "img2pdf" + files_argument(200) + " -o '" + (Scratch::get().folder() / "anchor.pdf").string() + "'";
  for (auto _ : state) {
    run_or_skip(state, command);
  }
}

void BM_PdfQuality75OnePage(benchmark::State& state) {
  const auto files = Scratch::get().page_texts(1);
  const std::u16string output = win::utf8_to_utf16((Scratch::get().folder() / "one.pdf").string());
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    benchmark::DoNotOptimize(WritePdfFile(files, "", "", output, {.quality = 75}, nullptr, stop).written);
  }
}

void BM_DjpegCjpegOnePage(benchmark::State& state) {
  const std::string command = "djpeg" + files_argument(1) + " | cjpeg -quality 50 > '" +
                              (Scratch::get().folder() / "anchor.jpg").string() + "'";
  for (auto _ : state) {
    run_or_skip(state, command);
  }
}

// ImageMagick's shipped policy caps its pixel cache below what 50 camera pages need, so both
// sides write 10 pages.
constexpr std::size_t kTiffPages = 10;

void BM_TiffPages(benchmark::State& state) {
  const auto files = Scratch::get().page_texts(kTiffPages);
  const std::u16string output = win::utf8_to_utf16((Scratch::get().folder() / "out.tif").string());
  const std::atomic<bool> stop{false};
  const int grey = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteTiffFile(files, output, grey, grey ? 4 : 5, nullptr, stop).written);
  }
}

void BM_ConvertPages(benchmark::State& state) {
  const std::string options = state.range(0) ? " -colorspace gray -threshold 50% -compress group4" : " -compress lzw";
  const std::string command =
      "convert" + files_argument(kTiffPages) + options + " '" + (Scratch::get().folder() / "anchor.tif").string() + "'";
  for (auto _ : state) {
    run_or_skip(state, command);
  }
}

// The PNG export window's work against ImageMagick at the same zlib level (quality 95 is level 9
// with adaptive filtering), file by file.
constexpr std::size_t kPngPages = 20;

void BM_PngExportPages(benchmark::State& state) {
  const auto& pages = Scratch::get().pages();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPngPages; ++i) {
      const fs::path target = Scratch::get().folder() / ("png" + std::to_string(i) + ".png");
      benchmark::DoNotOptimize(ConvertImageToPng(pages[i], target, 9));
    }
  }
}

void BM_ConvertPngPages(benchmark::State& state) {
  std::string command = "true";
  for (std::size_t i = 0; i < kPngPages; ++i) {
    command += " && convert '" + Scratch::get().pages()[i].string() + "' -quality 95 '" +
               (Scratch::get().folder() / ("anchor" + std::to_string(i) + ".png")).string() + "'";
  }
  for (auto _ : state) {
    run_or_skip(state, command);
  }
}

void BM_ZipLogsAndDump(benchmark::State& state) {
  const fs::path& folder = Scratch::get().folder();
  const std::vector<std::u16string> paths = {win::utf8_to_utf16((folder / "logs").string()),
                                             win::utf8_to_utf16((folder / "crash.dmp").string())};
  const std::u16string archive = win::utf8_to_utf16((folder / "report.zip").string());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZipFiles(archive, paths));
  }
}

void BM_ZipToolLogsAndDump(benchmark::State& state) {
  const std::string command =
      "cd '" + Scratch::get().folder().string() + "' && rm -f anchor.zip && zip -q -r -6 anchor.zip logs crash.dmp";
  for (auto _ : state) {
    run_or_skip(state, command);
  }
}

}  // namespace

BENCHMARK(BM_PdfBestQuality200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Img2pdf200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfQuality75OnePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegCjpegOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngExportPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPngPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipLogsAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipToolLogsAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();
