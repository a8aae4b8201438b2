// The batch tools' per-page steps, each timed in the same run as its anchor: the colour-mode pool
// callback against JW_ColorConvert called alone (goal: at most 1.1 times), the rotate worker's
// page step against decode, turn and encode with OpenCV alone (goal: at most 1.2 times), and the
// pro-cut page step against decode, crop and encode with OpenCV alone (goal: at most 1.15 times),
// and the edge clipping of 50 book pairs against the same crop with OpenCV alone (goal: at most
// 1.15 times).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <bench_support/brief_run.h>
#include <jwapp/jwapp.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch/colour_mode_window.h"
#include "batch/edge_clip_cut.h"
#include "batch/flip_window.h"
#include "batch/pro_cut_page.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"

namespace {

namespace fs = std::filesystem;
using bench_support::full_or_brief;

// Builds one set of synthetic JPEG pages on the first Scratch::get() and runs the batch steps and
// their OpenCV or JW_ColorConvert anchors over the files. Each benchmark fetches the set before
// its timing loop, so generating the pages is never timed. The colour and rotate benchmarks share
// the displayed files and leave them changed for the next one, while the cutting steps and their
// anchors work on separate copies. The benchmarks run in registration order by default, which
// decides what the rotate pair finds on disk.
const int kPages = full_or_brief(200, 4);
// Pro-cut rewrites its pages smaller, so each side gets its own copies.
const int kCutPages = full_or_brief(50, 2);
// A pair holds two files, so 50 pairs are 100 pages; the check on the result of CutBookPages
// relies on that factor of two.
const int kBookPairs = full_or_brief(50, 2);

// Camera-size pages: base images the conversions read and displayed files they write.
class Scratch {
 public:
  // The function-local static builds the pages on the first call and hands the same set to later
  // callers. Its destructor runs at normal program exit, so a run that is killed leaves the folder
  // behind.
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  std::vector<fs::path> bases, displayed, cut, cropped, clipped, clipAnchor;
  std::vector<BookPage> pairs;
  fs::path folder;

 private:
  // Gigabytes of camera pages: removed when the run ends.
  ~Scratch() {
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Scratch() {
    char pattern[] = "/tmp/orvex-batch-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal. The unique folder keeps parallel runs apart.
    folder = mkdtemp(pattern);
    cv::Mat page(2448, 3264, CV_8UC3);
    // Blurred noise gives the JPEG codec some texture to work on; a flat page would decode and
    // encode unusually fast.
    cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
    cv::GaussianBlur(page, page, cv::Size(5, 5), 0);
    for (int line = 200; line < 2300; line += 60) {
      cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(150, line),
                  cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(120, 40, 30), 3);
    }
    for (int i = 0; i < kPages; ++i) {
      // The black pixels accumulate because the same Mat is reused: file 0 has one in its top row,
      // file 3 has four. The column index is i, so kPages has to stay below the page width of
      // 3264.
      page.at<cv::Vec3b>(0, i) = cv::Vec3b(0, 0, 0);  // every file its own picture
      bases.push_back(folder / ("base" + std::to_string(1000 + i) + ".jpg"));
      displayed.push_back(folder / ("page" + std::to_string(1000 + i) + ".jpg"));
      cv::imwrite(bases.back().string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
      SetMyExifInfo(bases.back(), 300);
      // The copy follows SetMyExifInfo, so the displayed file starts with the same bytes as its
      // base, including what that call wrote.
      fs::copy_file(bases.back(), displayed.back(), fs::copy_options::overwrite_existing);
      ImageUnitCells record;
      record.filePath = displayed.back().u16string();
      record.basePath = bases.back().u16string();
      // Records are appended in page order, matching the index that BM_ColourModeCallback puts in
      // its items.
      g_vecImageUnits.append(std::move(record));
    }
    for (int i = 0; i < kCutPages; ++i) {
      cut.push_back(folder / ("cut" + std::to_string(1000 + i) + ".jpg"));
      cropped.push_back(folder / ("cropped" + std::to_string(1000 + i) + ".jpg"));
      // The base is indexed without a wrap, so kCutPages must not exceed kPages; the two settings
      // give 50 of 200 and 2 of 4.
      fs::copy_file(bases[static_cast<std::size_t>(i)], cut.back(), fs::copy_options::overwrite_existing);
      fs::copy_file(bases[static_cast<std::size_t>(i)], cropped.back(), fs::copy_options::overwrite_existing);
    }
    for (int i = 0; i < kBookPairs; ++i) {
      BookPage pair;
      for (const char* half : {"L", "R"}) {
        const std::string name = "book" + std::to_string(1000 + i) + half + ".jpg";
        clipped.push_back(folder / name);
        clipAnchor.push_back(folder / ("anchor-" + name));
        // The size is read after the push, so the first half takes base 1, not base 0. The modulo
        // keeps the index in range: with 4 bases and 2 pairs the halves use bases 1, 2, 3 and 0.
        const fs::path& base = bases[static_cast<std::size_t>(clipped.size() % kPages)];
        fs::copy_file(base, clipped.back(), fs::copy_options::overwrite_existing);
        fs::copy_file(base, clipAnchor.back(), fs::copy_options::overwrite_existing);
      }
      // L was pushed before R, so the left half is the last but one entry and the right half the
      // last.
      pair.leftPath = clipped[clipped.size() - 2].u16string();
      pair.rightPath = clipped.back().u16string();
      pairs.push_back(pair);
    }
  }
};

void BM_ColourModeCallback(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  // The flag stays false, so no page is cut short by a stop request.
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      __process_date item;
      item.sourcePath = scratch.bases[static_cast<std::size_t>(i)].u16string();
      item.outputPath = scratch.displayed[static_cast<std::size_t>(i)].u16string();
      item.index = i;
      item.mode = JW_COLOR_GRAY;
      ChangeModelCallBack(&item, stop, false);
      // A page that was not converted would make the callback look fast, so the outcome is checked
      // and the benchmark reported as failed instead.
      if (item.outcome != __process_date::kConverted) state.SkipWithError("a page was not converted");
    }
  }
}

