// Saving an image to a given path or one the installed save dialog asks for, checked and written safely.
#include <pixfunc/pixfunc.h>

#include <opencv2/core.hpp>

#include "picture_encoding.h"

#include <win/replacing_file.h>

#include <filesystem>
#include <mutex>
#include <vector>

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

// Encoded in memory by the target's extension, then written under a temporary name and renamed, so
// a failed write never leaves a broken file or destroys the one that was there.
bool write_image(const cv::Mat& image, const std::string& target) {
  const auto kind = til::picture_kind(target);
  if (!kind) return false;  // no picture file of that kind
  const std::vector<unsigned char> bytes = til::encode_picture(*kind, image);
  if (bytes.empty()) return false;
  return win::write_whole_file(target, bytes.data(), bytes.size()) == win::WholeFileWrite::written;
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
