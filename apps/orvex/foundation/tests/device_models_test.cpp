// Camera models: resolution, largest picture and the plugged-in cameras.
#include "device_models.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "program_globals.h"
#include "temp_home.h"

namespace {

// Checks the scan resolution, the largest picture size and the matching of USB paths against a
// device list. This helper makes the list entries for the matching tests: the entry starts zeroed,
// so each copied text stays terminated as long as it is shorter than its field. The size test
// writes to globals, and the last test switches the virtual camera on and off through the
// environment.
CPublicData::DEVICE_PARAM device(const std::u16string& name, const std::u16string& vid, const std::u16string& pid) {
  CPublicData::DEVICE_PARAM entry{};
  std::copy(name.begin(), name.end(), entry.name);
  std::copy(vid.begin(), vid.end(), entry.vid);
  std::copy(pid.begin(), pid.end(), entry.pid);
  return entry;
}

TEST(DeviceModels, ScanDpiByTable) {
  // 3264 pixels over 310 mm are 3264 * 25.4 / 310 = 267.4 dpi, expected as 265; likewise 441.1
  // becomes 440 and 371.6 becomes 370. A length of 0 must not divide by zero and gives 265; a
  // width of 0 gives 0.
  struct {
    int width, millimetres, expected;
  } const cases[] = {{3264, 310, 265}, {5696, 328, 440}, {3264, 0, 265}, {4608, 315, 370}, {0, 310, 0}};
  for (const auto& entry : cases) {
    EXPECT_EQ(CPublicData::GetScanDpi(0, entry.width, entry.millimetres), entry.expected)
        << entry.width << " px over " << entry.millimetres << " mm";
  }
}

TEST(DeviceModels, LargestPictureByModelCode) {
  struct {
    const char16_t* model;
    int width, height;
  } const cases[] = {{u"C0000", 3264, 2448}, {u"WVCAM", 3264, 2448}, {u"C00", 3264, 2448}, {u"", 3264, 2448}};
  for (const auto& entry : cases) {
    // Set to a wrong value first, so that a width left by the case before cannot pass.
    g_maxCaptureWidth = 1;
    EXPECT_EQ(CPublicData::SetMaxResolutionByModel(entry.model), 1);
    EXPECT_EQ(g_maxCaptureWidth, entry.width);
    EXPECT_EQ(g_maxCaptureHeight, entry.height);
  }
  EXPECT_TRUE(CPublicData::IsAspect4To3(4000, 3000));
  // 4003 / 3002 is 1.3334, close enough to 4 / 3; the upright 3000 by 4000 is not accepted.
  EXPECT_TRUE(CPublicData::IsAspect4To3(4003, 3002));
  EXPECT_FALSE(CPublicData::IsAspect4To3(3000, 4000));
}

TEST(DeviceModels, CameraMatchByTable) {
  // The first two entries have the same ids in different case, so the expected name Lower shows
  // both that case is ignored and that list order decides.
  const std::vector<CPublicData::DEVICE_PARAM> list = {
      device(u"Lower", u"2e1a", u"5c01"), device(u"Second", u"2E1A", u"5C01"), device(u"Other", u"046D", u"0825")};
  const std::u16string virtual_path = u"\\\\?\\USB#VID_2E1A&PID_5C01&MI_00#VC0001#{65E8773D}\\GLOBAL";
  struct {
    std::vector<std::u16string> paths;
    std::vector<std::u16string> names;
  } const cases[] = {
      {{virtual_path}, {u"Lower"}},  // lower-case ids match, the first entry wins
      {{u"\\\\?\\usb#vid_046d&pid_0825#x"}, {u"Other"}},
      {{u"\\\\?\\USB#VID_1234&PID_5678#x", virtual_path}, {u"Lower"}},
      {{u"\\\\?\\USB#VID_2E1A&PID_0001#x"}, {}},
      {{}, {}},
  };
  for (const auto& entry : cases) {
    std::vector<std::u16string> names;
    for (const auto* match : match_connected_devices(entry.paths, list)) names.emplace_back(match->name);
    EXPECT_EQ(names, entry.names);
  }
}

using ConnectedCameras = TempHome;

TEST_F(ConnectedCameras, TheVirtualCameraIsFoundByItsUsbIds) {
  const std::vector<CPublicData::DEVICE_PARAM> list = {device(u"Other", u"046D", u"0825"),
                                                       device(u"OrvexVC", u"2E1A", u"5C01")};
  ::unsetenv("ORVEX_VIRTUAL_CAMERA");
  // Without the variable no camera is found; with it, only the entry whose ids fit is returned,
  // although it stands second.
  EXPECT_TRUE(CPublicData::ListConnectedDeviceNames(&list).empty());
  ::setenv("ORVEX_VIRTUAL_CAMERA", root().c_str(), 1);
  EXPECT_EQ(CPublicData::ListConnectedDeviceNames(&list), std::vector<std::u16string>{u"OrvexVC"});
  const auto devices = CPublicData::ListConnectedDevices(&list);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(std::u16string(devices[0].pid), u"5C01");
  ::unsetenv("ORVEX_VIRTUAL_CAMERA");
  // A null list gives an empty result.
  EXPECT_TRUE(CPublicData::ListConnectedDeviceNames(nullptr).empty());
}

}  // namespace
