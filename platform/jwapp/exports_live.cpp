// Live-frame helpers: page outlines for the preview and page-turn triggers.
#include <jwapp/jwapp.h>

#include "failure.h"
#include "guarded.h"
#include "page_detect.h"
#include "page_turn.h"

#include <limits>

using namespace jwapp;

namespace {

// A frame in the raw image convention: BGR rows padded to a multiple of 4 bytes.
cv::Mat frame_view(const unsigned char* pixels, int width, int height) {
  // Both checks come before the stride is worked out: the size is known to be positive there, so
  // the cast to an unsigned type cannot wrap. Sides from 32 to 32768 pixels pass, both ends
  // included.
  if (pixels == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing frame");
  if (width < 32 || height < 32 || width > 1 << 15 || height > 1 << 15)
    throw Failure(JW_ERR_READ, "frame size " + std::to_string(width) + "x" + std::to_string(height));
  // Row bits rounded up to whole 32-bit words, then given in bytes: a width of 33 has 99 bytes of
  // pixels, and (792 + 31) / 32 * 4 makes 100, one byte of padding.
  std::size_t stride = (std::size_t(width) * 24 + 31) / 32 * 4;
  // The matrix borrows the caller's pixels without copying or owning them, so it must not outlive
  // the call or be written through; the cast is there only because the constructor takes a
  // non-const pointer.
  return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels), stride);
}

}  // namespace

extern "C" int JW_DetectSinglePageFromData(const unsigned char* pixels, int width, int height, PageCorners* corners,
                                           const IMG_PROCESS_PARAM* param) {
  (void)param;  // the outline does not depend on how the page will be processed
  return run_guarded("JW_DetectSinglePageFromData", [&] {
    if (corners == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing corner block");
    auto quad = find_page(frame_view(pixels, width, height));
    // A frame without a page is an ordinary result, returned and not thrown; the caller's corners
    // stay as they were.
    if (!quad) return int(JW_ERR_NOT_FOUND);
    *corners = corners_from_quad(*quad);
    return int(JW_OK);
  });
}

extern "C" int JW_DetectMultiPageFromData(const unsigned char* pixels, int width, int height,
                                          JW_MultiPageCorners* pages, int mode) {
  (void)mode;
  return run_guarded("JW_DetectMultiPageFromData", [&] {
    if (pages == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing page block");
    // The limit passed here bounds how many entries the loop below writes into Pages.
    auto found = find_pages(frame_view(pixels, width, height), JW_MAX_PAGES);
    if (found.empty()) return int(JW_ERR_NOT_FOUND);
    *pages = JW_MultiPageCorners{};
    for (std::size_t i = 0; i < found.size(); ++i) pages->Pages[i] = corners_from_quad(found[i]);
    // With two pages found, Count is 2 and the entries from Pages[2] on keep the reset's values.
    pages->Count = int32_t(found.size());
    return int(JW_OK);
  });
}

extern "C" int JW_PageTurningDetectFromData_Init(const unsigned char* pixels, int width, int height, int mode,
                                                 int reserved1, int reserved2) {
  (void)mode, (void)reserved1, (void)reserved2;
  return run_guarded("JW_PageTurningDetectFromData_Init", [&] {
    start_page_turn(frame_view(pixels, width, height));
    return int(JW_OK);
  });
}

extern "C" int JW_PageTurningDetectFromData_Update(const unsigned char* pixels, int width, int height, int reserved1,
                                                   int reserved2) {
  (void)reserved1, (void)reserved2;
  // Success gives 1 or 0 as the answer itself, not JW_OK as in the other calls here.
  return run_guarded("JW_PageTurningDetectFromData_Update",
                     [&] { return update_page_turn(frame_view(pixels, width, height)) ? 1 : 0; });
}
