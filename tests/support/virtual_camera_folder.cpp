// The virtual camera's folder: a script and grey JPEG pages whose shade tells them apart.
#include <test_support/files.h>
#include <test_support/virtual_camera_folder.h>

#include <turbojpeg.h>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace test_support {

namespace {
// Builds a folder with the script as camera.txt and one JPEG for each page, and names it in the
// environment only once all of them are written. The destructor unsets the variable before it
// removes the folder. read and touch work on files in that folder while the object lives.
void write_page(const std::filesystem::path& folder, int page) {
  const int width = 320;
  const int height = 400;
  // One grey value fills all three channels: page 0 is 100, page 1 is 140, page 3 is 220.
  std::vector<unsigned char> rgb(size_t(width) * height * 3, static_cast<unsigned char>(100 + 40 * page));
  tjhandle encoder = tjInitCompress();
  // Starting from null with no flags, the library allocates the buffer itself, so it has to go
  // back through tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  const int status = tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &length, TJSAMP_420, 90, 0);
  if (status == 0)
    write_file(folder / ("page" + std::to_string(page) + ".jpg"),
               std::string_view(reinterpret_cast<const char*>(jpeg), length));
  tjFree(jpeg);
  tjDestroy(encoder);
  // Thrown only after the buffer and the encoder are released, so a failed page leaks neither.
  if (status != 0) throw std::runtime_error("cannot encode a virtual camera page");
}
}  // namespace

VirtualCameraFolder::VirtualCameraFolder(const std::string& script, int pages) {
  static int counter = 0;
  // The process id separates tests running in parallel, the counter several cameras within one
  // process.
  folder_ = std::filesystem::temp_directory_path() /
            ("orvex-camera-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder_);
  write_file(folder_ / "camera.txt", script);
  for (int page = 0; page < pages; ++page) write_page(folder_, page);
  ::setenv("ORVEX_VIRTUAL_CAMERA", folder_.c_str(), 1);
}

VirtualCameraFolder::~VirtualCameraFolder() {
  ::unsetenv("ORVEX_VIRTUAL_CAMERA");
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string VirtualCameraFolder::read(const std::string& name) const { return read_file(folder_ / name); }

void VirtualCameraFolder::touch(const std::string& name) const { write_file(folder_ / name, "1"); }

}  // namespace test_support
