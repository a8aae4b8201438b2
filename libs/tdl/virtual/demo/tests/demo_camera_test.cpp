// The demo camera's pictures as a user meets them: tesseract reads the sheets and the book's pages
// once the page library has found, flattened and split the spread, and zbarimg reads the codes from
// a frame the camera sends.
#include "codes.h"
#include "page_text.h"
#include "shots.h"

#include <fixtures.h>
#include <jwapp/jwapp.h>
#include <tdl/tdl.h>
#include <test_support/command_output.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Checks the finished pictures in the program folder against the source texts they were printed
// from, so both environment variables must be set and the pictures must exist before the tests
// run. The sheets go straight to text recognition, the spreads first pass through the page
// library, and the code sheet travels through the camera library as a live frame. Each expected
// value comes from text_of, and reading_error turns a recognised page into the share of wrong
// characters that the limits apply to.
fs::path demo_folder() { return fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "demo_camera"; }

// A text that can't be read marks the test as failed but doesn't stop it; the caller goes on with
// an empty page. The ASSERT macros can't be used here, as they return without a value.
demo::PageText text_of(const std::string& name) {
  std::string error;
  auto text =
      demo::read_page_text(fs::path(std::getenv("ORVEX_SOURCE_DIR")) / "libs/tdl/virtual/demo/texts" / name, error);
  EXPECT_TRUE(text) << error;
  return text.value_or(demo::PageText{});
}

std::u16string wide(const fs::path& path) { return test_support::u16(path); }

// The result is a fraction, so a limit of 0.01 means one character in a hundred; only the printed
// line is in per cent.
double reading_error(const cv::Mat& page, const std::string& text_file, const fs::path& scratch) {
  const std::string truth = demo::printed_text(text_of(text_file));
  const std::string read = jwapp_test::ocr(page, scratch.string());
  const double error = jwapp_test::character_error_rate(truth, read);
  std::printf("%s: character error %.2f %%\n", text_file.c_str(), 100 * error);
  return error;
}

TEST(DemoCameraPictures, TesseractReadsTheSheets) {
  test_support::TemporaryFolder scratch;
  const std::pair<const char*, const char*> sheets[] = {{"07-letter.jpg", "letter.txt"}, {"08-lamp.jpg", "lamp.txt"}};
  for (const auto& [picture, text] : sheets) {
    const cv::Mat photo = cv::imread((demo_folder() / picture).string());
    // imread gives an empty matrix for a missing or unreadable file, so this check stops the test
    // in that case too, with 0 columns.
    ASSERT_EQ(photo.cols, 3264) << picture;
    EXPECT_LT(reading_error(photo, text, scratch.path()), 0.01) << picture;
  }
}

// One spread to test. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct SpreadCase {
  const char* name;
  const char* picture;
  const char* left_text;
  const char* right_text;
};

class DemoCameraSpreads : public testing::TestWithParam<SpreadCase> {};

