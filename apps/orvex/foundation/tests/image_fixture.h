// A scratch folder per test, pictures made in code, and the outside tools the tests check with.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

class ImageFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name) const { return folder_ / name; }

  // A picture with a colour gradient, so every scaling shows.
  static cv::Mat gradient(int width, int height, int channels = 3) {
    cv::Mat picture(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uchar* pixel = picture.ptr<uchar>(y) + x * channels;
        for (int c = 0; c < channels; ++c) pixel[c] = static_cast<uchar>((x * (c + 1) + y * (3 - c)) & 0xFF);
      }
    }
    return picture;
  }

  std::filesystem::path write_picture(const std::string& name, const cv::Mat& picture) const {
    const auto path = file(name);
    EXPECT_TRUE(cv::imwrite(path.string(), picture)) << path;
    return path;
  }

  static std::vector<unsigned char> bytes_of(const std::filesystem::path& path) {
    const std::string bytes = test_support::read_file(path);
    return {bytes.begin(), bytes.end()};
  }

  static void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    ASSERT_TRUE(test_support::write_file(path, std::string(bytes.begin(), bytes.end()))) << path;
  }

  test_support::TemporaryFolder temporary_;
  const std::filesystem::path folder_ = temporary_.path();

 public:
  // The command's standard output with surrounding white space removed; the tests' own
  // scratch paths are the only input.
  static std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
      ::pclose(pipe);
    }
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back()))) output.pop_back();
    return output;
  }
};
