// A virtual camera made for one test: its own folder, script and pages, named in the environment.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

// Sets ORVEX_VIRTUAL_CAMERA to the folder for the object's lifetime; pages are page<N>.jpg.
class VirtualCameraFolder {
 public:
  explicit VirtualCameraFolder(const std::string& script, int pages = 0);
  ~VirtualCameraFolder();
  VirtualCameraFolder(const VirtualCameraFolder&) = delete;
  VirtualCameraFolder& operator=(const VirtualCameraFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }
  // A file the camera wrote into its folder ("" when there is none).
  std::string read(const std::string& name) const;
  // Makes a one-byte file, the way a test flips a switch of the camera's script.
  void touch(const std::string& name) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace test_support
