// Firmware frames, the scan button and device identity, end to end on the virtual camera.
#include "error_codes.h"
#include "open_camera.h"

#include <tdl/firmware_unit.h>

#include <atomic>
#include <thread>

using namespace tdl::testing;
using namespace std::chrono_literals;

namespace {

// Drives the TDL exports against a camera scripted by text lines, then compares the return codes
// and output buffers, and in several tests the request journal the camera keeps. An OpenCamera
// writes the script and opens the device; the tests that query by path use a bare folder and a
// started handle instead. Journal text is matched byte for byte, so a change to a payload, its
// padding or the number of requests fails here. The scan button tests wait on a counter raised by
// a callback, with time limits in place of fixed timing.
const char* journalled = "rate 30\nmjpg 640x480\njournal requests.txt\n";

// Reads the whole journal again on each call, so an index counts from the opening of the camera
// and not from the previous call. A script without a journal line leaves nothing useful to read
// here, which is why such tests start from journalled.
std::vector<std::string> journal_lines(const OpenCamera& camera) {
  std::vector<std::string> lines;
  std::istringstream text(camera.folder.read("requests.txt"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(TdlFirmware, ExposureOfTheFirmwareModelsGoesOutAsCommand15) {
  OpenCamera camera(journalled);
  ASSERT_EQ(TDL_SetManualExposure(camera.handle(), 6, 1000), 0);
  ASSERT_EQ(TDL_SetAutoExposure(camera.handle(), 7), 0);
  auto lines = journal_lines(camera);
  ASSERT_EQ(lines.size(), 2u);
  // Bytes B8 0B are the value low byte first: 0x0BB8 = 3000 for the 1000 passed in. The automatic
  // call below sends D0 07, which is 0x07D0 = 2000. Six given bytes and 250 zeros make up the 256
  // that the line announces.
  EXPECT_EQ(lines[0], "firmware set 15 256" + hex_bytes({0x7A, 0x30, 0xB9, 0xB8, 0x0B, 0xA7}, 250));
  EXPECT_EQ(lines[1], "firmware set 15 256" + hex_bytes({0x7A, 0x30, 0xB9, 0xD0, 0x07, 0xA7}, 250));

  ASSERT_EQ(TDL_SetManualExposure(camera.handle(), 5, 1000), 0);
  int value = -1;
  ASSERT_EQ(TDL_GetExposureValue(camera.handle(), 8, &value), 0);
  EXPECT_EQ(value, 1000);
  // Index 3 is the fourth request: the first two calls left one line apiece, so setting through
  // model 5 and reading through model 8 must have added the others. This payload has five given
  // bytes, hence 251 zeros to reach 256.
  EXPECT_EQ(journal_lines(camera)[3], "firmware set 15 256" + hex_bytes({0x7A, 0x20, 0xA9, 0x00, 0xA7}, 251));

  int min = -1;
  int max = -1;
  ASSERT_EQ(TDL_GetExposureRange(camera.handle(), 7, &min, &max), 0);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 4000);
}

TEST(TdlFirmware, ExposureModelsOutsideTheSetTouchNothing) {
  OpenCamera camera(journalled);
  int value = 0;
  // None of these numbers may fall through to a default model. The empty journal at the end shows
  // that the model is rejected before a request goes to the camera.
  for (int model : {0, 15, 18}) {
    EXPECT_EQ(TDL_SetManualExposure(camera.handle(), model, 1), TDL_ERROR_UNKNOWN_MODEL);
    EXPECT_EQ(TDL_SetAutoExposure(camera.handle(), model), TDL_ERROR_UNKNOWN_MODEL);
    EXPECT_EQ(TDL_GetExposureRange(camera.handle(), model, &value, &value), TDL_ERROR_UNKNOWN_MODEL);
    EXPECT_EQ(TDL_GetExposureValue(camera.handle(), model, &value), TDL_ERROR_UNKNOWN_MODEL);
  }
  EXPECT_TRUE(journal_lines(camera).empty());
}

TEST(TdlFirmware, GainVersionAndFocusReads) {
  // The extra script lines can simply be appended because journalled ends with a line break.
  OpenCamera camera(std::string(journalled) + "gain 77\nversion G5.2.1\nfocus 1 2 3\n");
  int gain = -1;
  ASSERT_EQ(TDL_GetGainValue(camera.handle(), 6, &gain), 0);
  EXPECT_EQ(gain, 77);
  // Model 1 succeeds but reports 0, not the scripted 77. Since gain still holds 77 from the call
  // above, the 0 also shows that the output was written.
  ASSERT_EQ(TDL_GetGainValue(camera.handle(), 1, &gain), 0);
  EXPECT_EQ(gain, 0);
  EXPECT_EQ(TDL_GetGainValue(camera.handle(), 16, &gain), TDL_ERROR_UNKNOWN_MODEL);

  // The same buffer carries the request out and the answer back. The two header bytes stay in
  // front, so the version text starts at offset 2.
  uint8_t version[64] = {0x7A, 0x10};
  ASSERT_EQ(TDL_SendInstruct(camera.handle(), 29, version, 64), 0);
  ASSERT_EQ(TDL_RecvInstruct(camera.handle(), 29, version, 64), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(version + 2), "G5.2.1");

  // No send comes first here: the frame handed to the receive call already names the request, and
  // the answer fills bytes 2 to 4 between the header and the closing A7.
  uint8_t focus[6] = {0x7A, 0x21, 0, 0, 0, 0xA7};
  ASSERT_EQ(TDL_RecvInstruct(camera.handle(), 18, focus, 6), 0);
  EXPECT_EQ(focus[2], 1);
  EXPECT_EQ(focus[3], 2);
  EXPECT_EQ(focus[4], 3);
}

TEST(TdlFirmwareUnit, RequestsReachACameraThatAnotherHandleStreams) {
  OpenCamera camera(std::string(journalled) + "version YHW-1.2\nfocus 2 0 1\n");
  ASSERT_EQ(TDL_StartPreview(camera.handle()), 0);
  using tdl::FirmwareUnitResult;
  // The frame written has 0 in byte 4, while the read below finds the scripted 1 there, so that
  // byte comes from the camera and is not an echo of this request.
  uint8_t focus_mode[6] = {0x7A, 0x21, 2, 0, 0, 0xA7};
  // Device paths are listed in upper case; the text matches whatever its case.
  EXPECT_EQ(tdl::firmware_unit_request(u"pid_5c01", true, 18, focus_mode, 6), FirmwareUnitResult::done);
  uint8_t focus[6] = {0x7A, 0x21, 0, 0, 0, 0xA7};
  EXPECT_EQ(tdl::firmware_unit_request(u"PID_5C01", false, 18, focus, 6), FirmwareUnitResult::done);
  EXPECT_EQ(focus[2], 2);
  EXPECT_EQ(focus[4], 1);
  uint8_t version[64] = {0x7A, 0x10};
  // A fragment of the path is enough to find the camera. One reading call also does the work of
  // the send and receive pair used through a handle.
  EXPECT_EQ(tdl::firmware_unit_request(u"5C01", false, 29, version, 64), FirmwareUnitResult::done);
  EXPECT_STREQ(reinterpret_cast<const char*>(version + 2), "YHW-1.2");
  EXPECT_EQ(journal_lines(camera)[0], "firmware set 18 6" + hex_bytes({0x7A, 0x21, 0x02, 0x00, 0x00, 0xA7}, 0));
  // The preview was started before these requests, and it must have delivered at least one frame
  // despite them.
  EXPECT_TRUE(camera.recorder.wait_for(1));

  EXPECT_EQ(tdl::firmware_unit_request(u"PID_FFFF", false, 18, focus, 6), FirmwareUnitResult::not_found);
  // An empty text must not match the first camera found, and a null buffer gets the same result as
  // a path that matches nothing.
  EXPECT_EQ(tdl::firmware_unit_request(u"", false, 18, focus, 6), FirmwareUnitResult::not_found);
  EXPECT_EQ(tdl::firmware_unit_request(u"PID_5C01", false, 18, nullptr, 6), FirmwareUnitResult::not_found);
}

TEST(TdlFirmware, ChannelArgumentErrors) {
  uint8_t bytes[4] = {};
  EXPECT_EQ(TDL_SendInstruct(nullptr, 17, bytes, 4), TDL_ERROR_INVALID_HANDLE);
  // Started but without an open device. The next three calls still return argument codes and not
  // TDL_ERROR_GENERAL, so length and pointer are checked before the device is.
  StartedHandle closed;
  EXPECT_EQ(TDL_SendInstruct(closed.handle, 17, bytes, 0), TDL_ERROR_INVALID_DATA_LENGTH);
  EXPECT_EQ(TDL_RecvInstruct(closed.handle, 17, bytes, -1), TDL_ERROR_INVALID_DATA_LENGTH);
  EXPECT_EQ(TDL_SendInstruct(closed.handle, 17, nullptr, 4), TDL_ERROR_NULL_POINTER);
  // No device open.
  EXPECT_EQ(TDL_SendInstruct(closed.handle, 17, bytes, 4), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_RecvInstruct(closed.handle, 17, bytes, 4), TDL_ERROR_GENERAL);
}

TEST(TdlSerialNumber, FirmwareAndFlashMethods) {
  OpenCamera camera("mjpg 640x480\nserial 0123456789ABCDEF\nflash_serial SN20241126\n");
  uint8_t out[24] = {};
  // Model 13 answers with the script's serial line and model 2 with its flash_serial line, so the
  // two different values show which source was read. The first fills 16 characters and is compared
  // by length; the second is shorter and compared as a terminated string.
  ASSERT_EQ(TDL_GetSerialNumber(camera.handle(), 13, out), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), "0123456789ABCDEF");
  uint8_t flash[24] = {};
  ASSERT_EQ(TDL_GetSerialNumber(camera.handle(), 2, flash), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(flash), "SN20241126");
  EXPECT_EQ(TDL_GetSerialNumber(camera.handle(), 16, out), TDL_ERROR_UNKNOWN_MODEL);
  EXPECT_EQ(TDL_GetSerialNumber(camera.handle(), 0, out), TDL_ERROR_UNKNOWN_MODEL);
  EXPECT_EQ(TDL_GetSerialNumber(camera.handle(), 13, nullptr), TDL_ERROR_NULL_POINTER);
}

TEST(TdlSerialNumber, UnansweredSerialIsAFailure) {
  // The camera leaves the frame alone: the "F" payload comes back, or the zero payload for the families that
  // send their number unasked; neither is a serial number.
  for (const char* version : {"V1.0", "YHW-2.0"}) {
    SCOPED_TRACE(version);
    OpenCamera camera(std::string("mjpg 640x480\nserial none\nversion ") + version + "\n");
    // The 0xEE marks the buffer: a failed read must leave the caller's bytes as they were, not
    // copy the rejected payload into them.
    uint8_t out[24] = {0xEE};
    EXPECT_EQ(TDL_GetSerialNumber(camera.handle(), 14, out), TDL_ERROR_GENERAL);
    EXPECT_EQ(out[0], 0xEE);
  }
}

TEST(TdlSerialNumber, QueryByPathWithoutOpening) {
  // The folder alone makes the camera findable; no device is opened on the handle before the
  // query.
  VirtualCameraFolder folder("mjpg 640x480\nserial 0123456789ABCDEF\n");
  StartedHandle device;
  uint8_t out[24] = {};
  ASSERT_EQ(TDL_QuerySerialNumber(device.handle, 17, u"PID_5C01", out), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), "0123456789ABCDEF");
  EXPECT_EQ(TDL_QuerySerialNumber(device.handle, 17, u"PID_FFFF", out), TDL_ERROR_NO_DEVICES);
  // The path matches here, so the result comes from the model number. With a known model and an
  // unmatched path, as above, the code is TDL_ERROR_NO_DEVICES.
  EXPECT_EQ(TDL_QuerySerialNumber(device.handle, 16, u"PID_5C01", out), TDL_ERROR_UNKNOWN_MODEL);
  EXPECT_EQ(TDL_QuerySerialNumber(device.handle, 17, nullptr, out), TDL_ERROR_NULL_POINTER);
}

TEST(TdlDeviceModel, PathAndHardwareIdRows) {
  VirtualCameraFolder folder("mjpg 640x480\nhardware SC-A4-01\n");
  StartedHandle device;
  // Fields not set here stay zero. Both keys are copied with a limit of 128 characters, the size
  // also used for the output buffers below.
  auto row = [](int model, const char16_t* idKey, const char16_t* pathKey) {
    TDL_MODEL entry{};
    entry.model = model;
    TUL_WCSCOPY(entry.idKey, 128, idKey);
    TUL_WCSCOPY(entry.pathKey, 128, pathKey);
    return entry;
  };
  struct Case {
    std::vector<TDL_MODEL> table;
    int result;
    int model;
  };
  const Case cases[] = {
      // Hardware id differs: the next row is tried.
      {{row(6, u"SC-A4-02", u"VID_2E1A"), row(7, u"SC-A4-01", u"VID_2E1A")}, 0, 7},
      // Two rows match: the first wins.
      {{row(3, u"PID_5C01", u"VID_2E1A"), row(4, u"PID_5C01", u"VID_2E1A")}, 0, 3},
      // A matching row of model 0 ends the search.
      {{row(0, u"PID_5C01", u"VID_2E1A"), row(4, u"PID_5C01", u"VID_2E1A")}, 5, 0},
      // Path keys are case-sensitive.
      {{row(4, u"pid_5c01", u"vid_2e1a")}, 5, 0},
  };
  for (const Case& test : cases) {
    int model = -1;
    char16_t idKey[128] = {};
    char16_t pathKey[128] = {};
    EXPECT_EQ(TDL_GetDeviceModel(device.handle, int(test.table.size()), const_cast<TDL_MODEL*>(test.table.data()),
                                 &model, idKey, pathKey),
              test.result);
    // Checked after a failure too: model starts at -1, so the expected 0 shows that the call
    // resets it when no usable row is found.
    EXPECT_EQ(model, test.model);
    if (test.result == 0) {
      // Model numbers differ within a table, so the number returned is enough to find the row
      // whose keys should have been copied out.
      auto& matched =
          *std::find_if(test.table.begin(), test.table.end(), [&](auto& r) { return r.model == test.model; });
      EXPECT_EQ(std::u16string(idKey), std::u16string(matched.idKey));
      EXPECT_EQ(std::u16string(pathKey), std::u16string(matched.pathKey));
    }
  }
  int model = 0;
  char16_t key[128];
  TDL_MODEL table[1] = {};
  EXPECT_EQ(TDL_GetDeviceModel(device.handle, 0, table, &model, key, key), TDL_ERROR_INVALID_MODEL_LIST);
  EXPECT_EQ(TDL_GetDeviceModel(device.handle, 1, nullptr, &model, key, key), TDL_ERROR_NULL_POINTER);
  EXPECT_EQ(TDL_GetDeviceModel(nullptr, 1, table, &model, key, key), TDL_ERROR_INVALID_HANDLE);
}

namespace {

// The counter is atomic because the watch raises it while the test thread is reading it in a wait
// loop.
void count_press(void* user) { ++*static_cast<std::atomic<int>*>(user); }

}  // namespace

TEST(TdlScanButton, ScriptedPressesGiveOneCallbackEach) {
  // Model 13 reads command 17, model 2 the controller's register; both see each press once.
  for (int model : {13, 2}) {
    SCOPED_TRACE(model);
    OpenCamera camera("rate 30\nmjpg 640x480\npress 200 700\n");
    std::atomic<int> presses{0};
    ASSERT_EQ(TDL_StartPreview(camera.handle()), 0);
    ASSERT_EQ(TDL_StartDetectHardwareScan(camera.handle(), model, count_press, &presses), 0);
    // Starting a second time while the watch runs succeeds, and the final count of 2 shows that it
    // adds no second watch reporting the same presses.
    EXPECT_EQ(TDL_StartDetectHardwareScan(camera.handle(), model, count_press, &presses), 0);
    // Waited for: a loaded machine may see the presses late; a press seen twice would follow at once.
    for (int i = 0; i < 500 && presses < 2; ++i) std::this_thread::sleep_for(20ms);
    // The loop above ends as soon as two presses are in, or after 500 x 20 ms = 10 s. This pause
    // leaves time for a wrong third callback to show up before the count is compared.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(TDL_StopDetectHardwareScan(camera.handle()), 0);
    EXPECT_EQ(presses.load(), 2);
  }
}

TEST(TdlScanButton, TriggerFilePressesTheButton) {
  OpenCamera camera("mjpg 640x480\n");
  std::atomic<int> presses{0};
  ASSERT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 17, count_press, &presses), 0);
  // Creating this file in the camera's folder stands for a press. No preview has been started, so
  // the watch must work without a stream. The loop below allows 250 x 20 ms = 5 s.
  camera.folder.touch("press");
  for (int i = 0; i < 250 && presses == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(presses.load(), 1);
}

