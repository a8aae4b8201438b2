// A scratch folder per test, pictures made in code, and the outside tools the tests check with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

class ImageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("orvex-foundation-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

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
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path folder_;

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
