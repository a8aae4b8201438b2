// The camera control against a scripted engine: the open by the device table, engine records
// handled and given back once, and the option calls of every still capture.
#include <tul/tul.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "camera_host_fixture.h"
#include "foundation/program_messages.h"
#include "foundation/startup.h"

namespace scanning_test {
namespace {

using ScriptedCameraHost = CameraHost;

// Runs the open procedure once, as its timer would.
void OpenOnce(PreviewCameraControl* control) {
  // SendMessage returns after the open procedure has run, so the engine's recorded calls can be
  // examined straight away.
  control->SendMessage(kMsgReopenDevice);
  // The timer is stopped after the open, not before, because a failed open sets it again and a
  // later retry would add calls to the record.
  dui::KillTimer(control->GetHWND(), kTimerCameraOpen);
}

// Each case puts one entry in the device table, opens once and compares the exact engine calls in
// order, so a changed size, a changed sequence or an extra call of these four kinds fails the
// test.
TEST_F(ScriptedCameraHost, OpenSizesFollowTheDeviceTable) {
  struct Case {
    int resolution;
    int autoCut;
    const char16_t* deviceId;
    std::vector<std::string> calls;
  };
  // In every case the grab scale is the grab width divided by the opened width: 3672 / 3264 =
  // 1.125, 3464 / 2592 = 1.33642 and 4032 / 3264 = 1.235294. The two entries with resolution 1200
  // differ only in device id, which decides between opening at 4000 x 3000 and at 3264 x 2448.
  const Case cases[] = {
      {800,
       100,
       u"",
       {"TAVO_SetGrabScale(1)", "TAVO_SetGrabSize(3264, 2448)", "TAVO_SetDigitalZoom(0, 50)",
        "TAVO_OpenDevice(0, 3264, 2448, 50, 50)"}},
      {1000,
       200,
       u"",
       {"TAVO_SetGrabScale(1.125)", "TAVO_SetGrabSize(3672, 2754)", "TAVO_SetDigitalZoom(0, 50)",
        "TAVO_OpenDevice(0, 3264, 2448, 50, 50)"}},
      {900,
       250,
       u"",
       {"TAVO_SetGrabScale(1.33642)", "TAVO_SetGrabSize(3464, 2598)", "TAVO_SetDigitalZoom(1, 2.5)",
        "TAVO_OpenDevice(0, 2592, 1944, 50, 50)"}},
      {1200,
       100,
       u"KDU1234567890",
       {"TAVO_SetGrabScale(1)", "TAVO_SetGrabSize(4000, 3000)", "TAVO_SetDigitalZoom(0, 50)",
        "TAVO_OpenDevice(0, 4000, 3000, 50, 50)"}},
      {1200,
       100,
       u"KW12345678901",
       {"TAVO_SetGrabScale(1.235294)", "TAVO_SetGrabSize(4032, 3024)", "TAVO_SetDigitalZoom(0, 50)",
        "TAVO_OpenDevice(0, 3264, 2448, 50, 50)"}},
  };
  // With false the recording engine wraps no real one, so the test sees calls and scripted results
  // without needing a camera.
  Attach(false);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.resolution);
    g_vecDeviceParam = {VirtualCameraEntry(test.resolution, test.autoCut, u"5c01")};
    g_deviceId = test.deviceId;
    // The record is emptied for each case, since the comparison expects the calls of a single
    // open.
    engine->ClearCalls();
    OpenOnce(control);
    EXPECT_EQ(engine->CallsOf({"TAVO_SetGrabScale", "TAVO_SetGrabSize", "TAVO_SetDigitalZoom", "TAVO_OpenDevice"}),
              test.calls);
  }
  // A product id without an entry opens at 2592 x 1944 and leaves the grab size.
  GrabWidth = 3264;
  // The grab size is preset because the last case asks for 4032 x 3024; the checks below then show
  // that this open left the globals alone.
  GrabHeight = 2448;
  g_vecDeviceParam = {VirtualCameraEntry(1000, 100, u"0001")};
  engine->ClearCalls();
  OpenOnce(control);
  EXPECT_EQ(engine->CallsOf({"TAVO_SetGrabScale", "TAVO_SetGrabSize", "TAVO_OpenDevice"}),
            (std::vector<std::string>{"TAVO_OpenDevice(0, 2592, 1944, 50, 50)"}));
  EXPECT_EQ(GrabWidth, 3264);
  EXPECT_EQ(GrabHeight, 2448);
}