TEST(TdlScanButton, ModelsAndArguments) {
  OpenCamera camera(journalled);
  EXPECT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 5, count_press, nullptr), TDL_ERROR_UNKNOWN_MODEL);
  EXPECT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 16, count_press, nullptr), TDL_ERROR_UNKNOWN_MODEL);
  EXPECT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 13, nullptr, nullptr), TDL_ERROR_NULL_POINTER);
  EXPECT_EQ(TDL_StartDetectHardwareScan(nullptr, 13, count_press, nullptr), TDL_ERROR_INVALID_HANDLE);
  // Model 15 needs no callback: it is told once to report its button and nothing polls.
  EXPECT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 15, nullptr, nullptr), 0);
  EXPECT_EQ(TDL_StopDetectHardwareScan(camera.handle()), 0);
  auto lines = journal_lines(camera);
  // One line in total: the refused calls above sent nothing, and neither did the stop. The request
  // is five bytes long and has no padding, unlike the 256 byte frames of command 15.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "firmware set 20 5" + hex_bytes({0x7A, 0x10, 0x9E, 0x01, 0xA7}, 0));
}

TEST(TdlScanButton, WatchEndsWhenTheCameraIsUnplugged) {
  OpenCamera camera("mjpg 640x480\n");
  std::atomic<int> presses{0};
  ASSERT_EQ(TDL_StartDetectHardwareScan(camera.handle(), 2, count_press, &presses), 0);
  // Lets the watch run against a present camera first, so that the loss happens during polling and
  // not at the start.
  std::this_thread::sleep_for(100ms);
  camera.folder.touch("vanish");
  std::this_thread::sleep_for(800ms);
  // Stopping must still succeed after the camera has gone, and a failed poll must not be counted
  // as a press.
  EXPECT_EQ(TDL_StopDetectHardwareScan(camera.handle()), 0);
  EXPECT_EQ(presses.load(), 0);
}
