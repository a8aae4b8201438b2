// Cutting flat pages out of camera pictures and converting colour modes.
#include <jwapp/jwapp.h>

#include "colour_modes.h"
#include "failure.h"
#include "guarded.h"
#include "halving.h"
#include "image_files.h"
#include "outputs.h"
#include "quad.h"
#include "single_page.h"
#include "spread_text_check.h"
#include "text_line_model.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace jwapp;

namespace {

// Base and processed result of one page cut out of the picture, which is not needed after.
void write_page(const char16_t* base, const char16_t* target, const cv::Mat& page, const IMG_PROCESS_PARAM& param,
                cv::Mat picture) {
  write_base_and_finished(utf8_path(base), utf8_path(target), page, param, std::move(picture));
}

// A book's page, its text lines levelled where they came out bent. The check and the finish
// each read the page halved: it is halved once for both.
void write_levelled_page(const char16_t* base, const char16_t* target, const cv::Mat& page,
                         const IMG_PROCESS_PARAM& param, cv::Mat picture) {
  const cv::Mat half = halved(page);
  write_checked_bases_and_finished({{utf8_path(base), utf8_path(target), page, std::move(picture), half}}, param,
                                   [&half](std::size_t, const cv::Mat& flat) -> std::optional<cv::Mat> {
                                     if (auto levelled = level_text_lines(flat, half)) return std::move(levelled->page);
                                     return std::nullopt;
                                   });
}

void require_quad_in(const Quad& quad, const cv::Mat& picture) {
  // Corners may lie a little outside when the page did not fit the frame.
  const float slack = 0.25f * std::max(picture.cols, picture.rows);
  for (auto p : quad)
    if (p.x < -slack || p.y < -slack || p.x > picture.cols + slack || p.y > picture.rows + slack)
      throw Failure(JW_ERR_GEOMETRY, "corner outside the picture");
  if (!is_usable_quad(quad)) throw Failure(JW_ERR_GEOMETRY, "corners do not form a page");
}

}  // namespace

extern "C" int JW_CutSinglePageWithBase(const char16_t* source, const char16_t* base, const char16_t* target,
                                        const IMG_PROCESS_PARAM* param, PageCorners* corners) {
  return run_logged("JW_CutSinglePageWithBase", [&] {
    require_paths({source, base, target});
    require_param(param);
    if (corners == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing corner block");
    cv::Mat half;
    cv::Mat picture = read_image(utf8_path(source), &half);
    // The book's outline is needed where the paper's outline and the print disagree, which is
    // most of the time it takes on a book.
    const PageLooks looks = look_at_page(picture, half);
    SinglePage found = single_page(picture, half, looks, utf8_path(source));
    if (found.of_book)
      write_levelled_page(base, target, found.page, *param, std::move(picture));
    else
      write_page(base, target, found.page, *param, std::move(picture));
    *corners = corners_from_quad(found.outline);
    return int(JW_OK);
  });
}

extern "C" int JW_CutSinglePageByPoints_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                          PageCorners corners, const IMG_PROCESS_PARAM* param) {
  return run_logged("JW_CutSinglePageByPoints_W", [&] {
    require_paths({source, base, target});
    require_param(param);
    cv::Mat picture = read_image(utf8_path(source));
    Quad quad = quad_from_corners(corners);
    require_quad_in(quad, picture);
    cv::Mat page = cut_quad(picture, order_clockwise(quad));
    write_page(base, target, page, *param, std::move(picture));
    return int(JW_OK);
  });
}

extern "C" int JW_CutImageByRect_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                   const int32_t* rect, const IMG_PROCESS_PARAM* param) {
  return run_logged("JW_CutImageByRect_W", [&] {
    require_paths({source, base, target});
    require_param(param);
    if (rect == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing rectangle");
    cv::Mat picture = read_image(utf8_path(source));
    if (rect[2] <= rect[0] || rect[3] <= rect[1]) throw Failure(JW_ERR_GEOMETRY, "empty rectangle");
    // Clamped first: the caller's values may be anywhere in the int range.
    auto clamp_to = [](int32_t v, int limit) { return int(std::clamp<int64_t>(v, 0, limit)); };
    cv::Rect inside(cv::Point(clamp_to(rect[0], picture.cols), clamp_to(rect[1], picture.rows)),
                    cv::Point(clamp_to(rect[2], picture.cols), clamp_to(rect[3], picture.rows)));
    if (inside.width < 2 || inside.height < 2) throw Failure(JW_ERR_GEOMETRY, "rectangle outside the picture");
    cv::Mat page = picture(inside).clone();
    write_page(base, target, page, *param, std::move(picture));
    return int(JW_OK);
  });
}

extern "C" int JW_ColorConvert(const char16_t* source, const char16_t* target, const IMG_PROCESS_PARAM* param) {
  return run_logged("JW_ColorConvert", [&] {
    require_paths({source, target});
    require_param(param);
    cv::Mat picture = read_image(utf8_path(source));
    write_outputs({{utf8_path(target), apply_colour_mode(picture, *param)}}, jpeg_quality(param));
    return int(JW_OK);
  });
}
