// Reading a curled page's photo with tesseract after each operation and scoring its character error.
#include "curled_reading.h"

#include <jwapp/jwapp.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace jwapp_test {
namespace {

std::u16string wide_path(const std::string& path) {
  return {path.begin(), path.end()};  // scratch paths are ASCII
}

// The flattened page an operation wrote as its base file, and its character error.
double read_base(int code, const std::string& base, const std::string& text, const std::string& scratch,
                 cv::Size& size) {
  if (code != JW_OK) return 1;
  const cv::Mat page = cv::imread(base);
  size = page.size();
  return page.empty() ? 1 : character_error_rate(text, ocr(page, scratch));
}

}  // namespace

CurledReading read_curled_case(const CurledCase& one, const std::string& scratch_folder) {
  std::mt19937 random(one.seed);
  const CurledPage photo = render_curled_page(one.style, random);
  const std::string stem = scratch_folder + "/curled_" + std::to_string(one.seed);
  cv::imwrite(stem + ".jpg", photo.picture, {cv::IMWRITE_JPEG_QUALITY, 92});
  IMG_PROCESS_PARAM param{};
  param.ColorMode = JW_COLOR_UNCHANGED;
  param.quality = 90;
  param.mode = 2;
  const auto source = wide_path(stem + ".jpg");
  const auto unfold_base = wide_path(stem + "_unfold.png"), unfold_target = wide_path(stem + "_unfold.jpg");
  const auto cut_base = wide_path(stem + "_cut.png"), cut_target = wide_path(stem + "_cut.jpg");
  CurledReading reading;
  reading.raw = character_error_rate(photo.page.text, ocr(photo.raw_crop, scratch_folder));
  reading.unfold_code = JW_UnfoldPageByEdge_W(source.c_str(), unfold_base.c_str(), unfold_target.c_str(), &param);
  reading.unfolded =
      read_base(reading.unfold_code, stem + "_unfold.png", photo.page.text, scratch_folder, reading.unfolded_size);
  PageCorners corners{};
  reading.cut_code = JW_CutSinglePageWithBase(source.c_str(), cut_base.c_str(), cut_target.c_str(), &param, &corners);
  reading.cut = read_base(reading.cut_code, stem + "_cut.png", photo.page.text, scratch_folder, reading.cut_size);
  return reading;
}

}  // namespace jwapp_test
