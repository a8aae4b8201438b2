// Temporary folders, UTF-16 paths and parameter blocks for the tests.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace jwapp_test {

// A fresh folder under the system temp folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::u16string wide(const std::filesystem::path& path);

// The block the camera engine sends: mode 2, the given colour mode, quality 90.
IMG_PROCESS_PARAM param_with(int colour_mode);

void save(const std::filesystem::path& path, const cv::Mat& image, int quality = 92);

// The four corners of a corner block, in its order.
std::vector<cv::Point2f> corner_points(const PageCorners& corners);

int file_count(const std::filesystem::path& folder);

struct SplitSpread {
  int code = -1;  // of the split; -1 when no edges were found
  PageEdgeSet edges{};
  cv::Mat left, right;  // the flattened pages as written
};

// Edges found on a spread's picture and the spread split into its two flattened pages.
SplitSpread split_spread(const cv::Mat& picture, const TempFolder& folder);

// The text of today's day log "<year>-<month>-<day>_JWApp.log" in a log folder; empty when
// there is none.
std::string day_log_text(const std::filesystem::path& log_folder);

// The processed target of cutting the whole of the shot, passed as a PNG file.
cv::Mat cut_whole(const cv::Mat& shot, const IMG_PROCESS_PARAM& param);

}  // namespace jwapp_test
