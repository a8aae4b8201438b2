// Book spreads: finding their edges and flattening them.
#include <jwapp/jwapp.h>

#include "column_paper.h"
#include "curve.h"
#include "day_log.h"
#include "facing_page.h"
#include "failure.h"
#include "guarded.h"
#include "halving.h"
#include "image_files.h"
#include "large_pictures.h"
#include "letter_widths.h"
#include "outputs.h"
#include "page_detect.h"
#include "quad.h"
#include "single_page.h"
#include "side_by_side.h"
#include "spread_edges.h"
#include "spread_page.h"
#include "spread_text_check.h"
#include "text_line_model.h"
#include "unfold.h"


#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace jwapp;

extern "C" int JW_GetCurveFromCtrlPoints(const JW_Point2f* control_points, int control_count, JW_Point2f* curve_points,
                                         int* curve_count) {
  return run_guarded("JW_GetCurveFromCtrlPoints", [&] {
    if (control_points == nullptr || curve_points == nullptr || curve_count == nullptr)
      throw Failure(JW_ERR_ARGUMENT, "missing points");
    if (control_count < 1 || control_count > kMaxControlPoints)
      throw Failure(JW_ERR_ARGUMENT, "control point count " + std::to_string(control_count));
    std::vector<cv::Point2f> control;
    for (int i = 0; i < control_count; ++i) {
      if (!std::isfinite(control_points[i].x) || !std::isfinite(control_points[i].y) ||
          std::abs(control_points[i].x) > kMaxCoordinate || std::abs(control_points[i].y) > kMaxCoordinate)
        throw Failure(JW_ERR_ARGUMENT, "control point out of range");
      control.emplace_back(control_points[i].x, control_points[i].y);
    }
    std::vector<cv::Point2f> curve = curve_through(control);
    for (std::size_t i = 0; i < curve.size(); ++i) curve_points[i] = {curve[i].x, curve[i].y};
    *curve_count = int(curve.size());
    return int(JW_OK);
  });
}

