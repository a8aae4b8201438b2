// A private folder per test for generated pages, with the program's thumbnail folder inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <opencv2/core/mat.hpp>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "app_paths.h"

class ThumbnailTestFolder {
 public:
  ThumbnailTestFolder()
      : root_(std::filesystem::temp_directory_path() /
              ("orvex-thumbnails-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        saved_(g_appPaths.thumbnailFolder) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(thumbnails());
    g_appPaths.thumbnailFolder = thumbnails().u16string();
  }
  ~ThumbnailTestFolder() {
    g_appPaths.thumbnailFolder = saved_;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ThumbnailTestFolder(const ThumbnailTestFolder&) = delete;
  ThumbnailTestFolder& operator=(const ThumbnailTestFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path thumbnails() const { return root_ / "thumbs"; }
  int thumbnail_files() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(thumbnails()), {}));
  }
  // A page of one colour (BGR), w x h, in the format its extension names.
  std::u16string page(const std::string& name, cv::Scalar bgr, int w, int h) const {
    const std::filesystem::path path = root_ / name;
    cv::imwrite(path.string(), cv::Mat(h, w, CV_8UC3, bgr));
    return path.u16string();
  }

 private:
  std::filesystem::path root_;
  std::u16string saved_;
};
