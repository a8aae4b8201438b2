// Barcodes read from the preview and the scan-button trigger.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <test_support/files.h>

#include "engine_setup.h"
#include "tool_output.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;
namespace fs = std::filesystem;

// The page with a QR code of the text in its white quarter, as the camera shows it.
cv::Mat page_with_code(const fs::path& folder, const std::string& text, int module_pixels) {
  const fs::path code = folder / "code.png";
  const fs::path data = folder / "code.txt";
  std::ofstream(data) << text;
  // The text reaches qrencode through a file, so it needs no shell quoting. The options ask for
  // byte mode, the lowest error correction and a margin of two modules. Fifteen characters at 10
  // pixels a module give (21 + 4) * 10 = 250 pixels a side.
  tool_output("qrencode -8 -l L -m 2 -s " + std::to_string(module_pixels) + " -o '" + code.string() + "' < '" +
              data.string() + "'");
  cv::Mat page = quarters_page_mat();
  const cv::Mat symbol = cv::imread(code.string());
  EXPECT_FALSE(symbol.empty());
  // The symbol sits 20 pixels from the right and bottom edges of a 1600x1200 page: 250 pixels put
  // it at (1330, 930). A symbol above 1150 pixels would lose its right and bottom parts here, so
  // callers choose a module size that keeps it below that.
  const int size = std::min(symbol.cols, 1150);
  const int left = std::max(0, 1600 - size - 20), top = std::max(0, 1200 - size - 20);
  symbol(cv::Rect(0, 0, size, size)).copyTo(page(cv::Rect(left, top, size, size)));
  return page;
}

TEST(Barcodes, TextsMatchWhatZbarimgReads) {
  EngineSetup setup(kAllSizesScript);
  const cv::Mat page = page_with_code(setup.folder(), "ORVEX-PAGE-0042", 10);
  cv::imwrite((setup.folder() / "page0.jpg").string(), page);
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  setup.engine().TAVO_SetBarcode(1, kBarcodeMessage);
  ASSERT_TRUE(setup.host().wait_for(kBarcodeMessage, 1, 30000));
  setup.engine().TAVO_SetBarcode(0, kBarcodeMessage);
  // The code stays in view and may be reported more than once, so only the first message is
  // judged.
  const auto read = setup.host().received(kBarcodeMessage).at(0).barcodes;
  ASSERT_EQ(read.size(), 1u);
  // zbarimg reads the very JPEG the camera shows, which gives an independent reading. The literal
  // below guards against both readers being wrong in the same way.
  EXPECT_EQ(tool_output("zbarimg -q --raw '" + (setup.folder() / "page0.jpg").string() + "'"), read[0].text);
  EXPECT_EQ(std::string(read[0].text), "ORVEX-PAGE-0042");
  EXPECT_EQ(read[0].length, 15);
}

TEST(Barcodes, LongCodesAreCutAndTerminated) {
  EngineSetup setup(kAllSizesScript);
  std::string text;
  // Numbered blocks (block0;block1;...) make the text differ along its length, so a piece taken
  // from the wrong place would not compare equal. The loop may overshoot, and the resize trims the
  // text to exactly 2000.
  for (int i = 0; text.size() < 2000; ++i) text += "block" + std::to_string(i) + ";";
  text.resize(2000);
  // Six pixels a module keep this dense code whole: 153 modules with the margin make 918 pixels.
  // At 10 pixels it would be 1530 and be cut at 1150.
  cv::imwrite((setup.folder() / "page0.jpg").string(), page_with_code(setup.folder(), text, 6));
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  setup.engine().TAVO_SetBarcode(1, kBarcodeMessage);
  ASSERT_TRUE(setup.host().wait_for(kBarcodeMessage, 1, 60000));
  setup.engine().TAVO_SetBarcode(0, 0);
  const BARCODE_DATA record = setup.host().received(kBarcodeMessage).at(0).barcodes.at(0);
  // 1025 characters are kept and the terminator follows at index 1025, so the text field holds at
  // least 1026. The length does not count the terminator.
  EXPECT_EQ(record.length, 1025);
  EXPECT_EQ(record.text[1025], '\0');
  EXPECT_EQ(std::string(record.text), text.substr(0, 1025));
}

TEST(Barcodes, NoMessageIdFeedsNothing) {
  EngineSetup setup(kAllSizesScript);
  cv::imwrite((setup.folder() / "page0.jpg").string(), page_with_code(setup.folder(), "x", 10));
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  // Reading is switched on but has no message to report with. Ten frames and a further 300 ms give
  // a wrong report time to arrive, and it is looked for under id 0 as well as under the usual id.
  setup.engine().TAVO_SetBarcode(1, 0);
  ASSERT_TRUE(wait_for_frames(setup.host(), 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  setup.host().drain();
  EXPECT_EQ(setup.host().count(0), 0);
  EXPECT_EQ(setup.host().count(kBarcodeMessage), 0);
}

// The demo camera's own camera.txt, and its pictures linked into the test camera's folder.
std::string demo_camera_script() {
  return test_support::read_file(fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "demo_camera" / "camera.txt");
}

void link_demo_pictures(const fs::path& folder) {
  // camera.txt is left out because the test camera gets its script from EngineSetup. The pictures
  // keep their names, since the script shows them by name.
  for (const auto& entry : fs::directory_iterator(fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "demo_camera"))
    if (entry.path().filename() != "camera.txt") fs::create_symlink(entry.path(), folder / entry.path().filename());
}

TEST(Triggers, TheDemoCamerasPageTurnIsOneTriggerOnceTheHandHasGone) {
  const std::string script = demo_camera_script();
  // The times below hold only for a script with this page turn, so a changed demo stops the test
  // here.
  ASSERT_NE(script.find("show 02-turn-1.jpg"), std::string::npos);
  EngineSetup setup(script);
  link_demo_pictures(setup.folder());
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 2592, 1944, 0, 0), QC::QC_ERR_NONE);
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for_frames(setup.host(), 3));
  setup.engine().TAVO_SetPageTurnDetect(1);
  // The book lies still for 8 s, the hand turns the leaf in 1.4 s, and the next spread lies still
  // until 17.4 s: one trigger, after the hand has left.
  ASSERT_TRUE(setup.host().wait_for(kTriggerMessage, 1, 30000));
  const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  // 9.4 s is the 8 s of stillness plus the 1.4 s of the turn, counted from the open. An earlier
  // trigger would have come while the hand was still in the picture.
  EXPECT_GT(at, 9.4);
  // Watching goes on to 16.5 s to catch a second trigger, and ends 0.9 s before the next movement
  // at 17.4 s, which could rightly cause one.
  std::this_thread::sleep_until(opened + std::chrono::milliseconds(16500));
  setup.engine().TAVO_SetPageTurnDetect(0);
  setup.host().drain();
  EXPECT_EQ(setup.host().count(kTriggerMessage), 1);
}

TEST(Triggers, OneScanButtonPressIsOneTrigger) {
  // Page-turn detection is never switched on in this test, so the trigger has to come from the
  // press in the script.
  EngineSetup setup(kAllSizesScript + "press 600\n");
  cv::imwrite((setup.folder() / "page0.jpg").string(), quarters_page_mat());
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  ASSERT_TRUE(setup.host().wait_for(kTriggerMessage, 1, 10000));
  // The extra 1.5 s give a repeated trigger for the same press time to show up before the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  setup.host().drain();
  EXPECT_EQ(setup.host().count(kTriggerMessage), 1);
}

}  // namespace
}  // namespace camvex::testing
