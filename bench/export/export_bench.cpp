// The export writers, each timed in the same run as its anchor: img2pdf for the PDF at best
// quality, djpeg | cjpeg for the re-save a lower quality needs (one page, and camera pages on
// every core joined by img2pdf), ImageMagick for TIFF and PNG, libtiff's tools on every core for
// TIFF, zip for logs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <bench_support/brief_run.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tiffio.h>
#include <win/text.h>

#include "export/pdf_export.h"
#include "export/tiff_export.h"
#include "export/zip_files.h"
#include "foundation/image_files.h"
#include "support/bench_timing.h"

namespace {

namespace fs = std::filesystem;
using bench_support::full_or_brief;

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
    cv::Mat page(full_or_brief(cv::Size(3264, 2448), cv::Size(816, 612)), CV_8UC3);
    cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    for (int line = 200; line < page.rows - 100; line += 60) {
      cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(150, line),
                  cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(30, 30, 30), 3);
    }
    for (int i = 0; i < full_or_brief(200, 4); ++i) {
      pages_.push_back(folder_ / ("page" + std::to_string(1000 + i) + ".jpg"));
      page.at<cv::Vec3b>(0, i) = cv::Vec3b(0, 0, 0);  // every file its own picture
      cv::imwrite(pages_.back().string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
      SetMyExifInfo(pages_.back(), 300);
    }
    fs::create_directories(folder_ / "logs");
    std::mt19937 random(7);
    for (int file = 0; file < full_or_brief(20, 2); ++file) {
      std::ofstream log(folder_ / "logs" / ("day" + std::to_string(file) + ".log"));
      for (int line = 0; line < full_or_brief(100000, 1000); ++line) {
        log << "12:00:00:000-INFO:[CScanWindow::OnCapture--" << random() % 1000 << "]captured page " << line << "\n";
      }
    }
    std::ofstream dump(folder_ / "crash.dmp", std::ios::binary);
    std::vector<char> block(1 << 20);
    for (int i = 0; i < full_or_brief(50, 1); ++i) {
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

// 50 pages at the camera's largest size, made on first use: the PDF export against re-encoding the
// same pages on every core and joining them with img2pdf.
class CameraPages {
 public:
  static inline const std::size_t kCount = full_or_brief<std::size_t>(50, 3);
  static CameraPages& get() {
    static CameraPages pages;
    return pages;
  }
  const fs::path& folder() const { return folder_; }
  const std::vector<fs::path>& pages() const { return pages_; }
  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> texts;
    for (const fs::path& page : pages_) texts.push_back(win::utf8_to_utf16(page.string()));
    return texts;
  }

 private:
  CameraPages() {
    folder_ = Scratch::get().folder() / "camera";
    fs::create_directories(folder_ / "resaved");
    cv::Mat page(full_or_brief(cv::Size(4608, 3456), cv::Size(1152, 864)), CV_8UC3);
    cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    for (int line = 200; line < page.rows - 150; line += 70) {
      cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789 again", cv::Point(150, line),
                  cv::FONT_HERSHEY_SIMPLEX, 2.2, cv::Scalar(30, 30, 30), 4);
    }
    for (std::size_t i = 0; i < kCount; ++i) pages_.push_back(folder_ / ("camera" + std::to_string(100 + i) + ".jpg"));
    cv::parallel_for_(cv::Range(0, static_cast<int>(kCount)), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) {
        cv::Mat own = page.clone();
        own.at<cv::Vec3b>(0, i) = cv::Vec3b(0, 0, 0);  // every file its own picture
        cv::imwrite(pages_[static_cast<std::size_t>(i)].string(), own, {cv::IMWRITE_JPEG_QUALITY, 90});
        SetMyExifInfo(pages_[static_cast<std::size_t>(i)], 300);
      }
    });
  }

  fs::path folder_;
  std::vector<fs::path> pages_;
};

// The resident memory of this process in kB.
long resident_kilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The same quality through the command-line codec: FreeImage's lowest flag is quality 10, its
// normal one 50, both decoded the fast way.
std::string all_cores_floor(int quality) {
  const CameraPages& camera = CameraPages::get();
  const std::string joined = "'" + camera.folder().string() + "/resaved/'*.jpg";
  if (quality >= 90) {
    std::string command = "img2pdf";
    for (const fs::path& page : camera.pages()) command += " '" + page.string() + "'";
    return command + " -o '" + (camera.folder() / "anchor.pdf").string() + "'";
  }
  const int cjpeg_quality = quality < 51 ? 10 : 50;
  return "cd '" + camera.folder().string() + "' && ls camera*.jpg | xargs -P " +
         std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " -I{} sh -c 'djpeg -dct fast -nosmooth {} | cjpeg -quality " +
         std::to_string(cjpeg_quality) + " > resaved/{}' && img2pdf " + joined + " -o anchor.pdf";
}

