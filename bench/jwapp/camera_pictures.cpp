// Drawing the benchmarks' camera pictures: the fixtures' pages, curled pages and spreads at
// camera size, and pictures holding no page at all.
#include "camera_pictures.h"

#include "curled_page.h"
#include "empty_scenes.h"
#include "fixtures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <mutex>
#include <random>
#include <unistd.h>

using namespace jwapp_test;

namespace jwapp_bench {
namespace {

// The path is initialised before the constructor's body creates the folder. The process id keeps
// the pictures of parallel runs apart, and a failed removal at exit is ignored.
struct ScratchFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("jwapp_bench_" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// A fixed seed gives the same scene in every run, so times can be compared. One generator serves
// both render_page and place_page: drawing more numbers in the first changes what the second gets,
// and with it the picture.
cv::Mat page_scene(cv::Size frame) {
  std::mt19937 random(1);
  PageStyle page_style;
  page_style.size = {2550, 3300};
  page_style.font_height = 60;
  const Page page = render_page(page_style, random);
  SceneStyle style;
  style.frame = frame;
  style.tilt_degrees = 6;
  style.perspective = 8;
  style.uneven_light = true;
  style.noise = 3;
  style.page_share = 0.5;
  return place_page(page.image, style, random).picture;
}

// Its edges do not suffice: the cut flattens it by its text lines.
cv::Mat curled_page(cv::Size frame) {
  std::mt19937 random(3);
  CurledPageStyle style;
  style.frame = frame;
  style.curl_mm = 30;
  style.tilt_degrees = 25;
  style.tilt_azimuth = 20;
  style.sides_out = {2};
  return render_curled_page(style, random).picture;
}

cv::Mat spread(cv::Size frame) {
  std::mt19937 random(2);
  SpreadStyle style;
  style.frame = frame;
  return render_spread(style, random).picture;
}

cv::Mat noise(cv::Size frame) {
  std::mt19937 random(4);
  return noise_picture(frame, random);
}

cv::Mat blank_bed(cv::Size frame) {
  std::mt19937 random(6);
  return blank_bed_picture(frame, random);
}

cv::Mat desk(cv::Size frame) {
  std::mt19937 random(7);
  return paperless_desk(frame, random);
}

// There is no default case, so a compiler that checks switches over enums can point out a new
// Picture left out here. A value outside the enum gives an empty matrix.
cv::Mat drawn(Picture picture, cv::Size frame) {
  switch (picture) {
    case Picture::page: return page_scene(frame);
    case Picture::curled_page: return curled_page(frame);
    case Picture::spread: return spread(frame);
    case Picture::noise: return noise(frame);
    case Picture::blank_bed: return blank_bed(frame);
    case Picture::desk: return desk(frame);
  }
  return {};
}

// Created on first use, so a program that asks for no scratch file makes no folder.
const ScratchFolder& scratch() {
  static const ScratchFolder folder;
  return folder;
}

}  // namespace

// The enum's value is the index, so the names must stay in the order of Picture's enumerators, and
// a new one needs its name here.
std::string name_of(Picture picture) {
  static const char* const names[] = {"page", "curled_page", "spread", "noise", "blank_bed", "desk"};
  return names[int(picture)];
}

std::filesystem::path scratch_file(const std::string& name) { return scratch().path / name; }

// Draws a picture the first time it is asked for and returns the stored path afterwards. size is
// an index into kCameraSizes, not a width. The reference stays valid after the lock is released,
// because std::map does not move its entries and none is erased or changed once filled.
const std::filesystem::path& picture_file(Picture picture, int size) {
  static std::mutex guard;
  static std::map<std::pair<Picture, int>, std::filesystem::path> files;
  // Held while the picture is drawn and written, so a second thread asking for the same one waits
  // for the finished file instead of getting an empty path.
  const std::lock_guard lock(guard);
  // Adds an empty path if the pair is new and leaves an existing entry alone; fresh tells which
  // happened.
  auto [at, fresh] = files.try_emplace({picture, size});
  if (fresh) {
    const cv::Size frame = kCameraSizes[size];
    // Only the width goes into the name, a frame 4608 wide giving page_4608.jpg, so camera sizes
    // must differ in width or they would share a file.
    at->second = scratch_file(name_of(picture) + "_" + std::to_string(frame.width) + ".jpg");
    cv::imwrite(at->second.string(), drawn(picture, frame), {cv::IMWRITE_JPEG_QUALITY, 90});
  }
  return at->second;
}

std::u16string wide(const std::filesystem::path& path) {
  std::u16string out;
  for (char8_t c : path.u8string()) out += char16_t(c);
  return out;
}

}  // namespace jwapp_bench
