// The auxiliary colour conversion of a 4608 x 3456 page (resolution read, JW_ColorConvert into a
// temporary name, resolution stamp, rename, page record) against JW_ColorConvert called alone in
// turn (goal: at most 1.2 times). The view and thumbnail reloads are the host's and not timed.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "support/bench_timing.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "imageviews/aux_colour_conversions.h"

namespace {

namespace fs = std::filesystem;

// A gray conversion every time: the page keeps showing its unconverted base.
class ConvertingHost : public IAuxColourHost {
 public:
  explicit ConvertingHost(std::u16string shown) : m_shown(std::move(shown)) {}
  int SelectedPageIndex() override { return 0; }
  int CurrentPage() override { return 0; }
  void SetCurrentPage(int) override {}
  // The state is reported as 0 whatever SetAuxColourState was given, so a finished conversion
  // leaves no trace in the host and the next round gets the same answers.
  int AuxColourState() override { return 0; }
  void SetAuxColourState(int) override {}
  int AuxIntensityLevel() override { return 0; }
  std::u16string ShownFile() override { return m_shown; }
  void ResetViewEdits() override {}
  void ReloadView() override {}
  void ShowFileAgain() override {}
  void EmptyView() override {}
  void ReloadThumbnail(int) override {}
  void SetOptionSelected(const char16_t*, bool) override {}
  void SetControlVisible(const char16_t*, bool) override {}
  void GrabSelectionAgain() override {}

 private:
  std::u16string m_shown;
};

void BM_AuxColourConversion(benchmark::State& state) {
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/orvex-aux-colour-bench-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  const fs::path base = folder / "base.jpg", shown = folder / "page.jpg", alone = folder / "alone.jpg";
  // cv::Mat takes rows before columns: 3456 high and 4608 wide.
  cv::Mat page(3456, 4608, CV_8UC3);
  cv::randn(page, cv::Scalar::all(200), cv::Scalar::all(25));
  // Text over paper-like noise: 39 lines, the first at y = 200 and the last at 200 + 38 * 80 =
  // 3240, inside the page's 3456 rows.
  for (int line = 200; line < 3300; line += 80) {
    cv::putText(page, "The quick brown fox jumps over the lazy dog", cv::Point(150, line), cv::FONT_HERSHEY_SIMPLEX,
                2.0, cv::Scalar(120, 40, 30), 3);
  }
  cv::imwrite(base.string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
  // Comes after imwrite, which would replace the file, and before the copy, so that the shown page
  // starts with the same bytes as its base.
  SetMyExifInfo(base, 300);
  fs::copy_file(base, shown);
  PageList pages;
  ImageUnitCells record;
  record.basePath = base.u16string();
  record.filePath = shown.u16string();
  pages.append(record);
  ConvertingHost host(shown.u16string());
  // Declared after the host and the page list it works on, and so destroyed before them.
  AuxColourProcessing processing(host, pages);
  // The floor gets the record's own parameters with the colour mode alone changed, and reads the
  // same base picture as the page record names.
  IMG_PROCESS_PARAM param = record.procParam;
  param.ColorMode = JW_COLOR_GRAY;
  bench_timing::against_floor(
      state,
      [&] {
        // Puts the record back to unconverted before each round, so that no round starts from the
        // gray mode of the last. This small edit is counted in the conversion's time.
        pages.edit(0, [](ImageUnitCells& p) { p.colorMode = JW_COLOR_UNCHANGED; });
        processing.Convert(JW_COLOR_GRAY);
      },
      [&] { JW_ColorConvert(base.u16string().c_str(), alone.u16string().c_str(), &param); });
  // With an error code remove_all reports a failure instead of throwing, so a leftover folder does
  // not end the benchmark program.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(BM_AuxColourConversion)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_support::iterations(5));