// Goal: x_floor at most 1.2 at every quality, and kB_per_page (what the process holds more once
// the last page is in the document, before it is saved, for each page) near nothing.
void BM_PdfCameraPagesOverAllCores(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  const auto files = CameraPages::get().texts();
  const std::u16string output = win::utf8_to_utf16((CameraPages::get().folder() / "out.pdf").string());
  const std::string floor = all_cores_floor(quality);
  const std::atomic<bool> stop{false};
  long before = 0;
  long at_last = 0;
  const ExportProgress progress = [&](int done) {
    if (done == static_cast<int>(files.size())) at_last = resident_kilobytes();
  };
  bench_timing::against_floor(
      state,
      [&] {
        before = resident_kilobytes();
        if (!WritePdfFile(files, "", "", output, {.quality = quality}, progress, stop).written) {
          state.SkipWithError("the PDF was not written");
        }
      },
      [&] {
        if (std::system(floor.c_str()) != 0) state.SkipWithError(("failed: " + floor).c_str());
      });
  state.counters["kB_per_page"] = static_cast<double>(at_last - before) / static_cast<double>(files.size());
}

std::string files_argument(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < Scratch::get().pages().size(); ++i) {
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

// The multi-page export on every core against its floor: each page made a one-page TIFF by libtiff's
// own tools, one process a core, in the strips the export writes (djpeg | ppm2tiff; for Group 4
// a fixed threshold by netpbm on the way), then the pages' bytes written once into one file. That
// join is cheaper than any real one: tiffcp would decode and compress every page again on one core.
uint32_t rows_per_strip(const fs::path& tiff) {
  uint32_t rows = 0;
  if (TIFF* file = TIFFOpen(tiff.c_str(), "r")) {
    // A page without the tag is one strip.
    if (TIFFGetField(file, TIFFTAG_ROWSPERSTRIP, &rows) != 1) TIFFGetField(file, TIFFTAG_IMAGELENGTH, &rows);
    TIFFClose(file);
  }
  return rows;
}

std::string tiff_floor(std::size_t pages, bool grey, uint32_t rows) {
  const fs::path folder = Scratch::get().folder() / "floor";
  std::string names;
  for (std::size_t i = 0; i < pages && i < Scratch::get().pages().size(); ++i) {
    names += Scratch::get().pages()[i].filename().string() + "\\n";
  }
  const std::string to_tiff =
      grey ? "djpeg -grayscale {} | pamthreshold -simple | pamtopnm | ppm2tiff -c g4" : "djpeg {} | ppm2tiff -c lzw";
  return "cd '" + Scratch::get().folder().string() + "' && rm -rf floor && mkdir floor && printf '" + names +
         "' | xargs -P " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " -I{} sh -c '" + to_tiff + " -r " +
         std::to_string(rows) + " -R 300 floor/{}.tif' && cat floor/*.tif > '" + folder.string() + ".tif'";
}

// Arguments: grey (Group 4) or colour (LZW), and the page count. Goal: x_floor at most 1.2, and
// kB_per_page (what the process holds more once the last page is written, for each page) falling
// as the pages grow: only a few pages a worker are in flight.
void BM_TiffPagesOverAllCores(benchmark::State& state) {
  const bool grey = state.range(0) != 0;
  const auto pages = static_cast<std::size_t>(state.range(1));
  const auto files = Scratch::get().page_texts(pages);
  const fs::path output = Scratch::get().folder() / "cores.tif";
  const std::atomic<bool> stop{false};
  long before = 0;
  long at_last = 0;
  const ExportProgress progress = [&](int done) {
    if (done == static_cast<int>(files.size())) at_last = resident_kilobytes();
  };
  const auto write = [&] {
    before = resident_kilobytes();
    if (!WriteTiffFile(files, win::utf8_to_utf16(output.string()), grey, grey ? 4 : 5, progress, stop).written) {
      state.SkipWithError("the TIFF was not written");
    }
  };
  write();
  if (state.error_occurred()) return;
  const std::string floor = tiff_floor(pages, grey, rows_per_strip(output));
  bench_timing::against_floor(state, write, [&] {
    if (std::system(floor.c_str()) != 0) state.SkipWithError(("failed: " + floor).c_str());
  });
  state.counters["kB_per_page"] = static_cast<double>(at_last - before) / static_cast<double>(files.size());
}

// The PNG export window's work against ImageMagick at the same zlib level (quality 95 is level 9
// with adaptive filtering), file by file.
constexpr std::size_t kPngPages = 20;

void BM_PngExportPages(benchmark::State& state) {
  const auto& pages = Scratch::get().pages();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPngPages && i < pages.size(); ++i) {
      const fs::path target = Scratch::get().folder() / ("png" + std::to_string(i) + ".png");
      benchmark::DoNotOptimize(ConvertImageToPng(pages[i], target, 9));
    }
  }
}

void BM_ConvertPngPages(benchmark::State& state) {
  std::string command = "true";
  for (std::size_t i = 0; i < kPngPages && i < Scratch::get().pages().size(); ++i) {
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
BENCHMARK(BM_PdfCameraPagesOverAllCores)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfQuality75OnePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegCjpegOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffPagesOverAllCores)
    ->Args({0, 40})
    ->Args({1, 40})
    ->Args({1, 160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PngExportPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPngPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipLogsAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipToolLogsAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();
