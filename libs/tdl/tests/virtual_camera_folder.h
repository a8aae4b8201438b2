// A virtual camera made for one test: its own folder, script and pages, named in the environment.
#pragma once

#include <tdl/tdl.h>
#include <tul/tul.h>

#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tdl::testing {

class VirtualCameraFolder {
 public:
  explicit VirtualCameraFolder(const std::string& script, int pages = 0) {
    folder_ = std::filesystem::temp_directory_path() /
              ("tdl-camera-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "camera.txt") << script;
    for (int page = 0; page < pages; ++page) writePage(page);
    ::setenv("ORVEX_VIRTUAL_CAMERA", folder_.c_str(), 1);
  }
  ~VirtualCameraFolder() {
    ::unsetenv("ORVEX_VIRTUAL_CAMERA");
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  const std::filesystem::path& path() const { return folder_; }

  std::string read(const std::string& name) const {
    std::ifstream file(folder_ / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  void touch(const std::string& name) const { std::ofstream(folder_ / name) << "1"; }

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }

  // A grey page whose shade tells the pages apart.
  void writePage(int page) const {
    const int width = 320;
    const int height = 400;
    std::vector<unsigned char> rgb(size_t(width) * height * 3, static_cast<unsigned char>(100 + 40 * page));
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &length, TJSAMP_420, 90, 0);
    std::ofstream(folder_ / ("page" + std::to_string(page) + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg), std::streamsize(length));
    tjFree(jpeg);
    tjDestroy(encoder);
  }

  std::filesystem::path folder_;
};

// A started handle that is cleaned up and deleted with the test.
struct StartedHandle {
  StartedHandle() : handle(TDL_Create()) { TDL_Startup(handle, nullptr); }
  ~StartedHandle() {
    TDL_Cleanup(handle);
    TDL_Delete(handle);
  }
  CTDL* handle;
};

inline void freeDeviceList(TDL_DEVICE* list, int count) {
  for (int i = 0; i < count; ++i) TUL_Free(list[i].resolutions);
  TUL_Free(list);
}

// The virtual camera's path key: its USB ids as the device files name them.
inline constexpr const char16_t* virtualKey = u"VID_2E1A&PID_5C01";

}  // namespace tdl::testing