void BM_ColorConvertAlone(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  // The parameters are built once, outside the timing, so the anchor is charged for the
  // conversions and the path strings alone.
  const IMG_PROCESS_PARAM param = ColourConvertParameters(JW_COLOR_GRAY, 0, 0, false, true);
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      const std::u16string source = scratch.bases[static_cast<std::size_t>(i)].u16string();
      const std::u16string target = scratch.displayed[static_cast<std::size_t>(i)].u16string();
      if (JW_ColorConvert(source.c_str(), target.c_str(), &param) != JW_OK) state.SkipWithError("conversion failed");
    }
  }
}

void BM_RotatePageFile(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      // The page is turned in place, so this reads what the colour benchmarks wrote when they ran
      // before, and the fresh colour copies when a filter left them out.
      const IMG_INDEX_PATH page{scratch.displayed[static_cast<std::size_t>(i)].u16string(), i};
      if (RotatePageFile(page, 2).outcome != PageOutcome::kDone) state.SkipWithError("a page was not turned");
    }
  }
}

void BM_OpenCvDecodeTurnEncode(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      const std::string path = scratch.displayed[static_cast<std::size_t>(i)].string();
      cv::Mat turned;
      // IMREAD_COLOR yields three channels even from a grey JPEG, so the anchor handles 24-bit
      // pixels whatever the conversions left in the file.
      cv::rotate(cv::imread(path, cv::IMREAD_COLOR), turned, cv::ROTATE_90_CLOCKWISE);
      cv::imwrite(path, turned, {cv::IMWRITE_JPEG_QUALITY, 95});
    }
  }
}

void BM_ProCutPage(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  ProCutSettings settings;
  settings.lines = {u"100", u"100", u"100", u"100"};
  settings.outside = ProCutOutside::kCut;
  // The decision is answered by a lambda returning 1, so nothing in the benchmark waits for a
  // person.
  EmptyCutDecision decision([](const std::u16string&, bool&) { return 1; });
  for (auto _ : state) {
    for (const fs::path& page : scratch.cut) {
      // The file is overwritten with its smaller cut, so a second pass over the same pages would
      // start from less work than the first.
      if (CutPicture(page.u16string(), {}, settings, decision).outcome != PageOutcome::kDone)
        state.SkipWithError("not cut");
    }
  }
}

void BM_OpenCvDecodeCropEncode(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  for (auto _ : state) {
    for (const fs::path& page : scratch.cropped) {
      const cv::Mat image = cv::imread(page.string(), cv::IMREAD_COLOR);
      // The crop is a view into the decoded image, without a pixel copy: 3264 x 2448 becomes 3064
      // x 2248. The rectangle is valid only for pages over 200 pixels in both directions.
      cv::imwrite(page.string(), image(cv::Rect(100, 100, image.cols - 200, image.rows - 200)),
                  {cv::IMWRITE_JPEG_QUALITY, 95});
    }
  }
}

// 100 pixels off every side: the spine and the top and bottom cut away.
void BM_EdgeClipBookPairs(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  EdgeClipSettings settings;
  // 3164 is the page width of 3264 less the 100 pixels to be removed. It is tied to the size made
  // in Scratch and has to change with it.
  settings.leftEdits = LeftMarginFields(u"3164", u"100", u"100", u"100");
  settings.rightEdits = RightMarginFields(u"3164", u"100", u"100", u"100");
  settings.spineCut = true;
  settings.edgeCut = true;
  EmptyCutDecision decision([](const std::u16string&, bool&) { return 1; });
  for (auto _ : state) {
    const int cut = CutBookPages(
        scratch.pairs, {}, settings, decision, [](int, int) {}, [] { return false; });
    // CutBookPages handles the whole list in one call, so its count is the check that no page was
    // left out: 50 pairs must give 100.
    if (cut != 2 * kBookPairs) state.SkipWithError("not every page was cut");
  }
}

void BM_OpenCvCropBookPairs(benchmark::State& state) {
  Scratch& scratch = Scratch::get();
  for (auto _ : state) {
    for (const fs::path& page : scratch.clipAnchor) {
      // The anchor copies come from the same bases, in the same order, as the clipped files, so
      // both sides decode equal pictures.
      const cv::Mat image = cv::imread(page.string(), cv::IMREAD_COLOR);
      cv::imwrite(page.string(), image(cv::Rect(100, 100, image.cols - 200, image.rows - 200)),
                  {cv::IMWRITE_JPEG_QUALITY, 95});
    }
  }
}

}  // namespace

// One iteration is required, not just quick: the rotate and crop benchmarks rewrite their own
// input, and another pass would measure different pages. Real time also counts waiting for the
// disk and work on other threads, which the CPU time of the calling thread would miss.
BENCHMARK(BM_ColourModeCallback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorConvertAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotatePageFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDecodeTurnEncode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProCutPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDecodeCropEncode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EdgeClipBookPairs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvCropBookPairs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
