// Build tool: draws the demo camera's pictures at every size its camera.txt offers and puts them,
// with the camera.txt, into the camera's folder.
// Usage: make_demo_camera <camera.txt> <texts folder> <body font> <heading font> <digits font> <folder>
#include "paper.h"
#include "shots.h"

#include "virtual/script.h"

#include <QGuiApplication>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using tdl::virtualcam::Size;

namespace {

// Reads the camera script and the texts, and reports bad input before it touches a folder. Each
// picture is then drawn once per frame shape, at that shape's largest size, and shrunk for the
// smaller ones. Worker threads take the jobs from a shared counter and only read the cameras and
// pages, which must be complete before they start. The finished folder replaces the target after
// all pictures are written. Errors go through fail() and end in exit code 1.
constexpr int kQuality = 92;
constexpr double kPrintSharpness = 1.3;  // the pages are printed finer than the camera resolves them

std::string size_name(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Sizes of the same shape, largest first: the largest is drawn, the others are made from it.
std::vector<std::vector<Size>> by_shape(std::vector<Size> sizes) {
  std::sort(sizes.begin(), sizes.end(),
            [](Size a, Size b) { return int64_t(a.width) * a.height > int64_t(b.width) * b.height; });
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::vector<std::vector<Size>> shapes;
  for (Size size : sizes) {
    auto same = std::find_if(shapes.begin(), shapes.end(), [&](const std::vector<Size>& shape) {
      // Cross-multiplied to compare without rounding: 1920x1080 and 1280x720 both give 1382400,
      // while 1366x768 differs slightly and gets a shape of its own.
      return int64_t(shape[0].width) * size.height == int64_t(shape[0].height) * size.width;
    });
    if (same == shapes.end())
      shapes.push_back({size});
    else
      same->push_back(size);
  }
  return shapes;
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "make_demo_camera: %s\n", message.c_str());
  return false;
}

// Returns false once the reason is printed. A failed picture leaves the old target as it was and
// the partial folder behind, which the next run clears.
bool make_camera(const fs::path& script_file, const fs::path& texts_folder, const demo::FontFiles& fonts,
                 const fs::path& target) {
  std::ifstream script_stream(script_file);
  const std::string script_text((std::istreambuf_iterator<char>(script_stream)), {});
  std::string error;
  const auto script = tdl::virtualcam::parse_script(script_text, error);
  if (!script) return fail(error);
  for (const auto& showing : script->show)
    if (std::find(demo::shot_names().begin(), demo::shot_names().end(), showing.picture) == demo::shot_names().end())
      return fail(script_file.string() + " shows " + showing.picture + ", which is no demo picture");
  const auto texts = demo::read_demo_texts(texts_folder, error);
  if (!texts || !demo::load_fonts(fonts, error)) return fail(error);

  std::vector<Size> sizes = script->mjpg_sizes;
  sizes.insert(sizes.end(), script->yuy2_sizes.begin(), script->yuy2_sizes.end());
  const auto shapes = by_shape(sizes);
  if (shapes.empty()) return fail("the camera offers no size");
  // Each shape starts with its largest size, so comparing the first entries is enough. Pictures of
  // this size go into the camera folder itself, the others into subfolders such as 1280x720.
  const Size largest = std::max_element(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) {
                         return int64_t(a[0].width) * a[0].height < int64_t(b[0].width) * b[0].height;
                       })->front();

  // Everything goes into a fresh folder that then takes the old one's place.
  const fs::path fresh = target.string() + ".partial";
  fs::remove_all(fresh);
  fs::create_directories(fresh);
  fs::copy_file(script_file, fresh / "camera.txt");

  double finest = 0;
  std::vector<demo::Camera> cameras;
  for (const auto& shape : shapes) {
    cameras.push_back(
        demo::overhead_camera({shape[0].width, shape[0].height}, demo::kViewHeightMm, demo::kLensHeightMm));
    finest = std::max(finest, cameras.back().desk_scale());
  }
  // Printed once at the finest scale any shape needs, so that the pages for each shape are only
  // ever made smaller.
  const demo::PrintedPages printed = demo::print_pages(*texts, finest * kPrintSharpness);

  struct Job {
    size_t shape;
    size_t shot;
  };
  std::vector<Job> jobs;
  for (size_t shape = 0; shape < shapes.size(); ++shape)
    for (size_t shot = 0; shot < demo::shot_names().size(); ++shot) jobs.push_back({shape, shot});
  std::vector<demo::PrintedPages> pages_of_shape;
  for (const auto& camera : cameras)
    pages_of_shape.push_back(demo::shrink_pages(printed, camera.desk_scale() * kPrintSharpness));

  // One slot per job, so the threads need no lock; the slots are read after the join.
  std::vector<std::string> failures(jobs.size());
  auto run = [&](size_t index) {
    const Job& job = jobs[index];
    const std::string& name = demo::shot_names()[job.shot];
    // The last argument depends on the job alone, 1003 for shape 1 and shot 3, and not on which
    // thread runs it or when.
    const cv::Mat picture =
        demo::take_shot(name, cameras[job.shape], pages_of_shape[job.shape], 1000 * job.shape + job.shot);
    for (Size size : shapes[job.shape]) {
      const fs::path folder = size == largest ? fresh : fresh / size_name(size);
      std::error_code made;
      // Several jobs may ask for the same folder, and one that exists is no error. If it cannot be
      // made, the write below fails and is reported.
      fs::create_directories(folder, made);
      cv::Mat sized = picture;
      // Sizes in one group have the same shape, so equal widths mean equal heights.
      if (size.width != picture.cols)
        cv::resize(picture, sized, cv::Size(size.width, size.height), 0, 0, cv::INTER_AREA);
      if (!cv::imwrite((folder / name).string(), sized, {cv::IMWRITE_JPEG_QUALITY, kQuality}))
        failures[index] = "cannot write " + (folder / name).string();
    }
  };
  std::vector<std::thread> workers;
  std::atomic<size_t> next{0};
  // hardware_concurrency() may return 0 when the number is unknown; one worker is started even
  // then.
  const unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), unsigned(jobs.size())));
  for (unsigned i = 0; i < count; ++i)
    workers.emplace_back([&] {
      // The atomic increment hands out each index once; a thread ends when its index is past the
      // last job.
      for (size_t index; (index = next++) < jobs.size();) run(index);
    });
  for (auto& worker : workers) worker.join();
  for (const std::string& failure : failures)
    if (!failure.empty()) return fail(failure);

  // A rename cannot replace a folder that has files in it, so the old one has to go first.
  fs::remove_all(target);
  fs::rename(fresh, target);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s <camera.txt> <texts folder> <body font> <heading font> <digits font> <camera folder>\n",
                 argv[0]);
    return 2;
  }
  // Text is laid out without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform when this object is built, so the variable has to be set before.
  QGuiApplication application(argc, argv);
  try {
    return make_camera(argv[1], argv[2], {argv[3], argv[4], argv[5]}, argv[6]) ? 0 : 1;
  } catch (const std::exception& failure) {
    fail(failure.what());
    return 1;
  }
}