namespace {

// The edges the page-edit view shows and splits by: curves that unroll to no page are offered
// straight, so that the split by them gives pages. The split on its own keeps taking such edges
// for a piece of the book first, which a straight split of a single page reads far worse than.
PageEdgeSet detected_edges(const cv::Mat& picture, const cv::Mat& half, const std::string& source) {
  auto edges = find_spread_edges(picture, half);
  if (!edges) throw Failure(JW_ERR_NOT_FOUND, "no book spread in " + source);
  return unrolling_edges(picture, *edges).value_or(*edges);
}

// A page of the spread (side 0 the left) as its text makes it better: levelled by its lines
// where they came out bent between its edges, and its columns spread evenly by its letters
// where they run uneven (a page that rose steeply is expected to); nullopt when neither changes
// it. Half, when given, is the page halved (halving.h).
std::optional<cv::Mat> text_checked_side(const FlatSpread& pages, std::size_t side, const std::string& source,
                                         const cv::Mat& half = {}) {
  const cv::Mat& page = side == 0 ? pages.left : pages.right;
  const char* name = side == 0 ? "left" : "right";
  std::optional<cv::Mat> better;
  if (auto levelled = level_text_lines(page, half)) {
    char bend[32];
    std::snprintf(bend, sizeof bend, "%.1f", levelled->bend);
    log_line("spread " + source + ": the " + name + " page's text lines bent by " + bend +
             " letter heights between its edges; levelled by the lines");
    better = std::move(levelled->page);
  }
  if (auto evened =
          even_letter_widths(better ? *better : page, pages.steep[side] ? Unevenness::likely : Unevenness::open)) {
    log_line("spread " + source + ": the " + name +
             " page's letters ran wider in places than in others; its columns spread evenly by them");
    better = std::move(*evened);
  }
  return better;
}

// A page as it comes out, with the bed at its ends and the curl's shade cleaned away, and it
// halved; the text checks read it as the edges gave it, so that what they decide does not hang
// on the cleaning. Half is the page as the edges gave it halved: the cleaned page's half is
// that one made again where the cleaning changed it.
BaseAndTarget cleaned(const cv::Mat& page, const cv::Mat& half, const std::string& base, const std::string& target) {
  // Into kept blocks: a fresh copy of a page this size is mostly the kernel clearing its memory.
  BaseAndTarget out{base, target, large_picture(page.size(), page.type())};
  page.copyTo(out.page);
  out.half = large_picture(half.size(), half.type());
  half.copyTo(out.half);
  clean_flattened_page(out.page, &out.half);
  return out;
}

// Both pages flattened by the edges, each made better by its text where that changes it, joined,
// and the join halved (halving.h) where the halves of its pages make it. The check and the
// finish each read the pages halved: they are halved once for both.
struct JoinedSpread {
  cv::Mat spread, half;
};

JoinedSpread flattened_pages(const cv::Mat& picture, const PageEdgeSet& edges, const std::string& source) {
  FlatSpread pages = flatten_spread(picture, edges);
  // On threads of their own: inside one of OpenCV's loops every loop of the checks ran on one thread.
  std::array<cv::Mat, 2> halves;
  std::array<std::optional<cv::Mat>, 2> better;
  auto check = [&](std::size_t side) {
    halves[side] = halved(side == 0 ? pages.left : pages.right);
    better[side] = text_checked_side(pages, side, source, halves[side]);
    if (better[side]) halves[side] = halved(*better[side]);
  };
  side_by_side({[&] { check(0); }, [&] { check(1); }});
  if (better[0]) pages.left = std::move(*better[0]);
  if (better[1]) pages.right = std::move(*better[1]);
  clean_flattened_page(pages.left, &halves[0]);
  clean_flattened_page(pages.right, &halves[1]);
  // An odd left page would halve the join across its last column and the right page's first.
  return {join_pages(pages.left, pages.right), pages.left.cols % 2 == 0 ? join_pages(halves[0], halves[1]) : cv::Mat()};
}

// The spread flattened as one picture: base as it is, target processed.
int unfold_whole(const char16_t* source, const char16_t* base, const char16_t* target, const IMG_PROCESS_PARAM* param,
                 const PageEdgeSet* given) {
  require_paths({source, base, target});
  require_param(param);
  std::string path = utf8_path(source);
  cv::Mat half;
  cv::Mat picture = read_image(path, &half);
  std::optional<PageEdgeSet> edges = given ? std::optional<PageEdgeSet>(*given) : std::nullopt;
  cv::Mat glance_copy;
  std::optional<PrintedText> glance;
  if (!given) {
    glance_copy = text_glance_copy(picture, half);
    side_by_side({[&] { edges = find_spread_edges(picture, glance_copy); },
                  [&] { glance = glance_at_text(picture, glance_copy); }});
    // A single curled page may have the edges of a book; its lines then run on across the gutter.
    if (edges && glance && lines_run_across(*glance, edges->MiddleLine)) {
      log_line("page " + path + ": lines of print run across the gutter found; flattened as one page");
      edges.reset();
    }
  }
  if (!edges) {
    // No book: a single page, whose text lines give its surface; one without lines of print
    // across it to follow (a table on its side) is cut by its paper's edges, as the single-page
    // cut cuts it.
    cv::Mat flat;
    if (auto page = glance ? flatten_by_text_lines(picture, half) : std::nullopt)
      flat = std::move(page->page);
    else if (auto quad = find_page(picture, glance_copy))
      flat = cut_within_edges(picture, *quad);
    else
      throw Failure(JW_ERR_NOT_FOUND, "no book spread or page of text in " + path);
    write_base_and_finished(utf8_path(base), utf8_path(target), flat, *param, std::move(picture));
    return int(JW_OK);
  }
  JoinedSpread flat = flattened_pages(picture, *edges, path);
  write_bases_and_finished(
      {{utf8_path(base), utf8_path(target), std::move(flat.spread), std::move(picture), std::move(flat.half)}}, *param);
  return int(JW_OK);
}

// A book page shot with the facing page beside it, which the frame cuts, so that no outline of
// the whole book is seen, or a book whose edges (looks.book) give no plausible pages: the page
// the picture shows most as the single-page cut finds it, and the facing page as its print
// flattens it or else as the picture shows it beside the page. Print beyond neither side of the
// page, nor the page's lines cut by the frame on one side only, makes it a sheet on its own: no
// book spread. The looks come with the glance and the book; the book's gutter keeps the page to
// its side, as in the single-page cut: a hand over a margin spoils the edges' pages while the
// gutter stays where it is.
void split_page_and_facing(cv::Mat picture, const cv::Mat& half, PageLooks looks,
                           const std::array<const char16_t*, 4>& files, const IMG_PROCESS_PARAM& param,
                           const std::string& path) {
  looks.quad = find_page(picture, book_working_copy(picture, looks.glance_copy));
  SinglePage page = single_page(picture, half, looks, path);
  const double scale = double(looks.glance_copy.cols) / picture.cols;
  // The book's gutter; the gutter the print was cut at, where the two pages' lines lie level;
  // else the print beyond the page.
  std::optional<bool> facing_left;
  if (const auto side = side_of_spread(picture.size(), looks.book, looks.glance))
    facing_left = !side->left;
  else if (looks.glance && looks.glance->facing_gutter)
    facing_left = !looks.glance->facing_gutter->left;
  else if (looks.glance) {
    facing_left = facing_page_left(looks.glance_copy, scale, page.outline, looks.glance->letter);
    if (!facing_left) facing_left = facing_page_beyond_frame(*looks.glance, picture.cols);
  }
  if (!facing_left) throw Failure(JW_ERR_NOT_FOUND, "no book spread in " + path);
  const TextVerdict facing = flatten_where_edges_fail(picture, std::nullopt, half,
                                                      PageSide{page_side(page.outline, *facing_left), *facing_left});
  cv::Mat other = facing.curled ? std::move(facing.curled->page) : beside_page(picture, page.outline, *facing_left);
  log_line("spread " + path + ": the page as the single-page cut finds it, and the page facing it");
  cv::Mat& left = *facing_left ? other : page.page;
  cv::Mat& right = *facing_left ? page.page : other;
  write_bases_and_finished({{utf8_path(files[0]), utf8_path(files[2]), std::move(left)},
                            {utf8_path(files[1]), utf8_path(files[3]), std::move(right), std::move(picture)}},
                           param);
}

// Both pages flattened by the edges, each checked by its text while it is written. The check
// and the finish each read the page halved: it is halved once for both.
void write_halves(const FlatSpread& pages, const std::array<const char16_t*, 4>& files, const IMG_PROCESS_PARAM& param,
                  const std::string& path) {
  const std::array<cv::Mat, 2> halves{halved(pages.left), halved(pages.right)};
  write_checked_bases_and_finished(
      {cleaned(pages.left, halves[0], utf8_path(files[0]), utf8_path(files[2])),
       cleaned(pages.right, halves[1], utf8_path(files[1]), utf8_path(files[3]))},
      param, [&pages, &path, &halves](std::size_t side, const cv::Mat&) -> std::optional<cv::Mat> {
        auto better = text_checked_side(pages, side, path, halves[side]);
        if (better) clean_flattened_page(*better);
        return better;
      });
}

int unfold_halves(const char16_t* source, const char16_t* base_left, const char16_t* base_right,
                  const char16_t* target_left, const char16_t* target_right, const IMG_PROCESS_PARAM* param,
                  const PageEdgeSet* given) {
  require_paths({source, base_left, base_right, target_left, target_right});
  require_param(param);
  std::string path = utf8_path(source);
  cv::Mat half;
  cv::Mat picture = read_image(path, given ? nullptr : &half);
  const std::array<const char16_t*, 4> files{base_left, base_right, target_left, target_right};
  if (given) {
    write_halves(flatten_spread(picture, *given), files, *param, path);
    return int(JW_OK);
  }
  // The print at a glance, looked at beside the book, serves the split as one page too.
  PageLooks looks;
  looks.glance_copy = text_glance_copy(picture, half);
  std::optional<PageEdgeSet> found;
  side_by_side({[&] { found = find_spread_edges(picture, half); },
                [&] { looks.glance = glance_at_text(picture, looks.glance_copy); }});
  // A page filling the frame beside a strip of its facing page may show the edges of a book
  // about a piece of itself, the gutter in its print: its lines then run on across that gutter.
  if (found && looks.glance && lines_run_across(*looks.glance, found->MiddleLine)) {
    log_line("spread " + path + ": lines of print run across the gutter found; split as one page");
    found.reset();
  }
  if (!found) {
    split_page_and_facing(std::move(picture), half, std::move(looks), files, *param, path);
    return int(JW_OK);
  }
  // Edges found that give no plausible pages are of a piece of the book, which the frame may
  // cut: its pages are looked for as where no outline is seen, and failing that, the edges' own
  // failure stands.
  std::optional<FlatSpread> pages;
  try {
    pages = flatten_spread(picture, *found);
  } catch (const Failure& failure) {
    try {
      looks.book = found;
      split_page_and_facing(std::move(picture), half, std::move(looks), files, *param, path);
    } catch (const Failure&) {
      throw failure;
    }
    return int(JW_OK);
  }
  write_halves(*pages, files, *param, path);
  return int(JW_OK);
}

}  // namespace