TEST_P(DemoCameraSpreads, ThePageLibrarySplitsTheSpreadIntoFlatPagesTesseractReads) {
  test_support::TemporaryFolder scratch;
  const fs::path source = demo_folder() / GetParam().picture;
  PageEdgeSet edges{};
  ASSERT_EQ(JW_DetectEdge4UnfoldPage_W(wide(source).c_str(), &edges), JW_OK);
  // The split lies on the gutter.
  const demo::Camera camera = demo::overhead_camera({3264, 2448}, demo::kViewHeightMm, demo::kLensHeightMm);
  const auto gutter = demo::book_gutter();
  // The book lies askew, so the gutter's ends differ in x by about 3.8 mm and the middle of the
  // two is compared. It falls near x = 1597, and the split may be up to 32.64 pixels away.
  const double gutter_x = (camera.project(gutter[0]).x + camera.project(gutter[1]).x) / 2;
  EXPECT_NEAR((edges.MiddleLine[0].x + edges.MiddleLine[1].x) / 2, gutter_x, 0.01 * 3264);

  IMG_PROCESS_PARAM param{};
  param.quality = 90;
  param.mode = 2;
  const fs::path left = scratch / "left.png", right = scratch / "right.png";
  // The temporary strings behind these pointers last until the end of the full expression, which
  // covers the call. Only the two PNG files are read back below.
  ASSERT_EQ(JW_UnfoldPage2HalfByEdge_W(wide(source).c_str(), wide(left).c_str(), wide(right).c_str(),
                                       wide(scratch / "left.jpg").c_str(), wide(scratch / "right.jpg").c_str(), &param),
            JW_OK);
  // Each half is paired with its own side's text, so swapped halves fail on the reading error.
  const std::pair<fs::path, const char*> pages[] = {{left, GetParam().left_text}, {right, GetParam().right_text}};
  for (const auto& [file, text] : pages) {
    const cv::Mat page = cv::imread(file.string());
    ASSERT_FALSE(page.empty()) << file;
    // One whole book page of 148 x 210 mm.
    EXPECT_NEAR(double(page.cols) / page.rows, 148.0 / 210, 0.05) << text;
    EXPECT_LT(reading_error(page, text, scratch.path()), 0.02) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterTheTurn, DemoCameraSpreads,
                         testing::Values(SpreadCase{"Pages42And43", "01-book-42-43.jpg", "book-42.txt", "book-43.txt"},
                                         SpreadCase{"Pages44And45", "06-book-44-45.jpg", "book-44.txt", "book-45.txt"}),
                         [](const testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

// The first frame the camera sends.
struct FirstFrame {
  // Guards bytes, which the callback fills while the test waits for them.
  std::mutex mutex;
  std::condition_variable arrived;
  std::string bytes;

  // Static, so that it can be passed as a plain function pointer; the object comes back through
  // user. The data is copied under the lock, and frames after the first leave the copy alone. An
  // empty frame keeps bytes empty, so the test goes on waiting.
  static void take(int, int, int, int64_t, const uint8_t* data, int length, void* user) {
    auto* self = static_cast<FirstFrame*>(user);
    std::lock_guard lock(self->mutex);
    if (self->bytes.empty()) self->bytes.assign(reinterpret_cast<const char*>(data), size_t(length));
    self->arrived.notify_all();
  }
};

TEST(DemoCameraPictures, ZbarimgReadsTheCodesFromTheFramesTheCameraSends) {
  const demo::PageText codes = text_of("codes.txt");
  // The lines stand in sorted order, EAN-13 before QR-Code, to match the sorted output of zbarimg
  // below.
  const std::string expected = "EAN-13:" + demo::ean13_number(codes.ean13) + "\nQR-Code:" + codes.qr;
  // The demo camera showing only its code sheet.
  test_support::VirtualCameraFolder camera("mjpg 3264x2448 2592x1944\nshow 09-codes.jpg 1000\n");
  // The pictures are linked rather than copied. The demo's own camera.txt is left out, so that the
  // settings given above apply.
  for (const auto& entry : fs::directory_iterator(demo_folder()))
    if (entry.path().filename() != "camera.txt")
      fs::create_symlink(entry.path(), camera.path() / entry.path().filename());
  CTDL* handle = TDL_Create();
  ASSERT_EQ(TDL_Startup(handle, nullptr), 0);
  for (auto [width, height] : {std::pair{2592, 1944}, std::pair{3264, 2448}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // A new object for each size, so a frame of the previous size can't pass for this one. The
    // camera holds its address, so the preview is stopped and the device closed before it goes out
    // of scope.
    FirstFrame frame;
    TDL_FORMAT format{0, width, height, 0};
    ASSERT_EQ(TDL_OpenDeviceEx(handle, nullptr, 0, u"VID_2E1A&PID_5C01", &format, FirstFrame::take, nullptr, &frame),
              0);
    ASSERT_EQ(TDL_StartPreview(handle), 0);
    {
      // The condition looks at bytes, so a frame that came before the wait began still counts. The
      // inner block releases the lock before the preview is stopped; a callback waiting for the
      // mutex could otherwise hold up the stop.
      std::unique_lock lock(frame.mutex);
      ASSERT_TRUE(frame.arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !frame.bytes.empty(); }));
    }
    TDL_StopPreview(handle);
    TDL_CloseDevice(handle);
    const fs::path file = camera.path() / "frame.jpg";
    // The bytes are written just as they were sent, so zbarimg decodes the camera's own JPEG with
    // no second compression.
    ASSERT_TRUE(test_support::write_file(file, frame.bytes));
    EXPECT_EQ(test_support::command_output("zbarimg -q '" + file.string() + "' | sort"), expected);
  }
  TDL_Cleanup(handle);
  TDL_Delete(handle);
}

}  // namespace
