#include <pixfunc/pixfunc.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

const char* const save_filter =
    "BMP(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|PNG(*.png)|*.png|GIF(*.gif)|*.gif|(*.tif)|*.tif|(*.*)|*.*||";

std::mutex dialog_lock;
SaveImgDialog installed_dialog;

std::string ask_for_target() {
  SaveImgDialog dialog;
  {
    const std::lock_guard lock(dialog_lock);
    dialog = installed_dialog;
  }
  return dialog ? dialog(save_filter) : std::string();
}

// A name beside the target with the same extension, which picks the writer.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  // Built by appending: GCC 12 warns falsely about overlapping copies in "." + string.
  std::string name = ".";
  name += target.stem().string();
  name += ".saving-";
  name += std::to_string(getpid());
  name += '-';
  name += std::to_string(counter++);
  name += target.extension().string();
  return target.parent_path() / name;
}

// Writes the whole file under a temporary name first, so a failed write never
// leaves a broken file or destroys the one that was there.
bool write_image(const cv::Mat& image, const std::filesystem::path& target) {
  const std::filesystem::path temporary = temporary_beside(target);
  bool written = false;
  try {
    written = cv::imwrite(temporary.string(), image);
  } catch (const cv::Exception&) {
    written = false;  // no writer for the extension, or the image is not writable in it
  }
  std::error_code error;
  if (written) std::filesystem::rename(temporary, target, error);
  if (!written || error) std::filesystem::remove(temporary, error);
  return written && !error;
}

}  // namespace

PIXFUNC_API void SetSaveImgDialog(SaveImgDialog dialog) {
  const std::lock_guard lock(dialog_lock);
  installed_dialog = std::move(dialog);
}

PIXFUNC_API long SaveImg(IplImage* img, int askUser, char* path) {
  if (img == nullptr || img->imageData == nullptr) return 1;
  const std::string target = askUser != 0 ? ask_for_target() : std::string(path != nullptr ? path : "");
  if (target.empty()) return 1;
  return write_image(cv::cvarrToMat(img), target) ? 1 : 0;
}