extern "C" int JW_DetectEdge4UnfoldPage_W(const char16_t* source, PageEdgeSet* edges) {
  return run_logged("JW_DetectEdge4UnfoldPage_W", [&] {
    require_paths({source});
    if (edges == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing edge record");
    std::string path = utf8_path(source);
    cv::Mat half;
    const cv::Mat picture = read_image(path, &half);
    *edges = detected_edges(picture, half, path);
    return int(JW_OK);
  });
}

extern "C" int JW_UnfoldPageByEdge_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                     const IMG_PROCESS_PARAM* param) {
  return run_logged("JW_UnfoldPageByEdge_W", [&] { return unfold_whole(source, base, target, param, nullptr); });
}

extern "C" int JW_UnfoldPage2HalfByEdge_W(const char16_t* source, const char16_t* base1, const char16_t* base2,
                                          const char16_t* target1, const char16_t* target2,
                                          const IMG_PROCESS_PARAM* param) {
  return run_logged("JW_UnfoldPage2HalfByEdge_W",
                    [&] { return unfold_halves(source, base1, base2, target1, target2, param, nullptr); });
}

extern "C" int JW_UnfoldPageByEdgeOnManual_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                             const IMG_PROCESS_PARAM* param, const PageEdgeSet* edges, int* reserved) {
  (void)reserved;  // always 0 and never read
  return run_logged("JW_UnfoldPageByEdgeOnManual_W", [&] {
    if (edges == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing edge record");
    return unfold_whole(source, base, target, param, edges);
  });
}

extern "C" int JW_UnfoldPage2HalfByEdgeOnManual_W(const char16_t* source, const char16_t* base_left,
                                                  const char16_t* base_right, const char16_t* target_left,
                                                  const char16_t* target_right, const IMG_PROCESS_PARAM* param,
                                                  const PageEdgeSet* edges) {
  return run_logged("JW_UnfoldPage2HalfByEdgeOnManual_W", [&] {
    if (edges == nullptr) throw Failure(JW_ERR_ARGUMENT, "missing edge record");
    return unfold_halves(source, base_left, base_right, target_left, target_right, param, edges);
  });
}
