// Batch repairs of page files in place: handwriting erase and punch-hole fill.
#include <jwapp/jwapp.h>

#include "failure.h"
#include "guarded.h"
#include "image_files.h"
#include "outputs.h"
#include "page_repair.h"

#include <string>

using namespace jwapp;

namespace {

// The callers rely on a JPEG whatever the output is named.
constexpr int kRepairQuality = 92;

std::string narrow_path(const char* path) {
  if (path == nullptr || path[0] == '\0') throw Failure(JW_ERR_ARGUMENT, "missing path");
  return path;
}

}  // namespace

extern "C" int JW_Handwritten_Erase(const char* source, const char* target, bool whiteBackground) {
  return run_logged("JW_Handwritten_Erase", [&] {
    std::string from = narrow_path(source), to = narrow_path(target);
    cv::Mat page = read_image(from);
    write_outputs({{to, erase_handwriting(page, whiteBackground), ".jpg"}}, kRepairQuality);
    return int(JW_OK);
  });
}

extern "C" int JW_Hole_Fill(const char* source, const char* target, int minRadius, int maxRadius) {
  return run_logged("JW_Hole_Fill", [&] {
    std::string from = narrow_path(source), to = narrow_path(target);
    if (minRadius < 1 || maxRadius < minRadius)
      throw Failure(JW_ERR_GEOMETRY, "radii " + std::to_string(minRadius) + " to " + std::to_string(maxRadius));
    cv::Mat page = read_image(from);
    write_outputs({{to, fill_holes_in_margins(page, minRadius, maxRadius), ".jpg"}}, kRepairQuality);
    return int(JW_OK);
  });
}
