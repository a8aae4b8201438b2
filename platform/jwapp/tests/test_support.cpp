// The tests' temporary folders, paths as UTF-16, parameter blocks and saved JPEG pictures.
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace jwapp_test {

TempFolder::TempFolder() {
  // Shared by every TempFolder in the process and atomic, so objects made on several threads still
  // get different numbers; the first name tried ends in the process id and 0.
  static std::atomic<int> counter{0};
  // A fresh folder: one that a killed run of an earlier process with the same id left holds
  // files a test would count as its own.
  do
    path_ = std::filesystem::temp_directory_path() /
            ("jwapp_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing, which would end the test
  // run from inside a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::u16string wide(const std::filesystem::path& path) {
  std::u16string out;
  for (char8_t c : path.u8string()) out += char16_t(c);  // test paths are ASCII
  return out;
}

IMG_PROCESS_PARAM param_with(int colour_mode) {
  // The braces zero whatever fields are not set below.
  IMG_PROCESS_PARAM param{};
  param.ColorMode = colour_mode;
  param.quality = 90;
  param.mode = 2;
  return param;
}

void save(const std::filesystem::path& path, const cv::Mat& image, int quality) {
  // OpenCV picks the format from the path's extension, so the quality takes effect only for a JPEG
  // name.
  cv::imwrite(path.string(), image, {cv::IMWRITE_JPEG_QUALITY, quality});
}

std::vector<cv::Point2f> corner_points(const PageCorners& corners) {
  std::vector<cv::Point2f> points;
  for (const JW_Point2f& p : corners.Corners) points.emplace_back(p.x, p.y);
  return points;
}

int file_count(const std::filesystem::path& folder) {
  int count = 0;
  // Subfolders count as one entry each and are not entered; a missing folder throws.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

std::string day_log_text(const std::filesystem::path& log_folder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, and nothing is padded: 5 March 2024 gives
  // 2024-3-5_JWApp.log.
  std::string name = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                     std::to_string(local.tm_mday) + "_JWApp.log";
  std::ifstream log(log_folder / name);
  return {std::istreambuf_iterator<char>(log), {}};
}

cv::Mat cut_whole(const cv::Mat& shot, const IMG_PROCESS_PARAM& param) {
  TempFolder folder;
  cv::imwrite(folder.file("page.png").string(), shot);
  auto source = wide(folder.file("page.png")), base = wide(folder.file("base.png")),
       target = wide(folder.file("target.png"));
  const int32_t whole[4] = {0, 0, shot.cols, shot.rows};
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function returning a value; after a
  // failure with no target written, the caller gets an empty picture.
  EXPECT_EQ(JW_CutImageByRect_W(source.c_str(), base.c_str(), target.c_str(), whole, &param), JW_OK);
  return cv::imread(folder.file("target.png").string());
}

SplitSpread split_spread(const cv::Mat& picture, const TempFolder& folder) {
  SplitSpread result;
  save(folder.file("spread.jpg"), picture, 92);
  auto source = wide(folder.file("spread.jpg"));
  if (JW_DetectEdge4UnfoldPage_W(source.c_str(), &result.edges) != JW_OK) return result;
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  auto bl = wide(folder.file("bl.png")), br = wide(folder.file("br.png")), tl = wide(folder.file("tl.jpg")),
       tr = wide(folder.file("tr.jpg"));
  // The edges found above are not passed on: the split gets only paths and the parameter block.
  // The files stay in the caller's folder, so a second spread there reuses the same names.
  result.code = JW_UnfoldPage2HalfByEdge_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param);
  result.left = cv::imread(folder.file("bl.png").string());
  result.right = cv::imread(folder.file("br.png").string());
  return result;
}

}  // namespace jwapp_test