// Korean and Vietnamese must each cause exactly one font call naming a file that exists on this
// machine. Japanese and English are the counterexamples and must cause none.
TEST_F(ScriptedCameraHost, OverlayFontForKoreanAndVietnameseFromFontconfig) {
  Attach(false);
  const std::u16string language = g_strLanguageCode;
  for (const char16_t* code : {u"kor", u"vie", u"jpn", u"eng"}) {
    g_strLanguageCode = code;
    engine->ClearCalls();
    OpenOnce(control);
    const std::vector<std::string> fonts = engine->CallsOf({"TAVO_SetFontFile"});
    const bool wanted = code == std::u16string(u"kor") || code == std::u16string(u"vie");
    // This has to be an assertion that stops the test, because fonts[0] is read below.
    ASSERT_EQ(fonts.size(), wanted ? 1u : 0u) << CPublicData::UnicodeToUtf8(code);
    if (wanted) {
      // The call text is cut down to its argument: the prefix has 17 characters and the closing
      // bracket is one more, hence 18. For "TAVO_SetFontFile(/f.ttf)", 24 characters long, 6
      // remain: "/f.ttf".
      const std::string file = fonts[0].substr(std::strlen("TAVO_SetFontFile("), fonts[0].size() - 18);
      EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
  }
  // The language is a program global, so the value from before the loop is put back.
  g_strLanguageCode = language;
}

TEST_F(ScriptedCameraHost, FailedOpensAreRetriedAndOnlyRealFailuresLogged) {
  Attach(false);
  engine->Script("TAVO_OpenDevice", CDLL_CamvexImp::QC_ERR_NO_CAMERA);
  OpenOnce(control);
  // A missing camera is an ordinary state while waiting for one, so that failure must not produce
  // an error line.
  EXPECT_EQ(ErrorLines(), 0);
  engine->Script("TAVO_OpenDevice", CDLL_CamvexImp::QC_ERR_NOT_INITIALIZED);
  engine->ClearCalls();
  // The message is sent directly because OpenOnce would stop the retry timer that the next step
  // depends on.
  control->SendMessage(kMsgReopenDevice);
  // An engine that says it is not initialised gets one Deinitialize and one Initialize, which the
  // filter counts together as two.
  EXPECT_EQ(engine->CallsOf({"TAVO_Deinitialize", "TAVO_Initialize"}).size(), 2u);
  EXPECT_NE(Log().find("OpenDevice Failed, Device Info: DevName = OrvexVC, DevPid = 5C01"), std::string::npos);
  EXPECT_NE(Log().find("nWidth = 3264, nHeight = 2448, nRet = 2"), std::string::npos);
  // The failure set the retry timer again.
  engine->Script("TAVO_OpenDevice", 0);
  // The failed open above is already in the record, so a count of 2 means that the timer tried
  // again by itself.
  EXPECT_TRUE(startup_test::WaitUntil([this] { return engine->CallsOf({"TAVO_OpenDevice"}).size() >= 2; }, 2000));
  // Without a device table nothing is tried and nothing retried.
  g_vecDeviceParam.clear();
  engine->ClearCalls();
  control->SendMessage(kMsgReopenDevice);
  // The condition never holds, so this simply waits half a second, giving a wrongly set retry
  // timer time to fire before the check for no opens.
  startup_test::WaitUntil([] { return false; }, 500);
  EXPECT_TRUE(engine->CallsOf({"TAVO_OpenDevice"}).empty());
}

// An engine block as the engine hands it out.
template <typename Record>
Record* Block(int count = 1) {
  // The block comes from the engine library's allocator because the control gives it back through
  // the engine. Once the message is sent the control owns it, and the test must not touch it
  // again.
  auto* block = static_cast<Record*>(TUL_Alloc(static_cast<int>(sizeof(Record)) * count));
  // Zeroing gives every record error 0 and an empty path, so tests fill in just the fields they
  // need.
  std::memset(static_cast<void*>(block), 0, sizeof(Record) * count);
  return block;
}

// Taking the field by array reference fixes its length at 260. The path may have at most 259
// units, since the terminator is written right behind it.
void CopyPath(char16_t (&field)[260], const std::u16string& path) {
  std::copy(path.begin(), path.end(), field);
  field[path.size()] = u'\0';
}

// One message carries an array of results: the pointer in WPARAM and the number of records in
// LPARAM. The control matches each record to a page by path, passes the outcome to the scan window
// as a posted message and frees the array once, whatever became of its records.
TEST_F(ScriptedCameraHost, ProcessedImagesEachRecordOnItsOwnAndTheArrayFreedOnce) {
  Attach(false);
  ImageUnitCells pageA;
  pageA.filePath = u"/scans/A.jpg";
  pageA.previewPath = u"/scans/A_left.jpg";
  ImageUnitCells pageB;
  pageB.filePath = u"/scans/B.jpg";
  window->pages = {pageA, pageB};
  auto* records = Block<QC_IMAGE_RESULT>(2);
  records[0].error = 1;
  // The failed record names page A by its preview path, yet the posted message below must carry
  // the page's main path, A.jpg. So a result can be matched through either path.
  CopyPath(records[0].path, u"/scans/A_left.jpg");
  CopyPath(records[1].path, u"/scans/B.jpg");
  // The corner of the second record must end up in page B's outline, which shows that the error in
  // the first record does not stop the second.
  records[1].corners.Corners[0].x = 0.25f;
  control->SendMessage(WM_IMAGE_PROCESS, reinterpret_cast<WPARAM>(records), 2);
  // The results are posted, not delivered during SendMessage, so the test has to let messages run
  // before looking at them.
  startup_test::WaitUntil([this] { return window->posted.size() >= 2; }, 2000);
  EXPECT_EQ(engine->frees, 1);
  ASSERT_EQ(window->posted.size(), 2u);
  EXPECT_EQ(window->posted[0].path, u"/scans/A.jpg");
  EXPECT_EQ(window->posted[0].flag, PreviewCameraControl::kResultFailed);
  EXPECT_EQ(window->posted[1].path, u"/scans/B.jpg");
  EXPECT_EQ(window->posted[1].flag, 0);
  EXPECT_FLOAT_EQ(window->pages[1].outline.Corners[0].x, 0.25f);
  EXPECT_NE(Log().find("Image Process event got error,error code is [1]"), std::string::npos);

  // A result for a page the scan window no longer holds is dropped; the array still goes back.
  records = Block<QC_IMAGE_RESULT>(2);
  CopyPath(records[0].path, u"/scans/gone.jpg");
  control->SendMessage(WM_IMAGE_PROCESS, reinterpret_cast<WPARAM>(records), 1);
  // A null array is ignored even with a count of 1. The free count below therefore rises by one,
  // for the array with the unknown page, and not by two.
  control->SendMessage(WM_IMAGE_PROCESS, 0, 1);
  startup_test::WaitUntil([] { return false; }, 100);
  EXPECT_EQ(engine->frees, 2);
  EXPECT_EQ(window->posted.size(), 2u);

  // A page the engine could not write goes on as such, apart from a page it could not process.
  records = Block<QC_IMAGE_RESULT>(2);
  // A write error has its own flag, kResultNotWritten, where the error code 1 used above gave
  // kResultFailed.
  records[0].error = CDLL_CamvexImp::QC_ERR_WRITE_FILE;
  CopyPath(records[0].path, u"/scans/B.jpg");
  control->SendMessage(WM_IMAGE_PROCESS, reinterpret_cast<WPARAM>(records), 1);
  startup_test::WaitUntil([this] { return window->posted.size() >= 3; }, 2000);
  ASSERT_EQ(window->posted.size(), 3u);
  EXPECT_EQ(window->posted[2].path, u"/scans/B.jpg");
  EXPECT_EQ(window->posted[2].flag, PreviewCameraControl::kResultNotWritten);
}

char16_t* SavedPath(const std::u16string& path) {
  // One unit is added for the terminator, and the size is given in bytes: a path of 2 units needs
  // 3 units, or 6 bytes. As with Block, the control takes over the memory.
  auto* block = static_cast<char16_t*>(TUL_Alloc(static_cast<int>((path.size() + 1) * sizeof(char16_t))));
  std::copy(path.begin(), path.end(), block);
  block[path.size()] = u'\0';
  return block;
}

// A saved source belongs to the page with the same file title, even in another folder. WPARAM
// carries the error code: 0 passes the path on to the scan window, while another code removes the
// page.
TEST_F(ScriptedCameraHost, SavedSourcesArePassedOnByTitleAndFailuresDropThePage) {
  Attach(false);
  ImageUnitCells page;
  page.filePath = u"/scans/IMG_7.jpg";
  window->pages = {page};
  control->SendMessage(kMsgEngineFileResult, 0, reinterpret_cast<LPARAM>(SavedPath(u"/sources/IMG_7.jpg")));
  // IMG_8 has no page, so nothing may be posted for it, but its path block still has to be freed.
  control->SendMessage(kMsgEngineFileResult, 0, reinterpret_cast<LPARAM>(SavedPath(u"/sources/IMG_8.jpg")));
  startup_test::WaitUntil([this] { return !window->posted.empty(); }, 2000);
  // The wait above ends at the first message; this extra time would let a wrong second one arrive
  // before the count is checked.
  startup_test::WaitUntil([] { return false; }, 100);
  ASSERT_EQ(window->posted.size(), 1u);
  EXPECT_EQ(window->posted[0].message, WM_IMAGE_PROCESS);
  EXPECT_EQ(window->posted[0].path, u"/sources/IMG_7.jpg");
  control->SendMessage(kMsgEngineFileResult, 12, reinterpret_cast<LPARAM>(SavedPath(u"/scans/IMG_7.jpg")));
  EXPECT_TRUE(window->pages.empty());
  EXPECT_NE(Log().find("Image Process Error ,Error code is 12"), std::string::npos);
  // Three messages give three frees: the matched source, the unmatched one and the failure.
  EXPECT_EQ(engine->frees, 3);
}

// The control keeps two views of the last batch: the raw records, duplicates included, and the
// distinct texts in the order they were first read. A, B, A is therefore three records but two
// texts.
TEST_F(ScriptedCameraHost, BarcodeBatchesKeepTheirDistinctTexts) {
  Attach(false);
  auto* codes = Block<BARCODE_DATA>(3);
  const char* texts[] = {"A", "B", "A"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(codes[i].text, texts[i]);
    codes[i].length = 1;
  }
  control->SendMessage(kMsgEngineBarcodes, 3, reinterpret_cast<LPARAM>(codes));
  EXPECT_EQ(control->BarcodeTexts(), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(control->BarcodeBatch().size(), 3u);
  // The next batch replaces the list; an empty batch goes back untouched.
  codes = Block<BARCODE_DATA>();
  std::strcpy(codes[0].text, "C");
  codes[0].length = 1;
  control->SendMessage(kMsgEngineBarcodes, 1, reinterpret_cast<LPARAM>(codes));
  EXPECT_EQ(control->BarcodeTexts(), (std::vector<std::u16string>{u"C"}));
  // A count of 0 leaves the texts as they were, though its block is still freed; a null block is
  // ignored whatever its count. The three frees below are for the batches of 3, 1 and 0.
  control->SendMessage(kMsgEngineBarcodes, 0, reinterpret_cast<LPARAM>(Block<BARCODE_DATA>()));
  control->SendMessage(kMsgEngineBarcodes, 2, 0);
  EXPECT_EQ(control->BarcodeTexts(), (std::vector<std::u16string>{u"C"}));
  EXPECT_EQ(engine->frees, 3);
}

// A barcode batch as the engine posts it.
void PostBarcodes(PreviewCameraControl* control, const std::vector<const char*>& texts) {
  // The text length is set along with the text, as each record carries both. SendMessage returns
  // after the batch has been handled, so callers can check the result at once.
  auto* codes = Block<BARCODE_DATA>(static_cast<int>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::strcpy(codes[i].text, texts[i]);
    codes[i].length = static_cast<int>(std::strlen(texts[i]));
  }
  control->SendMessage(kMsgEngineBarcodes, texts.size(), reinterpret_cast<LPARAM>(codes));
}

std::vector<std::u16string> Shown(CBarcodeWnd* barcodes) {
  // The codes are copied into a vector so that they can be compared with a literal list, order
  // included.
  return {barcodes->Codes().begin(), barcodes->Codes().end()};
}

// Over the live preview of the real engine; the batches are posted as the engine would.
TEST_F(CameraHost, TheBarcodeWindowShowsTheBatchesReadWhileItIsOpen) {
  // The script offers 2592x1944 besides the larger size because an open for a product without a
  // table entry would ask for it. The real engine is used here so that the window lies over a
  // moving picture.
  test_support::VirtualCameraFolder camera("rate 15\nmjpg 3264x2448 2592x1944\n");
  Attach();
  StartOpening();
  // Nothing below makes sense without a running preview, so the test ends here if no frame arrives
  // in time.
  ASSERT_TRUE(WaitForFirstFrame());
  // This batch arrives before the window exists; the check for empty codes further down depends on
  // that order.
  PostBarcodes(control, {"EARLY"});
  control->ShowBarcodeWindow();
  CBarcodeWnd* barcodes = control->BarcodeWindow();
  ASSERT_NE(barcodes, nullptr);
  ASSERT_NE(barcodes->GetHWND(), nullptr);
  EXPECT_TRUE(barcodes->Codes().empty()) << "codes read before the window opened are not kept for it";
  PostBarcodes(control, {"A", "B", "A"});
  // The window drops the repeated A, just as the control's own list does.
  EXPECT_EQ(Shown(barcodes), (std::vector<std::u16string>{u"A", u"B"}));
  PostBarcodes(control, {"C", "D", "E"});
  // The window collects across batches and gives up the oldest code first: A, B followed by C, D,
  // E leaves B, C, D, E. The control's own list below is instead replaced by each batch.
  EXPECT_EQ(Shown(barcodes), (std::vector<std::u16string>{u"B", u"C", u"D", u"E"}));
  EXPECT_EQ(control->BarcodeTexts(), (std::vector<std::u16string>{u"C", u"D", u"E"}));
  // Bottom-centred over the preview popup.
  const RECT preview = control->CWindowWnd::GetWindowRect();
  const RECT own = barcodes->GetWindowRect();
  EXPECT_EQ(own.bottom, preview.bottom);
  // Left plus right is twice the centre, so a difference of 1 allows for half a pixel of rounding
  // when the widths differ in parity.
  EXPECT_LE(std::abs((own.left + own.right) - (preview.left + preview.right)), 1);
  startup_test::WaitUntil([] { return false; }, 200);
  SaveScreen(QStringLiteral("barcode_window"), {barcodes});
}

// The barcode window's close report arrives by message, after the window itself has closed. The
// control must tell a report from a replaced window apart from one about the current window, or
// opening twice would delete the wrong one.
TEST_F(ScriptedCameraHost, OpeningTheBarcodeWindowTwiceLeavesOne) {
  Attach(false);
  control->ShowBarcodeWindow();
  CBarcodeWnd* first = control->BarcodeWindow();
  ASSERT_NE(first, nullptr);
  control->ShowBarcodeWindow();
  CBarcodeWnd* second = control->BarcodeWindow();
  ASSERT_NE(second, nullptr);
  // The first window's close report arrives after the second opened and leaves it alone.
  startup_test::WaitUntil([] { return false; }, 300);
  // The pointer is compared before it is used, so a deleted second window ends the test here and
  // is not dereferenced below.
  ASSERT_EQ(control->BarcodeWindow(), second);
  EXPECT_NE(second->GetHWND(), nullptr);
  // Closed by the user: the report deletes it.
  second->SendMessage(dui::WM_CLOSE);
  // When the user closes the window the pointer is cleared only once the report has been handled,
  // hence the wait.
  EXPECT_TRUE(startup_test::WaitUntil([this] { return control->BarcodeWindow() == nullptr; }, 2000));
  // Closing the preview closes an open barcode window with it.
  control->ShowBarcodeWindow();
  control->SendMessage(dui::WM_CLOSE);
  // Here there is no wait: closing the preview must have removed the barcode window by the time
  // SendMessage returns.
  EXPECT_EQ(control->BarcodeWindow(), nullptr);
  EXPECT_EQ(window->closedWith, 1);
}

// The recording's time is the clock's since the start, also while the engine reports nothing or a
// video time of its own (which lags when frames are dropped); the size is the engine's.
TEST_F(ScriptedCameraHost, RecordingProgressAndClosing) {
  Attach(false);
  ASSERT_EQ(control->StartRecord(u"/scans/VIDEO_1.mp4"), 1);
  EXPECT_TRUE(window->recordingTime.startsWith(QStringLiteral("00:00:00."))) << window->recordingTime.toStdString();
  EXPECT_TRUE(
      startup_test::WaitUntil([this] { return window->recordingTime.startsWith(QStringLiteral("00:00:01.")); }, 5000))
      << window->recordingTime.toStdString();
  auto* progress = Block<QC_RECORD_PROGRESS>();
  // 1572864 bytes are 1048576 + 524288, that is 1 MB and 512 KB, shown as "1M512K".
  progress->bytes = 1572864;
  // The engine claims 3725250 ms, or 1 h 2 min 5.25 s. A time beginning with 00:00:0 below proves
  // that this value is not shown; the prefix leaves room up to 9 seconds for a slow run.
  progress->milliseconds = 3725250;
  control->SendMessage(kMsgEngineRecording, reinterpret_cast<WPARAM>(progress), 0);
  EXPECT_TRUE(window->recordingTime.startsWith(QStringLiteral("00:00:0"))) << window->recordingTime.toStdString();
  EXPECT_TRUE(window->recordingTime.endsWith(QStringLiteral(" (1M512K)"))) << window->recordingTime.toStdString();
  // A report without a block must be harmless and must not be counted as freed, so the count stays
  // at 1.
  control->SendMessage(kMsgEngineRecording, 0, 0);
  EXPECT_EQ(engine->frees, 1);
  // The window procedure keeps the popup; the scan window is asked to close with 1.
  control->SendMessage(dui::WM_CLOSE);
  EXPECT_EQ(window->closedWith, 1);
  EXPECT_TRUE(dui::IsWindow(control->GetHWND()));
  // Once stopped the clock stands.
  control->StopRecord();
  const QString stopped = window->recordingTime;
  startup_test::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(window->recordingTime, stopped);
  // A refused recording leaves the flag clear.
  engine->Script("TAVO_StartRecord", CDLL_CamvexImp::QC_ERR_RECORD_EXTENSION);
  // StartRecord reports a refusal as 0, the reverse of the engine's convention, where a nonzero
  // code means failure.
  EXPECT_EQ(control->StartRecord(u"/scans/VIDEO_2.avi"), 0);
  EXPECT_FALSE(control->IsRecording());
}

// Each GetStillPic form sets its own options in its own order, and the complete sequence is
// compared. Moving a call in one of those methods means changing the expected list here.
TEST_F(ScriptedCameraHost, StillCapturesSetTheEngineOptionsInEachFormsOrder) {
  // The record is filtered to these names, so other engine calls made along the way do not affect
  // the comparison.
  const std::vector<std::string> options = {
      "TAVO_SetFingerRemoveType", "TAVO_SetPageFilling",     "TAVO_SetPageSplitMode", "TAVO_SetRotateByOri",
      "TAVO_SetCornerWhite",      "TAVO_SetRepairBlackEdge", "TAVO_GrabImage"};
  struct Case {
    const char* name;
    int form;  // 2 two files, 1 one file, 3 page count
    int style;
    int angle;
    ScanOptions scan;
    std::vector<std::string> calls;
  };
  ScanOptions split;
  split.nFingerRemove = 3;
  // A split of 7 is beyond the range passed on, so the two-file form must send 1. The finger type
  // 3 in the same set goes through unchanged.
  split.nPageSplit = 7;
  split.bPageFilling = 1;
  // The other fields keep their defaults, so the expected finger type 1 and page filling 0 in this
  // case come from ScanOptions itself and follow any change of those defaults.
  ScanOptions noSplit;
  noSplit.nPageSplit = 0;
  // These options are shared by several cases. Front and back must turn the page filling of 1 into
  // 0, and a rotated preview must keep the auto-rotate of 1 from being sent.
  ScanOptions single;
  single.bRoundedCorner = 1;
  single.bAutoRotate = 1;
  single.bEdgeOptimize = 0;
  single.bPageFilling = 1;
  // In this text 88 is the JPEG quality for storage setting 3 and 7 is the compression constant.
  // The blank between two commas is the empty second file name, and the page count pointer is
  // written as ptr.
  const std::string grab1 = "TAVO_GrabImage(0, a.jpg, 265, 1, 0, 0, 88, 7, , ptr)";
  const Case cases[] = {
      {"two files, unknown split as forward",
       2,
       1,
       0,
       split,
       {"TAVO_SetFingerRemoveType(3)", "TAVO_SetPageFilling(1)", "TAVO_SetPageSplitMode(1)",
        "TAVO_GrabImage(0, a.jpg, 265, 1, 0, 0, 88, 7, b.jpg, ptr)"}},
      {"one file, spread without split",
       1,
       1,
       0,
       noSplit,
       {"TAVO_SetRotateByOri(0)", "TAVO_SetPageSplitMode(0)", "TAVO_SetFingerRemoveType(1)", "TAVO_SetPageFilling(0)",
        grab1}},
      {"one file, single page",
       1,
       2,
       0,
       single,
       {"TAVO_SetRotateByOri(0)", "TAVO_SetCornerWhite(1)", "TAVO_SetRotateByOri(1)", "TAVO_SetPageFilling(1)",
        "TAVO_SetRepairBlackEdge(0)", grab1}},
      {"one file, rotated preview",
       1,
       2,
       90,
       single,
       {"TAVO_SetRotateByOri(0)", "TAVO_SetCornerWhite(1)", "TAVO_SetPageFilling(1)", "TAVO_SetRepairBlackEdge(0)",
        grab1}},
      {"one file, front and back",
       1,
       4,
       0,
       single,
       {"TAVO_SetRotateByOri(0)", "TAVO_SetCornerWhite(1)", "TAVO_SetRotateByOri(1)", "TAVO_SetPageFilling(0)",
        "TAVO_SetRepairBlackEdge(0)", grab1}},
      {"page count",
       3,
       2,
       0,
       single,
       {"TAVO_SetPageFilling(1)", "TAVO_SetCornerWhite(1)", "TAVO_SetRotateByOri(1)", "TAVO_SetRepairBlackEdge(0)",
        grab1}},
      {"page count, rotated preview",
       3,
       2,
       270,
       single,
       {"TAVO_SetPageFilling(1)", "TAVO_SetCornerWhite(1)", "TAVO_SetRotateByOri(0)", "TAVO_SetRepairBlackEdge(0)",
        grab1}},
  };
  Attach(false);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The whole structure is replaced, and style and angle are set as well, so no case inherits
    // options from the one before.
    SCAN_OPTIONS = test.scan;
    CurrentScanStyle = test.style;
    control->SetRotateAngle(test.angle);
    engine->ClearCalls();
    int pages = 5;
    // The overload is chosen by the arguments: two names for form 2, one name for form 1, and a
    // name with a count pointer otherwise.
    const int accepted = test.form == 2   ? control->GetStillPic(u"a.jpg", u"b.jpg")
                         : test.form == 1 ? control->GetStillPic(u"a.jpg")
                                          : control->GetStillPic(u"a.jpg", &pages);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(engine->CallsOf(options), test.calls);
  }
  // A refused grab: 0, logged, and the capture button still disabled.
  engine->Script("TAVO_GrabImage", CDLL_CamvexImp::QC_ERR_DEVICE_NOT_OPEN);
  // The scan window's record is emptied so that the exact comparison below covers the refused grab
  // alone.
  window->calls.clear();
  EXPECT_EQ(control->GetStillPic(u"a.jpg"), 0);
  EXPECT_EQ(window->calls, (std::vector<std::string>{"EnableGetPhoto(0)"}));
  // The searched text stops at the bracket because a source line number follows it, which would
  // change with edits to the other file.
  EXPECT_NE(Log().find("GrabImage Error Code is 19["), std::string::npos);
}

// The same colour mode 3 is grabbed twice with only the overseas flag changed, so the difference
// between 9 and 3 in the engine call comes from that flag.
TEST_F(ScriptedCameraHost, SealModeOnOverseasDevicesIsBlue) {
  Attach(false);
  CurrentColorMode = 3;
  g_bOverseasDevice = 1;
  control->GetStillPic(u"a.jpg");
  g_bOverseasDevice = 0;
  control->GetStillPic(u"b.jpg");
  const auto grabs = engine->CallsOf({"TAVO_GrabImage"});
  ASSERT_EQ(grabs.size(), 2u);
  // The file name and the resolution are included in the searched text, which pins the 9 to the
  // colour argument and not to some other number in the call.
  EXPECT_NE(grabs[0].find("a.jpg, 265, 9,"), std::string::npos);
  EXPECT_NE(grabs[1].find("b.jpg, 265, 3,"), std::string::npos);
  EXPECT_NE(Log().find("[PreviewCameraControl::GetStillPic]Image process stamp type is blue"), std::string::npos);
}

}  // namespace
}  // namespace scanning_test
