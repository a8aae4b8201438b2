// scripts/run's choice of camera: the demo camera unless a camera of a model the device files name
// is attached, told by the USB ids in the list the build writes beside the program; tried on a fake
// video4linux tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <test_support/command_output.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

namespace fs = std::filesystem;

namespace {

fs::path program_folder() { return std::getenv("ORVEX_PROGRAM_DIR"); }

struct Node {
  std::string name;    // what the driver calls the camera
  std::string usb_id;  // "vvvv:pppp"; empty for a device that is not on USB
};

// A video4linux class folder whose nodes lead, as in sysfs, to their USB interface, and the
// script's last line and exit code for it.
std::string choice(const test_support::TemporaryFolder& root, const std::vector<Node>& nodes) {
  const fs::path class_folder = root / "class" / "video4linux";
  fs::create_directories(class_folder);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const fs::path node = class_folder / ("video" + std::to_string(i));
    fs::create_directories(node);
    test_support::write_file(node / "name", nodes[i].name + "\n");
    fs::path device = root / "devices" / "platform" / ("camera" + std::to_string(i));
    if (!nodes[i].usb_id.empty()) {
      const fs::path usb = root / "devices" / "usb1" / ("1-" + std::to_string(i + 1));
      device = usb / ("1-" + std::to_string(i + 1) + ":1.0");
      fs::create_directories(device);
      test_support::write_file(usb / "idVendor", nodes[i].usb_id.substr(0, 4) + "\n");
      test_support::write_file(usb / "idProduct", nodes[i].usb_id.substr(5) + "\n");
    }
    fs::create_directories(device);
    fs::create_symlink(device, node / "device");
  }
  const fs::path script = fs::path(std::getenv("ORVEX_SOURCE_DIR")) / "scripts" / "listed-camera";
  return test_support::command_output("bash '" + script.string() + "' '" +
                                      (program_folder() / "camera_usb_ids.txt").string() + "' '" +
                                      class_folder.string() + "'; echo \"exit $?\"");
}

}  // namespace

TEST(CameraChoice, TheBuildListsTheUsbIdsOfEveryModelTheDeviceFilesName) {
  const std::string list = test_support::read_file(program_folder() / "camera_usb_ids.txt");
  EXPECT_NE(list.find("\n2E1A 5C01 OrvexVC\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\n2E1A 5C01 OrvexVC-W\n"), std::string::npos) << list;
}

TEST(CameraChoice, OnlyACameraOfAListedModelIsUsedInsteadOfTheDemoCamera) {
  const struct {
    const char* what;
    std::vector<Node> nodes;
    std::string said;
  } cases[] = {
      {"no camera", {}, "No camera is attached.\nexit 1"},
      {"a laptop's webcam (a capture and a metadata node)",
       {{"Integrated Camera: Integrated C", "0c45:6713"}, {"Integrated Camera: Integrated C", "0c45:6713"}},
       "No camera of a model the device files name is attached; seen: Integrated Camera: Integrated C (USB "
       "0c45:6713).\nexit 1"},
      {"a camera that is not on USB",
       {{"vivid", ""}},
       "No camera of a model the device files name is attached; seen: vivid (not on USB).\nexit 1"},
      {"a listed model beside a webcam",
       {{"Webcam C270", "046d:0825"}, {"Document Camera", "2e1a:5c01"}},
       "Camera: Document Camera (/dev/video1, USB 2e1a:5c01 of OrvexVC, OrvexVC-W).\nexit 0"},
  };
  for (const auto& one : cases) {
    test_support::TemporaryFolder root;
    EXPECT_EQ(choice(root, one.nodes), one.said) << one.what;
  }
}
