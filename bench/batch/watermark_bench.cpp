// The watermark burn-in of one camera page, each kind timed in the same run as the same work done
// with OpenCV alone (decode, draw or blend, encode, write; the turned text adds the two turns on
// the same square canvas). Goal: at most 1.3 times the floor for straight text, picture and turned
// text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch/watermark_burn_in.h"
#include "foundation/image_files.h"

namespace {

namespace fs = std::filesystem;

// Burns a watermark into one large page through BatchWaterMarkCallBack and does comparable work
// with OpenCV on a second copy of the page. Scratch prepares the page, its copy and the mark
// picture, and also starts the QGuiApplication, so Scratch::get() has to come before any text is
// drawn. TextItem and PictureItem describe the mark, RunBurnIn repeats the callback with it, and
// the OpenCV benchmarks share DrawFloorText and WriteFloor. The floor page is read and rewritten
// on each pass, so its marks pile up while its size stays the same.
constexpr int kWidth = 4608;
constexpr int kHeight = 3456;
constexpr int kQuality = 95;

class Scratch {
 public:
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  fs::path folder, page, floorPage, picture;

 private:
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Scratch() {
    // The text is drawn through the font system.
    static int argc = 1;
    // QGuiApplication keeps references to argc and argv, so they are static and live as long as
    // the application.
    static char name[] = "watermark_bench";
    static char* argv[] = {name, nullptr};
    // Finished before the Scratch object is, so at exit Scratch is destroyed first and the
    // application after it.
    static QGuiApplication application(argc, argv);
    char pattern[] = "/tmp/orvex-watermark-bench-XXXXXX";
    folder = mkdtemp(pattern);
    cv::Mat image(kHeight, kWidth, CV_8UC3);
    cv::randn(image, cv::Scalar::all(200), cv::Scalar::all(25));
    for (int line = 200; line < kHeight - 100; line += 80) {
      cv::putText(image, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(150, line),
                  cv::FONT_HERSHEY_SIMPLEX, 2.2, cv::Scalar(120, 40, 30), 3);
    }
    page = folder / "page.jpg";
    floorPage = folder / "floor.jpg";
    cv::imwrite(page.string(), image, {cv::IMWRITE_JPEG_QUALITY, 90});
    SetMyExifInfo(page, 300);
    // Copied after SetMyExifInfo, so both sides start from identical files. Without an overwrite
    // option the copy would throw if the target existed, which a fresh folder rules out.
    fs::copy_file(page, floorPage);
    cv::Mat mark(600, 800, CV_8UC3, cv::Scalar::all(255));
    cv::circle(mark, cv::Point(400, 300), 250, cv::Scalar(30, 30, 200), 40);
    picture = folder / "mark.jpg";
    cv::imwrite(picture.string(), mark);
  }
};

__Process_Date TextItem(int angle) {
  WatermarkSettings mark;
  mark.kind = kWatermarkText;
  mark.text = u"CONFIDENTIAL";
  mark.fontName = u"黑体";
  mark.alignHor = 1;
  mark.alignVer = 1;
  mark.textAngle = angle;
  mark.transparency = 90;
  // Scratch::get() is evaluated as an argument, so the application exists before MakeWatermarkItem
  // runs.
  return MakeWatermarkItem(Scratch::get().page.u16string(), 0, mark, {}, 1.0f, {});
}

__Process_Date PictureItem() {
  WatermarkSettings mark;
  mark.kind = kWatermarkPicture;
  mark.picturePath = Scratch::get().picture.u16string();
  mark.picturePosition = 4;
  mark.transparency = 50;
  // 400 x 300 divided by 0.25 is 1600 x 1200, the size to which BM_OpenCvPicture scales its mark.
  return MakeWatermarkItem(Scratch::get().page.u16string(), 0, mark, {0, 400, 300, 0, 0}, 0.25f, {});
}

// The item is built by the caller before the loop and reused in each iteration, so making it is
// not part of the measured time.
void RunBurnIn(benchmark::State& state, __Process_Date item) {
  const std::atomic<bool> stop{false};
  for (auto _ : state) {
    BatchWaterMarkCallBack(&item, stop);
    if (item.outcome != __Process_Date::kDone) state.SkipWithError("the page was not burned");
  }
}

void BM_BurnInStraightText(benchmark::State& state) { RunBurnIn(state, TextItem(0)); }
void BM_BurnInPicture(benchmark::State& state) { RunBurnIn(state, PictureItem()); }
void BM_BurnInTurnedText(benchmark::State& state) { RunBurnIn(state, TextItem(45)); }

void WriteFloor(const cv::Mat& image) {
  cv::imwrite(Scratch::get().floorPage.string(), image, {cv::IMWRITE_JPEG_QUALITY, kQuality});
}

void DrawFloorText(cv::Mat& image) {
  // The point is the lower left corner of the text, not its centre: (1152, 1728) on the straight
  // page. putText clips whatever runs past the image edge.
  cv::putText(image, "CONFIDENTIAL", cv::Point(image.cols / 4, image.rows / 2), cv::FONT_HERSHEY_SIMPLEX, 20.0,
              cv::Scalar::all(0), 40);
}

void BM_OpenCvStraightText(benchmark::State& state) {
  for (auto _ : state) {
    cv::Mat image = cv::imread(Scratch::get().floorPage.string(), cv::IMREAD_COLOR);
    DrawFloorText(image);
    WriteFloor(image);
  }
}

void BM_OpenCvPicture(benchmark::State& state) {
  for (auto _ : state) {
    cv::Mat image = cv::imread(Scratch::get().floorPage.string(), cv::IMREAD_COLOR);
    const cv::Mat picture = cv::imread(Scratch::get().picture.string(), cv::IMREAD_COLOR);
    cv::Mat mark;
    cv::resize(picture, mark, cv::Size(1600, 1200));
    // The region is a view that shares pixels with the image. Its corner is (4608 - 1600) / 2 =
    // 1504 across and (3456 - 1200) / 2 = 1128 down.
    cv::Mat region = image(cv::Rect((image.cols - 1600) / 2, (image.rows - 1200) / 2, 1600, 1200));
    cv::Mat blend;
    // Equal weights stand against the transparency of 50 in PictureItem.
    cv::addWeighted(region, 0.5, mark, 0.5, 0.0, blend);
    // Region and blend have the same size and type, so copyTo writes through the view into the
    // page instead of allocating a new matrix.
    blend.copyTo(region);
    WriteFloor(image);
  }
}

void BM_OpenCvTurnedText(benchmark::State& state) {
  for (auto _ : state) {
    const cv::Mat image = cv::imread(Scratch::get().floorPage.string(), cv::IMREAD_COLOR);
    // The side is the page diagonal, so no corner is lost at any angle: for 4608 x 3456 it is
    // 5760.
    const int side = static_cast<int>(std::sqrt(double(image.cols) * image.cols + double(image.rows) * image.rows));
    cv::Mat canvas(side, side, image.type(), cv::Scalar::all(255));
    image.copyTo(canvas(cv::Rect((side - image.cols) / 2, (side - image.rows) / 2, image.cols, image.rows)));
    const cv::Point2f centre(side / 2.0f, side / 2.0f);
    cv::Mat turned;
    // Positive angles turn counter-clockwise in OpenCV. The page is turned by -45, the text drawn
    // level, and the turn by 45 brings the page upright with the text slanted.
    cv::warpAffine(canvas, turned, cv::getRotationMatrix2D(centre, -45, 1.0), canvas.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(255));
    DrawFloorText(turned);
    cv::Mat back;
    cv::warpAffine(turned, back, cv::getRotationMatrix2D(centre, 45, 1.0), turned.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(255));
    // The same rectangle that placed the page, offset (576, 1152), cuts it out again, so the file
    // keeps its size for the next iteration.
    WriteFloor(back(cv::Rect((side - image.cols) / 2, (side - image.rows) / 2, image.cols, image.rows)).clone());
  }
}

}  // namespace

// Each burn-in is registered next to its floor, so the two run close together and under similar
// machine load.
BENCHMARK(BM_BurnInStraightText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenCvStraightText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BurnInPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenCvPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BurnInTurnedText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenCvTurnedText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
