// Camera presence and the firmware commands, on the virtual camera and without one.
#include <test_support/virtual_camera_folder.h>

#include <cstdlib>

#include "scanning/camera_firmware.h"
#include "scanning_test_env.h"

namespace scanning_test {
namespace {

using CameraFirmware = CameraTestEnvironment;

// A pair of quotes around the version is removed, while a quote at one end alone stays part of the
// text. An unquoted version comes back as it is.
TEST_F(CameraFirmware, VersionQuotesAreStrippedOnlyInPairs) {
  struct Case {
    const char* script;
    const char* version;
  };
  const Case cases[] = {
      {"version \"YHW-2.1\"\n", "YHW-2.1"},
      {"version \"YHW-2.1\n", "\"YHW-2.1"},
      {"version YHW-2.1\"\n", "YHW-2.1\""},
      {"version V1.0\n", "V1.0"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.script);
    test_support::VirtualCameraFolder camera(std::string("mjpg 640x480\n") + test.script);
    // The starting text differs from every expected version, so a read that returned 0 without
    // writing would be noticed.
    std::string version = "unchanged";
    EXPECT_EQ(ReadFwVersion(version), 0);
    EXPECT_EQ(version, test.version);
  }
}

TEST_F(CameraFirmware, FocusStateAndFocusStart) {
  // The three numbers of the focus line come back in the order type, position, state. The journal
  // line makes the virtual camera write down what it receives.
  test_support::VirtualCameraFolder camera("mjpg 640x480\nfocus 2 7 1\njournal journal.txt\n");
  int type = -1;
  int position = -1;
  int state = -1;
  EXPECT_EQ(GetDeviceFocusInfo(&type, &position, &state), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(SetDeviceFocusMode(2, 0), 0);
  // The journal proves that the command reached the camera, which the return code alone would not.
  EXPECT_NE(camera.read("journal.txt").find("firmware set 18 6 7A 21 02 00 00 A7"), std::string::npos);
  EXPECT_NE(Log().find("SetDeviceFocusMode OK, nType= 2, nPosition= 0"), std::string::npos);
  // Product ids match whatever their letter case.
  g_devicePid = u"5c01";
  EXPECT_EQ(GetDeviceFocusInfo(&type, &position, &state), 0);
  EXPECT_EQ(ErrorLines(), 0);
}

// The failure codes differ by function: both focus calls give 1, the version reads give 2, and the
// presence check gives 0, its plain answer for absent.
TEST_F(CameraFirmware, NoCameraGivesTheCodesAndLeavesTheValues) {
  ::unsetenv("ORVEX_VIRTUAL_CAMERA");
  // The values are preset to something recognisable, so the checks below can tell an untouched
  // output from one that was overwritten.
  int type = 5;
  int position = 6;
  int state = 1;
  EXPECT_EQ(GetDeviceFocusInfo(&type, &position, &state), 1);
  EXPECT_EQ(state, 1) << "a stale in-focus state stays with the caller";
  EXPECT_EQ(type, 5);
  EXPECT_EQ(SetDeviceFocusMode(2, 0), 1);
  char text[62] = {};
  EXPECT_EQ(ReadFwVersionOnDevice(text), 2);
  std::string version = "kept";
  EXPECT_EQ(ReadFwVersion(version), 2);
  EXPECT_EQ(version, "kept");
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("[GetDeviceFocusInfo--"), std::string::npos);
  EXPECT_NE(log.find("Can not Connect to Device"), std::string::npos);
  EXPECT_NE(log.find("ReadFwVersionOnDevice Failed,nRet = 2"), std::string::npos);
}

// Presence needs a configured product id that matches both the camera and an entry in the table.
// Each step changes one of these conditions, starting from a setup that gives 1.
TEST_F(CameraFirmware, PresenceNeedsTheConfiguredCameraAndATableEntry) {
  test_support::VirtualCameraFolder camera("mjpg 640x480\n");
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 1);
  g_devicePid = u"5c01";
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 1);
  g_devicePid = u"FFFF";
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 0);
  g_devicePid.clear();
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 0);
  g_devicePid = u"5C01";
  // The camera and the configured id match again here, so the 0 can only come from the table,
  // whose single entry is for another product.
  g_vecDeviceParam = {VirtualCameraEntry(800, 100, u"0001")};
  EXPECT_EQ(IsDeviceConnected(g_vecDeviceParam), 0);
}

}  // namespace
}  // namespace scanning_test
