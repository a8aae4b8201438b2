// The program-wide state a camera test needs: a device table naming the virtual camera, working
// folders and the program's log in a fresh folder.
#pragma once

#include <test_support/temporary_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "scanning/scan_state.h"

namespace scanning_test {

// The virtual camera's entry of the device table.
inline CPublicData::DEVICE_PARAM VirtualCameraEntry(int resolution = 800, int autoCut = 100,
                                                    const char16_t* pid = u"5C01", const char16_t* audio = u"") {
  // Value-initialised because u16string::copy writes no terminator: after the seven characters of
  // the name, the zeros already in the array end the string. The counts cap what is copied, so a
  // longer pid is cut at 9 characters.
  CPublicData::DEVICE_PARAM device{};
  std::u16string(u"OrvexVC").copy(device.name, 49);
  std::u16string(pid).copy(device.pid, 9);
  std::u16string(u"2E1A").copy(device.vid, 9);
  std::u16string(u"C0000").copy(device.ShowName, 259);
  std::u16string(audio).copy(device.audioName, 259);
  device.Resolution = resolution;
  device.autoCut = autoCut;
  return device;
}

// Sets the program's globals anew before each test, since they outlive the fixture and an earlier
// test may have changed them. A derived fixture calls this SetUp first and makes its own settings
// afterwards, or they would be overwritten.
class CameraTestEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vecDeviceParam = {VirtualCameraEntry()};
    g_devicePid = u"5C01";
    g_deviceName = u"OrvexVC";
    g_deviceAudioName.clear();
    g_deviceVid.clear();
    g_deviceId.clear();
    GrabWidth = 3264;
    GrabHeight = 2448;
    CurrentScanStyle = 2;
    CurrentColorMode = 1;
    g_nStorageQuality = 3;
    SCAN_OPTIONS = ScanOptions{};
    for (const char* name : {"base", "sources", "scans", "info", "log"})
      std::filesystem::create_directories(folder / name);
    g_appPaths.baseFolder = Wide(folder / "base");
    g_appPaths.sourcesFolder = Wide(folder / "sources");
    g_appPaths.scanSaveFolder = Wide(folder / "scans");
    roamingAppDataFolder = Wide(folder / "info");
    // Ends a log still open from before, then starts one in this test's folder, which the loop
    // above has created.
    g_logger.Close();
    g_logger.Open(((folder / "log").string() + "/").c_str());
  }
  void TearDown() override { g_logger.Close(); }

  static std::u16string Wide(const std::filesystem::path& path) { return CPublicData::Utf8ToUnicode(path.string()); }

  // Everything the program logged in this test.
  std::string Log() const {
    std::string text;
    // Directory order is unspecified, so text from several log files may be joined in any order.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "log")) {
      std::ifstream in(entry.path());
      text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
  }
  int ErrorLines() const {
    const std::string text = Log();
    int count = 0;
    // Counts hits of the word, resuming one character after the start of the last: hits at 0 and 8
    // give 2, no hit gives 0.
    for (std::size_t at = text.find("ERROR"); at != std::string::npos; at = text.find("ERROR", at + 1)) ++count;
    return count;
  }

  test_support::TemporaryFolder folder;
};

}  // namespace scanning_test
