// Thumbnails against a full decode of the same camera picture, and the resolution read of a
// large page file against reading its first 4 KiB, each pair in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <til/til.h>
#include <tul/tul.h>
#include <unistd.h>

#include "image_files.h"

namespace {

constexpr int kCameraWidth = 4608;
constexpr int kCameraHeight = 3456;
constexpr std::uintmax_t kLargePageBytes = 12u << 20;

// The pictures, made once per run in a folder of their own.
struct Pictures {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-foundation-bench-" + std::to_string(::getpid()));
  std::filesystem::path camera = folder / "camera.jpg";
  std::filesystem::path large_page = folder / "large_page.jpg";
  std::filesystem::path thumbnail = folder / "thumbnail.jpg";

  Pictures() {
    std::filesystem::create_directories(folder);
    // A page-like picture: smooth shading with fine noise, as a camera delivers it.
    cv::Mat picture(kCameraHeight, kCameraWidth, CV_8UC3);
    cv::randn(picture, cv::Scalar(180, 170, 160), cv::Scalar(12, 12, 12));
    cv::imwrite(camera.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 92});
    std::filesystem::copy_file(camera, large_page, std::filesystem::copy_options::overwrite_existing);
    SetMyExifInfo(large_page, 300);
    // Bytes after the end of the picture make the file as large as a high-quality page.
    if (std::filesystem::file_size(large_page) < kLargePageBytes) {
      std::filesystem::resize_file(large_page, kLargePageBytes);
    }
  }
  ~Pictures() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const Pictures& pictures() {
  static const Pictures made;
  return made;
}

TIL_HANDLE til_handle() {
  static const TIL_HANDLE handle = [] {
    TIL_HANDLE created = TIL_Create();
    TIL_Startup(created);
    return created;
  }();
  return handle;
}

void CreateThumbnailOfCameraPicture(benchmark::State& state) {
  const Pictures& files = pictures();
  for (auto _ : state) benchmark::DoNotOptimize(CreateThumbnailFile(files.camera, files.thumbnail));
}

void FullDecodeOfCameraPictureWithTil(benchmark::State& state) {
  const std::u16string path = pictures().camera.u16string();
  for (auto _ : state) {
    int type = 0, format = 0, width = 0, height = 0;
    unsigned char* pixels = nullptr;
    if (TIL_IMAGE_To_DIB(til_handle(), path.c_str(), &type, &format, &width, &height, &pixels) != TIL_ERROR_NONE) {
      state.SkipWithError("LibTIL could not decode the camera picture");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    TUL_Free(pixels);
  }
}

void ResolutionOfLargePage(benchmark::State& state) {
  const Pictures& files = pictures();
  for (auto _ : state) {
    int dpi = 0;
    benchmark::DoNotOptimize(GetMyExifInfo(files.large_page, &dpi));
    benchmark::DoNotOptimize(dpi);
  }
}

void FirstFourKibOfLargePage(benchmark::State& state) {
  const std::string path = pictures().large_page.string();
  char buffer[4096];
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open the large page");
      break;
    }
    benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, file));
    std::fclose(file);
  }
}

}  // namespace

BENCHMARK(CreateThumbnailOfCameraPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(FullDecodeOfCameraPictureWithTil)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolutionOfLargePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstFourKibOfLargePage)->Unit(benchmark::kMicrosecond);
