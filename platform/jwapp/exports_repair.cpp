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

// Null is tested first, since reading the first character would dereference it. The bytes are
// passed on as they are, with no conversion as for the wide paths.
std::string narrow_path(const char* path) {
  if (path == nullptr || path[0] == '\0') throw Failure(JW_ERR_ARGUMENT, "missing path");
  return path;
}

}  // namespace

extern "C" int JW_Handwritten_Erase(const char* source, const char* target, bool white_background) {
  return run_logged("JW_Handwritten_Erase", [&] {
    std::string from = narrow_path(source), to = narrow_path(target);
    cv::Mat page = read_image(from);
    // The page is read before anything is written, and a target named page.png still gets a JPEG.
    write_outputs({{to, erase_handwriting(page, white_background), ".jpg"}}, kRepairQuality);
    return int(JW_OK);
  });
}

extern "C" int JW_Hole_Fill(const char* source, const char* target, int min_radius, int max_radius) {
  return run_logged("JW_Hole_Fill", [&] {
    std::string from = narrow_path(source), to = narrow_path(target);
    // Checked before the picture is read, so bad radii cost no decoding. Equal radii are allowed:
    // 5 to 5 passes, while 0 to 10 and 5 to 4 are refused.
    if (min_radius < 1 || max_radius < min_radius)
      throw Failure(JW_ERR_GEOMETRY, "radii " + std::to_string(min_radius) + " to " + std::to_string(max_radius));
    cv::Mat page = read_image(from);
    write_outputs({{to, fill_holes_in_margins(page, min_radius, max_radius), ".jpg"}}, kRepairQuality);
    return int(JW_OK);
  });
}
