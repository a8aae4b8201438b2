// Finding an open book's mask, its gutter, outer edges and the curved top and bottom page edges.
#include "spread_edges.h"

#include "components.h"
#include "curve.h"
#include "day_log.h"
#include "edge_refine.h"
#include "frame_cut.h"
#include "outline_gaps.h"
#include "paper_mask.h"
#include "side_by_side.h"
#include "unfold.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

namespace jwapp {
namespace {

constexpr int kWorkingSide = 800;
constexpr int kControlPoints = 12;
// Width over height a book's outline has at least, lying open, and with its pages curled up
// steeply at the binding.
constexpr double kBookAspect = 0.8, kCurledBookAspect = 0.55;
// How much wider than its twin a page of one book may be.
constexpr float kWidestPageRatio = 1.3f;
// Working pixels an edge outline's thin line may break off short of the rest of it.
constexpr int kOutlineBreak = 8;
// How much wider than its twin a page may lie between the outer edges where the gutter is first
// looked for: as far as twin pages may differ before they are unrolled, wider than a sound
// spread's, so that a photo of a page beside a strip of its facing page keeps its gutter by the
// strip instead of taking a dip in the page's print for it.
constexpr float kFirstGutterRatio = 1.6f;

// Whether a region meeting the top (or bottom) row of the picture is a book leaving the
// frame there: it meets the row in one unbroken run, and at each end of the run its outline
// goes on from the frame smoothly (the cut page edge) or only for a narrow wedge (the outer
// edge of a leaning book). A lit patch of bed below the book meets the frame in a run whose
// ends step up onto the book's page edge.
bool leaves_frame(const cv::Mat& region, bool top) {
  std::vector<int> gap(region.cols, -1);  // rows between the frame and the region per column
  for (int x = 0; x < region.cols; ++x)
    for (int k = 0; k < region.rows && gap[x] < 0; ++k)
      if (region.at<uchar>(top ? k : region.rows - 1 - k, x)) gap[x] = k;
  int first = -1, last = -1, runs = 0;
  for (int x = 0; x < region.cols; ++x)
    if (gap[x] == 0) {
      runs += x == 0 || gap[x - 1] != 0;
      if (first < 0) first = x;
      last = x;
    }
  if (runs != 1) return false;
  const int step = 3, smooth = std::max(2, region.rows / 100), wedge = region.rows / 8;
  auto goes_on = [&](int end, int direction) {
    int beyond = 0;
    for (int x = end + direction; x >= 0 && x < region.cols && gap[x] >= 0; x += direction) ++beyond;
    return beyond <= std::max(wedge, step) || gap[end + step * direction] <= smooth;
  };
  return goes_on(first, -1) && goes_on(last, 1);
}

// Share of the picture's border that a region covers: a book lies inside the frame with
// bed around it, a region that has leaked into a light bed pattern runs along the border.
// A book too large for the frame leaves it at the top or the bottom, and meets no other
// side: that run is no leak and is not counted. One too tall for the frame leaves it at both
// and meets no side: its runs count half, enough to tell the reading of it holding least bed
// beside it along the frame, not so much as to take it for a leak.
double border_share(const cv::Mat& region) {
  const cv::Mat sides[4] = {region.row(0), region.row(region.rows - 1), region.col(0).t(),
                            region.col(region.cols - 1).t()};
  int covered[4], total = 0;
  for (int i = 0; i < 4; ++i) total += covered[i] = cv::countNonZero(sides[i]);
  for (int i = 0; i < 2; ++i)
    if (covered[i] == total && total > 0 && leaves_frame(region, i == 0)) total = 0;
  double share = double(total) / (2.0 * (region.rows + region.cols));
  if (covered[0] > 0 && covered[1] > 0 && covered[0] + covered[1] == total && leaves_frame(region, true) &&
      leaves_frame(region, false))
    share /= 2;
  return share;
}

// The mask's holes filled with the top and bottom rows of the picture taken as outline: where
// the frame cuts a book it has no edge, and in a cue that follows outlines the strip of page
// between the last text line and the frame would stay open.
cv::Mat fill_holes_to_frame(const cv::Mat& mask) {
  cv::Mat closed = mask.clone();
  closed.row(0).setTo(255);
  closed.row(closed.rows - 1).setTo(255);
  cv::Mat filled = fill_holes(closed);
  filled.row(1).copyTo(filled.row(0));
  filled.row(filled.rows - 2).copyTo(filled.row(filled.rows - 1));
  return filled;
}

// The median of a float picture under a mask; 0 when the mask is empty.
float median_under(const cv::Mat& values, const cv::Mat& mask) {
  std::vector<float> under;
  for (int y = 0; y < values.rows; ++y)
    for (int x = 0; x < values.cols; ++x)
      if (mask.at<uchar>(y, x)) under.push_back(values.at<float>(y, x));
  if (under.empty()) return 0;
  std::nth_element(under.begin(), under.begin() + under.size() / 2, under.end());
  return under[under.size() / 2];
}

// The book without the lit bed one cue took for paper: under light falling off across a light
// bed, a cue's single threshold passes the bed nearest the lamp, and the book's outline bulges
// into it. Each thick part of the book that another cue's own book leaves out is looked at: it
// is bed when it shows no print, looks like the bed beside it rather than the paper beside it,
// and the page's edge runs between it and that paper, not between it and the bed. Paper the
// falling light darkens to the bed's shade holds print, or meets the bed at the page's edge.
cv::Mat without_lit_bed(const cv::Mat& small, cv::Mat book, const std::vector<cv::Mat>& others) {
  const cv::Mat thick = cv::getStructuringElement(cv::MORPH_RECT, {7, 7});
  const cv::Mat beside = cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9});
  const cv::Mat ring = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
  const cv::Mat inner = cv::getStructuringElement(cv::MORPH_RECT, {15, 15});
  const int least = std::max(16, cv::countNonZero(book) / 400), margin = 8;
  // Print, colour and steps are made only for a book that has such a part: most have none.
  cv::Mat ink, step;
  std::vector<cv::Mat> colour;
  auto prepare = [&] {
    if (!ink.empty()) return;
    ink = ink_inside(small, book);
    cv::split(small, colour);
    for (cv::Mat& channel : colour) channel.convertTo(channel, CV_32F);
    cv::Mat gray, dx, dy;
    cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(gray, gray, {3, 3}, 0);
    cv::Sobel(gray, dx, CV_32F, 1, 0);
    cv::Sobel(gray, dy, CV_32F, 0, 1);
    cv::magnitude(dx, dy, step);
  };
  for (const cv::Mat& other : others) {
    cv::Mat extra = book & ~other, labels, stats, centres;
    cv::morphologyEx(extra, extra, cv::MORPH_OPEN, thick);
    if (cv::countNonZero(extra) < least) continue;
    const int parts = label_parts(extra, labels, stats, centres);
    for (int i = 1; i < parts; ++i) {
      if (stats.at<int>(i, cv::CC_STAT_AREA) < least) continue;
      prepare();
      // Each part is looked at in its own box with room for the paper and the bed beside it.
      const cv::Rect box =
          cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT) - margin, stats.at<int>(i, cv::CC_STAT_TOP) - margin,
                   stats.at<int>(i, cv::CC_STAT_WIDTH) + 2 * margin,
                   stats.at<int>(i, cv::CC_STAT_HEIGHT) + 2 * margin) &
          cv::Rect(0, 0, small.cols, small.rows);
      const cv::Mat part = labels(box) == i;
      cv::Mat in_book = book(box);
      auto median_colour = [&](const cv::Mat& mask) {
        return cv::Vec3f(median_under(colour[0](box), mask), median_under(colour[1](box), mask),
                         median_under(colour[2](box), mask));
      };
      // Print is looked for away from the part's border: beside bright paper the bed itself
      // is dark enough against its surroundings to pass for print.
      cv::Mat core, around, edge;
      cv::erode(part, core, inner);
      if (cv::countNonZero(ink(box) & core) > cv::countNonZero(core) / 100) continue;
      cv::dilate(part, around, beside);
      const cv::Mat paper = around & other(box) & ~part, bed = around & ~in_book;
      if (cv::countNonZero(paper) < least / 4 || cv::countNonZero(bed) < least / 4) continue;
      const cv::Vec3f seen = median_colour(part);
      if (cv::norm(seen - median_colour(bed), cv::NORM_L1) >= cv::norm(seen - median_colour(paper), cv::NORM_L1))
        continue;
      cv::dilate(part, edge, ring);
      edge &= ~part;
      if (median_under(step(box), edge & paper) > 2 * median_under(step(box), edge & bed)) in_book.setTo(0, part);
    }
  }
  return book;
}

// Long thin runs of print reaching down the picture: no text line runs so, but the outer edge
// of a page does where it meets a bed lit as brightly as the paper.
cv::Mat long_upright_lines(const cv::Mat& print) {
  cv::Mat labels, stats, centres, lines = cv::Mat::zeros(print.size(), CV_8U);
  const int parts = label_parts(print, labels, stats, centres);
  for (int i = 1; i < parts; ++i) {
    const int height = stats.at<int>(i, cv::CC_STAT_HEIGHT), width = stats.at<int>(i, cv::CC_STAT_WIDTH);
    if (height >= print.rows / 6 && width <= height / 2 && stats.at<int>(i, cv::CC_STAT_AREA) <= 4 * height)
      lines.setTo(255, labels == i);
  }
  return lines;
}

// A cue's paper without the lit bed it joins to a page past the page's outer edge: in dim light
// a bed lit as brightly as the paper passes every cue's threshold, so no cue sees the book apart
// from it (as without_lit_bed needs), and its colour lies between the paper's and the darker
// bed's. The page's edge shows there as a long line of print: the mask is cut along such lines,
// and each part cut off that holds no print away from its border (the bed's flecks are few) is
// bed. A page's margin beside its edge stays joined to its print; strips of the book block's
// side are too narrow to have a core.
cv::Mat without_bed_past_lines(const cv::Mat& mask, const cv::Mat& print, const cv::Mat& lines) {
  if (cv::countNonZero(lines & mask) == 0) return mask;
  cv::Mat cut, labels, stats, centres, core, touching;
  cv::dilate(lines, cut, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::dilate(cut, touching, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  cut = mask & ~cut;
  const int least = std::max(16, cv::countNonZero(mask) / 400);
  const int parts = label_parts(cut, labels, stats, centres);
  cv::Mat kept = mask.clone();
  for (int i = 1; i < parts; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) < least) continue;
    const cv::Mat part = labels == i;
    if (cv::countNonZero(part & touching) == 0) continue;
    cv::erode(part, core, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
    if (cv::countNonZero(core) == 0 || cv::countNonZero(print & core) > cv::countNonZero(core) / 100) continue;
    kept.setTo(0, part);
  }
  return kept;
}

// Two facing pages that a cue sees apart, split by the dark valley of their gutter wider than the
// mask's closing bridges, joined into one book: large regions side by side over most of their
// height, of a page's twin size, with only a narrow gap between them, which is filled row by row.
std::vector<cv::Mat> facing_pages_joined(const std::vector<std::vector<cv::Point>>& contours, cv::Size size) {
  std::vector<std::size_t> large;
  for (std::size_t i = 0; i < contours.size(); ++i)
    if (cv::contourArea(contours[i]) >= 0.03 * size.area()) large.push_back(i);
  std::vector<cv::Mat> joined;
  const int widest_gap = std::max(4, size.width / 10);
  for (std::size_t a = 0; a < large.size(); ++a)
    for (std::size_t b = 0; b < large.size(); ++b) {
      const cv::Rect left = cv::boundingRect(contours[large[a]]), right = cv::boundingRect(contours[large[b]]);
      if (a == b || left.x + left.width / 2 >= right.x + right.width / 2) continue;
      const int overlap = std::min(left.br().y, right.br().y) - std::max(left.y, right.y);
      if (overlap < 0.7 * std::min(left.height, right.height) ||
          std::min(left.height, right.height) < 0.85 * std::max(left.height, right.height) ||
          std::min(left.width, right.width) < 0.5 * std::max(left.width, right.width))
        continue;
      cv::Mat one = cv::Mat::zeros(size, CV_8U), other = cv::Mat::zeros(size, CV_8U);
      cv::drawContours(one, contours, int(large[a]), 255, cv::FILLED);
      cv::drawContours(other, contours, int(large[b]), 255, cv::FILLED);
      cv::Mat book = one | other;
      int bridged = 0, rows = 0;
      for (int y = std::max(left.y, right.y); y < std::min(left.br().y, right.br().y); ++y) {
        const uchar *in_one = one.ptr<uchar>(y), *in_other = other.ptr<uchar>(y);
        int end = -1, start = -1;
        for (int x = size.width - 1; x >= 0 && end < 0; --x)
          if (in_one[x]) end = x;
        for (int x = 0; x < size.width && start < 0; ++x)
          if (in_other[x]) start = x;
        if (end < 0 || start < 0) continue;
        ++rows;
        if (start > end && start - end <= widest_gap) {
          book.row(y).colRange(end, start + 1).setTo(255);
          ++bridged;
        }
      }
      if (rows > 0 && bridged >= 0.7 * rows) joined.push_back(book);
    }
  return joined;
}

// Where a region's rim is looked at for print: away from the frame, where print runs into a cut
// edge, and from the hands.
cv::Mat rim_looked_at(const cv::Mat& hands) {
  cv::Mat away;
  cv::dilate(hands, away, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
  away = ~away;
  const int frame = 8;
  away.rowRange(0, frame).setTo(0);
  away.rowRange(away.rows - frame, away.rows).setTo(0);
  away.colRange(0, frame).setTo(0);
  away.colRange(away.cols - frame, away.cols).setTo(0);
  return away;
}

// Share of a region's rim along its outer sides, a few pixels inside its outline where it is
// looked at, that is print: a page's outline runs round its margins; a cue that closed an
// outline only round a page's print (the page's own edge against the bed too faint or broken)
// has its outline along the lines' ends. Pages curled up steeply crowd their print to the fold,
// so the rim beside the binding is not looked at.
constexpr double kPrintAlongRim = 0.1;
double print_along_rim(const cv::Mat& region, const cv::Mat& ink, const cv::Mat& looked_at) {
  cv::Mat outer, inner;
  cv::erode(region, outer, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  cv::erode(region, inner, cv::getStructuringElement(cv::MORPH_RECT, {13, 13}));
  cv::Mat rim = outer & ~inner & looked_at;
  const cv::Rect box = cv::boundingRect(region);
  rim.colRange(std::min(rim.cols, box.x + box.width / 5), std::max(0, box.br().x - box.width / 5)).setTo(0);
  const int all = cv::countNonZero(rim);
  return all == 0 ? 0 : double(cv::countNonZero(rim & ink)) / all;
}

// Whether hands lie over a region or against its rim: the cues' paper is taken without them.
bool hands_touch(const cv::Mat& region, const cv::Mat& hands) {
  if (hands.empty()) return false;
  cv::Mat touching;
  cv::dilate(region, touching, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  return cv::countNonZero(hands & touching) > 0;
}

// What the book is looked for in, whatever shape it is looked for in: the paper cues (masks),
// the hands over them, the print, the rim not hidden by the hands, and the outlines of each
// cue's paper with the gutter's dark valley bridged and the hands taken away.
struct BookCues {
  cv::Mat print, hands, looked_at, lines;
  std::vector<cv::Mat> masks;
  std::vector<std::vector<std::vector<cv::Point>>> outlines;
};

// A cue's paper made ready to fill: without the bed past the page's edge, small gaps closed.
cv::Mat ready_to_fill(const cv::Mat& paper, const BookCues& cues) {
  cv::Mat mask = without_bed_past_lines(paper, cues.print, cues.lines);
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, {std::max(3, paper.cols / 30), 3}));
  return mask;
}

std::vector<std::vector<cv::Point>> outlines_of(const cv::Mat& filled) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(filled, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return contours;
}

BookCues book_cues(const cv::Mat& small) {
  BookCues cues;
  cues.print = ink_inside(small, cv::Mat(small.size(), CV_8U, cv::Scalar(255)));
  cues.masks = paper_masks(small, &cues.hands);
  cues.looked_at = rim_looked_at(cues.hands);
  cues.lines = long_upright_lines(cues.print);
  cues.outlines.resize(cues.masks.size());
  std::vector<std::function<void()>> looks;
  for (std::size_t i = 0; i < cues.masks.size(); ++i)
    looks.push_back([&, i] {
      cues.outlines[i] = outlines_of(fill_holes_to_frame(ready_to_fill(cues.masks[i] & ~cues.hands, cues)));
    });
  side_by_side(looks);
  return cues;
}

// The book: the largest paper region of the cues' outlines that stays clear of the picture
// border. votes counts per pixel the paper cues that see paper there, out of cue_count. Only
// cues whose own book stays clear of the border vote, as one that leaked into a lit bed sees
// paper beyond the book; when none does (print running into a cut edge breaks every run along
// the frame), all do.
cv::Mat book_mask(const cv::Mat& small, const BookCues& cues, cv::Mat& votes, int& cue_count, double least_aspect) {
  const std::vector<cv::Mat>& masks = cues.masks;
  const cv::Mat &print = cues.print, &looked_at = cues.looked_at;
  // Each cue's book: its region of the best score, looked for in every cue at once.
  struct CueBook {
    double score = 0, area = 0;
    bool clear = false, printed = false;
    cv::Mat region;
  };
  // And each cue's book of two facing pages it sees apart, taken only where no cue sees a book
  // clear of the frame in one piece.
  std::vector<CueBook> books(masks.size()), joined_books(masks.size());
  std::vector<std::function<void()>> looks;
  const auto book_of = [&](const std::vector<std::vector<cv::Point>>& contours) {
    CueBook book;
    for (const auto& c : contours) {
      double area = cv::contourArea(c);
      cv::Rect box = cv::boundingRect(c);
      // A book is about as wide as tall or wider, or as narrow as its pages curled up at the
      // binding make it, and covers a good part of the frame.
      if (box.width < box.height * least_aspect || area < 0.08 * small.total()) continue;
      cv::Mat region = cv::Mat::zeros(small.size(), CV_8U);
      cv::drawContours(region, std::vector<std::vector<cv::Point>>{c}, -1, 255, cv::FILLED);
      const double share = border_share(region), score = area * (1.0 - 2.0 * share);
      if (score > book.score)
        book = {score, area, share == 0, print_along_rim(region, print, looked_at) > kPrintAlongRim, region};
    }
    return book;
  };
  for (std::size_t i = 0; i < masks.size(); ++i)
    looks.push_back([&, i] {
      const std::vector<std::vector<cv::Point>>& contours = cues.outlines[i];
      CueBook& book = books[i] = book_of(contours);
      // An edge outline that closed round no book but the print, or round none, or round a book
      // that fingers lie over, may be the page's own outline left open: under the fingers, along
      // a foot as dark as the bed, or over a short stretch of edge too faint against the bed.
      // Closed, it is taken where it gives more paper: the margin below fingers over an outer
      // edge, open to the bed through the hand, is left out of the book as first closed, though
      // its print along the rim is too sparse to tell.
      const bool fingered = book.score > 0 && hands_touch(book.region, cues.hands);
      if (i % kPaperCues == kEdgeOutlineCue && (book.score == 0 || book.printed || fingered)) {
        // Breaks of a few pixels in the thin outline bridged, as where a foot beyond the frame
        // leaves it at the binding's V: through one the margin stays open to the bed.
        cv::Mat paper = with_breaks_bridged(ready_to_fill(with_hand_rim(masks[i], cues.hands), cues), kOutlineBreak);
        if (book.score == 0 || book.printed) paper = with_short_gaps_bridged(paper);
        CueBook closed =
            book_of(outlines_of(fill_holes_to_frame(with_foot_bridged(paper)) & ~hands_with_rim(cues.hands)));
        if (closed.score > 0 && !closed.printed && (book.score == 0 || book.printed || closed.area > book.area))
          book = std::move(closed);
      }
      if (book.score > 0) return;
      CueBook& joined = joined_books[i];
      for (cv::Mat& region : facing_pages_joined(contours, small.size())) {
        const cv::Rect box = cv::boundingRect(region);
        const double area = cv::countNonZero(region);
        if (box.width < box.height * least_aspect || area < 0.08 * small.total()) continue;
        const double share = border_share(region), score = area * (1.0 - 2.0 * share);
        if (score > joined.score && print_along_rim(region, print, looked_at) <= kPrintAlongRim)
          joined = {score, area, share == 0, false, region};
      }
    });
  side_by_side(looks);
  // A book whose outer sides run along print is the print of a page whose outline a cue could
  // not close: it gives way to a book of paper at least as large that another cue sees.
  double paper = 0;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    if (!books[i].printed) paper = std::max(paper, books[i].area);
    paper = std::max(paper, joined_books[i].area);
  }
  for (CueBook& book : books)
    if (book.printed && book.area <= paper) book = {};
  if (std::none_of(books.begin(), books.end(), [](const CueBook& book) { return book.clear; }))
    for (std::size_t i = 0; i < masks.size(); ++i)
      if (joined_books[i].score > books[i].score) books[i] = std::move(joined_books[i]);
  // The best of all, the first cue's where two score alike.
  cv::Mat best;
  double best_score = 0;
  votes = cv::Mat::zeros(small.size(), CV_8U);
  cue_count = 0;
  std::vector<cv::Mat> clear_books;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    if (books[i].score > best_score) best_score = books[i].score, best = books[i].region;
    if (books[i].clear) {
      cv::add(votes, cv::Scalar(1), votes, masks[i]);
      ++cue_count;
      clear_books.push_back(books[i].region);
    }
  }
  if (cue_count == 0) {
    for (const cv::Mat& paper : masks) cv::add(votes, cv::Scalar(1), votes, paper);
    cue_count = int(masks.size());
  }
  return best.empty() ? best : without_lit_bed(small, best, clear_books);
}

// The book's outline with the hands that lie over it: a hand holding the book open hides its
// margin and often its outer edge, and the book without it has a notch there whose rim the
// corners would be read on. What of a hand lies within the book's convex outline is taken as
// book; the rest of the hand, reaching in from beyond the book, is not.
cv::Mat outline_under_hands(const cv::Mat& book, const cv::Mat& hands) {
  if (!hands_touch(book, hands)) return book;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(book.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  if (contours.empty()) return book;
  const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
    return cv::contourArea(a) < cv::contourArea(b);
  });
  std::vector<cv::Point> hull;
  cv::convexHull(*largest, hull);
  cv::Mat inside = cv::Mat::zeros(book.size(), CV_8U);
  cv::fillConvexPoly(inside, hull, 255);
  return book | (hands & inside);
}

// The book's outline with a shade's channel up its gutter taken as paper: in dim light the
// gutter's shade can fall below every cue's paper from the top or bottom edge far into the book,
// and the fold would be looked for on no paper there and its end read at the channel's head. A
// channel is a gap narrower than a tenth of the book between paper either side of it, row by
// row, reaching a third of the book's height into it, far deeper than a pinch at the binding
// (a fifth at most) or a wedge of bed beside a hand, in the book's middle two fifths where its
// gutter is looked for. Where the channel widens further in, what is left of it is closed off
// as a hole and filled.
cv::Mat with_gutter_channel(const cv::Mat& mask) {
  const cv::Rect box = cv::boundingRect(mask);
  cv::Mat closed, labels, stats, centres;
  // Nothing beyond the picture is paper: a gap between the book and the frame is no channel.
  cv::morphologyEx(mask, closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, {std::max(3, box.width / 10) | 1, 1}), {-1, -1}, 1,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
  const int parts = label_parts(closed & ~mask, labels, stats, centres);
  cv::Mat book = mask.clone();
  bool channel = false;
  for (int i = 1; i < parts; ++i) {
    const double across = (centres.at<double>(i, 0) - box.x) / box.width;
    if (stats.at<int>(i, cv::CC_STAT_HEIGHT) > box.height / 3 && across > 0.3 && across < 0.7)
      book.setTo(255, labels == i), channel = true;
  }
  return channel ? fill_holes(book) : book;
}

struct Profile {
  std::vector<float> top, bottom;  // per column; -1 where the book is absent
  int first = 0, last = -1;        // columns of the book
};

Profile column_profile(const cv::Mat& mask) {
  Profile profile;
  profile.top.assign(mask.cols, -1);
  profile.bottom.assign(mask.cols, -1);
  for (int x = 0; x < mask.cols; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < mask.rows; ++y)
      if (mask.at<uchar>(y, x)) {
        if (top < 0) top = y;
        bottom = y;
      }
    if (top >= 0 && bottom - top > mask.rows / 10) {
      profile.top[x] = float(top);
      profile.bottom[x] = float(bottom);
      if (profile.last < 0) profile.first = x;
      profile.last = x;
    }
  }
  return profile;
}

float median_around(const std::vector<float>& values, int at, int half) {
  std::vector<float> window;
  for (int i = std::max(0, at - half); i <= std::min(int(values.size()) - 1, at + half); ++i)
    if (values[i] >= 0) window.push_back(values[i]);
  if (window.empty()) return -1;
  std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
  return window[window.size() / 2];
}

float x_on_line(const Line& line, float y) {
  if (std::abs(line.direction.y) < 1e-6f) return line.point.x;
  return line.point.x + (y - line.point.y) * line.direction.x / line.direction.y;
}

// The gutter's first estimate (working columns), and the columns it was looked for between.
struct FirstGutter {
  int column = 0, nearest = 0, furthest = 0;
};

// The gutter: in the middle of the book, where the paper is darkest (it bends away from
// the light) and the pages are lowest (their apparent height dips). It is taken only where it
// leaves the pages between the outer edges as alike as twin pages may lie: fingers over a margin
// widen the outline to one side, and print beside a fold that steps from a shaded page to a lit
// one dips deeper than the fold itself.
FirstGutter find_gutter(const cv::Mat& small, const cv::Mat& mask, const Profile& profile, const Line& left,
                        const Line& right) {
  cv::Mat gray;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  int width = profile.last - profile.first;
  int from = profile.first + int(0.3 * width), to = profile.first + int(0.7 * width);
  std::vector<double> gray_level, height;
  for (int x = from; x <= to; ++x) {
    // A column the outline leaves out (a shade's channel into the book) has no paper to read:
    // not dark, and as high as the column before it.
    if (profile.top[x] < 0) {
      gray_level.push_back(255);
      height.push_back(height.empty() ? -1 : height.back());
      continue;
    }
    int top = int(profile.top[x]), bottom = int(profile.bottom[x]);
    int a = top + (bottom - top) / 5, b = bottom - (bottom - top) / 5;
    double sum = 0;
    int count = 0;
    for (int y = a; y <= b; ++y)
      if (mask.at<uchar>(y, x)) sum += gray.at<uchar>(y, x), ++count;
    gray_level.push_back(count ? sum / count : 255);
    height.push_back(profile.bottom[x] - profile.top[x]);
  }
  const auto first_height = std::find_if(height.begin(), height.end(), [](double h) { return h >= 0; });
  if (first_height != height.end()) std::fill(height.begin(), first_height, *first_height);
  // Both cues are local dips: how far a column lies below the median of its neighbourhood.
  const int reach = std::max(3, width / 20);
  auto dip = [&](const std::vector<double>& v) {
    std::vector<double> out(v.size());
    for (int i = 0; i < int(v.size()); ++i) {
      std::vector<double> window(v.begin() + std::max(0, i - reach),
                                 v.begin() + std::min(int(v.size()), i + reach + 1));
      std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
      out[i] = std::max(0.0, window[window.size() / 2] - v[i]);
    }
    double top = *std::max_element(out.begin(), out.end());
    if (top > 0)
      for (double& d : out) d /= top;
    return out;
  };
  std::vector<double> darkness = dip(gray_level), lowness = dip(height);
  const int centre = (profile.first + profile.last) / 2;
  const float middle_row = (median_around(profile.top, centre, 5) + median_around(profile.bottom, centre, 5)) / 2;
  const float outer_left = x_on_line(left, middle_row), book = x_on_line(right, middle_row) - outer_left;
  const int nearest = int(std::ceil(outer_left + book / (1 + kFirstGutterRatio)));
  const int furthest = int(std::floor(outer_left + book * kFirstGutterRatio / (1 + kFirstGutterRatio)));
  int best = std::clamp((nearest + furthest) / 2, from, to);
  double best_score = -1;
  for (int i = std::max(0, nearest - from); i < std::min(int(darkness.size()), furthest - from + 1); ++i) {
    if (profile.top[from + i] < 0) continue;
    double score = 2 * darkness[i] + lowness[i];
    if (score > best_score) best_score = score, best = from + i;
  }
  return {best, nearest, furthest};
}

// The fold's shading valley in one band of rows: the darkest column near the first
// estimate, to a fraction of a pixel.
// Crowded: pages curled up steeply at the binding, whose print crowds beside the fold.
constexpr double kShadedFold = 0.7;
// How far above a column the light of the paper beside it may lie and still be the floor of
// the same valley, as a share of the column's light.
constexpr double kFloorRise = 0.03;
struct Valley {
  cv::Point2f at;
  bool shaded = false;  // its floor well below the paper either side
  float floor = 0;      // half the width of its flat floor, columns
};

// Lean: the columns' shift per row from the band's middle row, following a fold that leans.
std::optional<Valley> valley_in_band(const cv::Mat& gray, const cv::Mat& mask, int centre, int reach, int y0, int y1,
                                     bool crowded, float lean, bool flat_floors) {
  // Each column's mean level, or its median where print crowds beside the fold: a mean
  // would take the crowded print for the fold's valley.
  std::vector<double> level;
  std::vector<uchar> paper;
  const float middle_row = float(y0 + y1) / 2;
  // The lean's shift of each row, the same for every column.
  const int first = std::max(0, y0), last = std::min(gray.rows - 1, y1);
  std::vector<int> shift;
  for (int y = first; y <= last; ++y) shift.push_back(int(std::lround(lean * (float(y) - middle_row))));
  for (int column = centre - reach; column <= centre + reach; ++column) {
    paper.clear();
    for (int y = first; y <= last; ++y) {
      const int x = column + shift[std::size_t(y - first)];
      if (x < 0 || x >= gray.cols) return std::nullopt;
      if (mask.at<uchar>(y, x)) paper.push_back(gray.at<uchar>(y, x));
    }
    // A band outside the book's rows (its outline has no top or bottom at the first
    // estimate) holds no paper at all.
    if (paper.empty() || int(paper.size()) < (y1 - y0) / 2) return std::nullopt;
    if (crowded) {
      std::nth_element(paper.begin(), paper.begin() + long(paper.size() / 2), paper.end());
      level.push_back(paper[paper.size() / 2]);
    } else {
      double sum = 0;
      for (uchar v : paper) sum += v;
      level.push_back(sum / double(paper.size()));
    }
  }
  // Smoothed over a few columns so a letter stroke next to the fold cannot win.
  std::vector<double> smooth(level.size());
  for (int i = 0; i < int(level.size()); ++i) {
    double sum = 0;
    int count = 0;
    for (int j = std::max(0, i - 2); j <= std::min(int(level.size()) - 1, i + 2); ++j) sum += level[j], ++count;
    smooth[i] = sum / count;
  }
  // The fold is the deepest valley between lighter paper on both sides: under light falling
  // off across the book the darkest column is merely the one furthest from the lamp. The walls
  // are looked for further out than the fold's shadow reaches, and nearer than the next page.
  // With flat floors they are counted from the ends of the floor a column lies on: a page
  // curled up steeply and turned from the lamp lies dark and flat up to the fold, and walls
  // counted from each column of such a floor stand on the floor itself. A floor wider than
  // both walls is a page's dim paper, not a valley's.
  const int wall = std::max(3, reach / 7), n = int(smooth.size());
  auto floor_ends = [&](int i) {
    int from = i, to = i;
    if (!flat_floors) return std::pair{from, to};
    const double level = smooth[i] * (1 + kFloorRise);
    while (from > 0 && smooth[from - 1] <= level) --from;
    while (to + 1 < n && smooth[to + 1] <= level) ++to;
    return std::pair{from, to};
  };
  int best = -1, floor_from = 0, floor_to = 0;
  double deepest = 0;
  for (int i = wall; i + wall < n; ++i) {
    const auto [from, to] = floor_ends(i);
    if (from < wall || to + wall >= n || to - from > 2 * wall) continue;
    const double left = *std::max_element(smooth.begin() + from - wall, smooth.begin() + from);
    const double right = *std::max_element(smooth.begin() + to + 1, smooth.begin() + to + wall + 1);
    const double depth = std::min(left, right) - smooth[i];
    if (depth > deepest) deepest = depth, best = i, floor_from = from, floor_to = to;
  }
  if (best < 0) return std::nullopt;
  double offset = 0;
  if (floor_to > floor_from) {
    // The darkest column wanders along a flat floor from band to band; its middle does not.
    best = (floor_from + floor_to) / 2;
    offset = (floor_from + floor_to) % 2 == 0 ? 0.0 : 0.5;
  } else {
    const double a = smooth[best - 1], b = smooth[best], c = smooth[best + 1];
    if (a - 2 * b + c > 1e-9) offset = 0.5 * (a - c) / (a - 2 * b + c);
  }
  // Pages curled up at the binding turn from the light into it: its floor is about half as light
  // as the paper either side, where a sheet's print, rules or falling light leave four fifths.
  const double lighter = std::min(*std::max_element(smooth.begin(), smooth.begin() + best),
                                  *std::max_element(smooth.begin() + best + 1, smooth.end()));
  return Valley{{float(centre - reach + best + offset), float(y0 + y1) / 2},
                smooth[best] <= kShadedFold * lighter,
                float(floor_to - floor_from) / 2};
}

// The points that agree on one line: of the lines through two of them, the one most others
// lie near. A letter or a bed pattern caught in a band, or print reaching the page's side
// where the mask is broken, gives stray points that a least-squares fit would follow.
std::vector<cv::Point2f> agreeing_points(const std::vector<cv::Point2f>& points, float distance) {
  const auto near = [&](const cv::Point2f& p, const cv::Point2f& through, const cv::Point2f& direction, float length) {
    const cv::Point2f d = p - through;
    return std::abs(d.x * direction.y - d.y * direction.x) / length <= distance;
  };
  // Lines through a few dozen of the points are enough to find the one most agree on. Each is
  // only counted: the points of the first line most agree on are gathered once, at the end.
  const std::size_t step = std::max<std::size_t>(1, points.size() / 40);
  std::size_t most = 0, best_i = 0, best_j = 0;
  for (std::size_t i = 0; i < points.size(); i += step)
    for (std::size_t j = i + step; j < points.size(); j += step) {
      const cv::Point2f direction = points[j] - points[i];
      const float length = std::hypot(direction.x, direction.y);
      if (length < 1e-3f) continue;
      std::size_t count = 0;
      for (const cv::Point2f& p : points) count += near(p, points[i], direction, length);
      if (count > most) most = count, best_i = i, best_j = j;
    }
  std::vector<cv::Point2f> best;
  if (most == 0) return best;
  const cv::Point2f direction = points[best_j] - points[best_i];
  const float length = std::hypot(direction.x, direction.y);
  for (const cv::Point2f& p : points)
    if (near(p, points[best_i], direction, length)) best.push_back(p);
  return best;
}

// The median of each column of a gray picture, as one row.
cv::Mat column_medians(const cv::Mat& gray) {
  cv::Mat medians(1, gray.cols, CV_64F);
  std::vector<uchar> column(gray.rows);
  for (int x = 0; x < gray.cols; ++x) {
    for (int y = 0; y < gray.rows; ++y) column[y] = gray.at<uchar>(y, x);
    std::nth_element(column.begin(), column.begin() + gray.rows / 2, column.end());
    medians.at<double>(x) = column[gray.rows / 2];
  }
  return medians;
}

// The fold's valley across a band of rows of the full picture (its middle row and height in
// working pixels), to a fraction of a pixel: the darkest column within ten working pixels of
// the first estimate, and further by half the width of the flat floor (working pixels) the bands
// found it on, at one of whose ends the fold lies. On pages curled up steeply and lit from one
// side the working picture's valley lies up to that far beside the fold, in the shaded page's
// print, while the full picture's darkest column lies at the fold itself. The columns follow
// that line from row to row, so a leaning fold stays in one of them. Returns the picture column
// at the middle row.
std::optional<float> fold_in_band(const cv::Mat& picture, const Line& fold, float middle, float band, float floor,
                                  double scale) {
  const int first = std::max(0, int((middle - band / 2) / scale));
  const int last = std::min(picture.rows, int((middle + band / 2) / scale));
  const int half = int((10 + floor) / scale), width = 2 * half + 1;
  if (last - first < 1) return std::nullopt;
  std::vector<int> starts;
  for (int y = first; y < last; ++y)
    starts.push_back(int(std::lround(x_on_line(fold, float(y * scale)) / scale)) - half);
  const auto [lowest, highest] = std::minmax_element(starts.begin(), starts.end());
  const cv::Rect box(*lowest, first, *highest - *lowest + width, last - first);
  if ((box & cv::Rect(0, 0, picture.cols, picture.rows)) != box) return std::nullopt;
  cv::Mat gray, along(last - first, width, CV_8U);
  cv::cvtColor(picture(box), gray, cv::COLOR_BGR2GRAY);
  for (int row = 0; row < along.rows; ++row)
    gray.row(row).colRange(starts[row] - *lowest, starts[row] - *lowest + width).copyTo(along.row(row));
  // Each column's paper down the band, unsmoothed: on a turned book one page's side of the
  // fold shades more widely than the other's, and smoothing would draw the minimum into it.
  // The median leaves out the print: ruled lines stopping short of the fold either side
  // darken the columns beside it in a mean.
  const cv::Mat level = column_medians(along);
  cv::Point darkest;
  cv::minMaxLoc(level, nullptr, nullptr, &darkest);
  const int i = darkest.x;
  if (i == 0 || i == level.cols - 1) return std::nullopt;
  const double a = level.at<double>(i - 1), b = level.at<double>(i), c = level.at<double>(i + 1);
  const double offset = a - 2 * b + c > 1e-9 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
  return float(x_on_line(fold, middle) / scale - half + i + offset);
}

// Narrower than nine tenths of its height: a book whose pages curl up steeply at the binding,
// or a single page.
bool is_narrow(const Profile& profile) {
  float top = float(profile.top.size()), bottom = 0;
  for (int x = profile.first; x <= profile.last; ++x)
    if (profile.top[x] >= 0) top = std::min(top, profile.top[x]), bottom = std::max(bottom, profile.bottom[x]);
  return profile.last - profile.first + 1 < 0.9f * (bottom - top + 1);
}

// How far a fold may lean beyond both outer edges, in columns per row: the binding lies parallel
// to them on the desk, and a camera tilted over the book leans the three towards one vanishing
// point, the fold's lean between theirs.
constexpr float kFoldLeanSlack = 0.05f;

bool leans_with(const Line& fold, const std::array<float, 2>& edge_leans) {
  const float lean = fold.direction.x / fold.direction.y;
  return lean >= std::min(edge_leans[0], edge_leans[1]) - kFoldLeanSlack &&
         lean <= std::max(edge_leans[0], edge_leans[1]) + kFoldLeanSlack;
}

// The points that agree on one line of a given lean (columns per row): those within distance of
// the line of that lean through the point most others lie near.
std::vector<cv::Point2f> agreeing_at_lean(const std::vector<cv::Point2f>& points, float lean, float distance) {
  const auto across = [&](const cv::Point2f& p) { return p.x - lean * p.y; };
  const auto near = [&](const cv::Point2f& p, const cv::Point2f& through) {
    return std::abs(across(p) - across(through)) <= distance;
  };
  // Counted through each point; the points near the first one most lie near are gathered once.
  std::size_t most = 0;
  const cv::Point2f* best_through = nullptr;
  for (const cv::Point2f& through : points) {
    std::size_t count = 0;
    for (const cv::Point2f& p : points) count += near(p, through);
    if (count > most) most = count, best_through = &through;
  }
  std::vector<cv::Point2f> best;
  if (best_through)
    for (const cv::Point2f& p : points)
      if (near(p, *best_through)) best.push_back(p);
  return best;
}

// The line of a given lean through the middle of points.
Line line_at_lean(const std::vector<cv::Point2f>& points, float lean) {
  cv::Point2f middle(0, 0);
  for (const cv::Point2f& p : points) middle += p;
  middle *= 1.f / float(points.size());
  const float length = std::hypot(lean, 1.f);
  return {middle, {lean / length, 1 / length}};
}

// The gutter as a line (working pixels), and whether most bands see it shaded as a binding is
// between pages curled up at it.
struct Fold {
  Line line;
  bool shaded = false;
};

// The gutter as a line (working pixels): the fold's valley followed band by band down the
// book, so that a book lying askew is split along its own fold. Edge leans: how far each of the
// book's outer edges leans, in columns per row.
Fold gutter_line(const cv::Mat& picture, const cv::Mat& small, const cv::Mat& mask, const Profile& profile,
                 const FirstGutter& first, const std::array<float, 2>& edge_leans, double scale) {
  const float lean = (edge_leans[0] + edge_leans[1]) / 2;
  const int column = first.column;
  cv::Mat gray;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  const float top = median_around(profile.top, column, 2), bottom = median_around(profile.bottom, column, 2);
  // The fold lies in the middle two fifths of the book wherever it leans.
  const int middle = (profile.first + profile.last) / 2, reach = std::max(4, (profile.last - profile.first) / 5);
  constexpr int kBands = 10;
  constexpr std::size_t kFloorBands = 7;  // of the bands, agreeing on a fold between walls beyond floors
  const bool crowded = is_narrow(profile);
  std::vector<cv::Point2f> valley, banded, shaded;
  std::vector<std::pair<cv::Point2f, float>> floors;
  // The valley band by band, each band's columns leaning from the book's middle row by lean.
  auto follow = [&](float lean, bool flat_floors) {
    valley.clear();
    shaded.clear();
    floors.clear();
    const float book_middle = (top + bottom) / 2;
    for (int band = 0; band < kBands; ++band) {
      float y0 = top + (bottom - top) * (0.1f + 0.8f * band / kBands);
      float y1 = top + (bottom - top) * (0.1f + 0.8f * (band + 1) / kBands);
      const int centre = middle + int(std::lround(lean * ((y0 + y1) / 2 - book_middle)));
      if (auto found = valley_in_band(gray, mask, centre, reach, int(y0), int(y1), crowded, lean, flat_floors)) {
        valley.push_back(found->at);
        floors.emplace_back(found->at, found->floor);
        if (found->shaded) shaded.push_back(found->at);
      }
    }
    // The fold is taken where at least half the bands agree on it.
    banded = valley;
    valley = agreeing_points(valley, 1.5f);
  };
  follow(0, false);
  // A book turned on the desk leans its fold across upright bands, which then cross the print
  // beside it: the bands are leaned as the book's outer edges lean, which the binding lies
  // parallel to on the desk.
  if (valley.size() < kBands / 2 && lean != 0) follow(lean, false);
  // Bands that agree on no valley between near walls may lie on a flat floor: the valley is
  // looked for again between walls beyond floors, and taken only where its fold leaves the
  // pages as alike as the first estimate's were looked for, and where most bands agree on it:
  // walls beyond floors also pass for a valley what the print or a dim page's shade leaves
  // between them, and a book outlined short of its dim foot gives a few such bands that agree.
  bool on_floors = false;
  if (valley.size() < kBands / 2) {
    for (const float leaning : {0.f, lean}) {
      follow(leaning, true);
      if (valley.size() >= kBands / 2 || lean == 0) break;
    }
    on_floors = true;
  }
  // Without agreement the fold is taken upright at the first estimate.
  std::optional<Line> fold;
  if (valley.size() >= kBands / 2) {
    cv::Vec4f fitted;
    cv::fitLine(valley, fitted, cv::DIST_L2, 0, 0.01, 0.01);
    fold = Line{{fitted[2], fitted[3]}, {fitted[0], fitted[1]}};
  }
  // Bands whose valley lies in the print beside the fold can agree on a line leaning far across
  // the book: then the fold is the line of the outer edges' lean most bands agree on.
  if (fold && !leans_with(*fold, edge_leans)) {
    valley = agreeing_at_lean(banded, lean, 1.5f);
    fold.reset();
    if (valley.size() >= kBands / 2) fold = line_at_lean(valley, lean);
  }
  const auto shaded_agreeing = std::count_if(valley.begin(), valley.end(), [&](const cv::Point2f& p) {
    return std::find(shaded.begin(), shaded.end(), p) != shaded.end();
  });
  if (fold && on_floors) {
    const float across = x_on_line(*fold, (top + bottom) / 2);
    if (valley.size() < kFloorBands || across < float(first.nearest) || across > float(first.furthest)) fold.reset();
  }
  if (!fold || std::abs(fold->direction.y) < 0.9f) return {{{float(column), top}, {0, 1}}, false};
  float widest_floor = 0;
  for (const auto& [at, floor] : floors)
    if (std::find(valley.begin(), valley.end(), at) != valley.end()) widest_floor = std::max(widest_floor, floor);
  // Each band again on the full picture, a few working pixels either side of the line.
  const float band = (bottom - top) * 0.8f / kBands;
  std::vector<cv::Point2f> fine;
  for (const cv::Point2f& p : valley)
    if (auto x = fold_in_band(picture, *fold, p.y, band, widest_floor, scale))
      fine.emplace_back(*x * float(scale), p.y);
  // A band whose darkest column lies on print or a finger beside the fold is left out of the fit.
  if (fine.size() >= 4)
    if (auto refined = fit_line_robust(agreeing_points(fine, 0.75f), 0.75f);
        refined && std::abs(refined->direction.y) >= 0.9f && leans_with(*refined, edge_leans))
      fold = refined;
  return {*fold, 2 * std::size_t(shaded_agreeing) > valley.size()};
}

// Pages curled up steeply at the binding rise on either side of it, and the book's outline
// pinches in to the binding between them: a notch in its top (or bottom) edge that the mask's
// closing bridged. The edge beside the fold is taken into the notch as far as the paper cues
// see the bed there; a notch is deepest at the fold and no deeper than a fifth of the book.
// Returns whether there was one.
bool follow_pinch(std::vector<float>& edge, const cv::Mat& votes, int needed, const Line& fold, const Profile& profile,
                  bool top) {
  const int width = profile.last - profile.first, reach = std::max(3, width / 10);
  const int centre = int(std::lround(x_on_line(fold, median_around(edge, int(fold.point.x), 2))));
  const float height = median_around(profile.bottom, centre, reach) - median_around(profile.top, centre, reach);
  const int limit = int(0.2f * height), step = top ? 1 : -1;
  if (centre - reach < 0 || centre + reach >= int(edge.size()) || limit < 3) return false;
  auto paper_at = [&](int x, int y) { return y >= 0 && y < votes.rows && votes.at<uchar>(y, x) >= needed; };
  std::vector<int> depth(std::size_t(2 * reach + 1), 0);
  for (int i = 0; i < int(depth.size()); ++i) {
    const int x = centre - reach + i;
    if (edge[x] < 0) continue;
    const int y0 = int(std::lround(edge[x]));
    int d = 0;
    while (d < limit && !(paper_at(x, y0 + step * d) && paper_at(x, y0 + step * (d + 1)))) ++d;
    // Never paper down the column: the fold's own shade, not the bed in a notch.
    depth[std::size_t(i)] = d < limit ? d : 0;
  }
  // The fold's own shade can keep the cues off the paper for a column or two, a lit bed for
  // a stretch of the edge: a notch is a V at half its depth at least a third as wide as deep.
  std::vector<int> smooth(depth.size(), 0);
  for (std::size_t i = 1; i + 1 < depth.size(); ++i) {
    std::array<int, 3> three{depth[i - 1], depth[i], depth[i + 1]};
    std::nth_element(three.begin(), three.begin() + 1, three.end());
    smooth[i] = three[1];
  }
  depth = smooth;
  const auto deepest = std::max_element(depth.begin(), depth.end());
  const int at = int(deepest - depth.begin());
  if (*deepest < 3 || std::abs(at - reach) > reach / 3) return false;
  int from = at, to = at;
  while (from > 0 && 2 * depth[std::size_t(from - 1)] >= *deepest) --from;
  while (to + 1 < int(depth.size()) && 2 * depth[std::size_t(to + 1)] >= *deepest) ++to;
  if (to - from + 1 < std::max(4, *deepest / 3)) return false;
  // Contained: the edge beyond it, a quarter of the window out either side, runs on the paper.
  const int quarter = int(depth.size()) / 4;
  const int outer = *std::max_element(depth.begin(), depth.begin() + quarter);
  const int other = *std::max_element(depth.end() - quarter, depth.end());
  // Shallower than a fortieth of the book, the pages' own dip at the fold places it well.
  if (4 * std::max(outer, other) > *deepest || *deepest < height / 40) return false;
  for (int i = at; i >= 0 && depth[std::size_t(i)] > 0; --i)
    edge[centre - reach + i] += float(step * depth[std::size_t(i)]);
  for (int i = at + 1; i < int(depth.size()) && depth[std::size_t(i)] > 0; ++i)
    edge[centre - reach + i] += float(step * depth[std::size_t(i)]);
  return true;
}

// Pages curled up so steeply that the book's outline dips to the binding over a stretch wider
// than the mask's closing bridges: on either side of the fold the edge peaks well outside the
// book from where it meets the fold, within a third of the book's width, and falls back towards
// the book's outer edge, or it leaves the frame there. A sheet curled up at both sides bows
// the other way, highest at its sides.
bool dips_at_fold(const std::vector<float>& edge, const Line& fold, const Profile& profile, int rows, bool top) {
  const int width = profile.last - profile.first, reach = std::max(3, width / 3);
  const int centre = int(std::lround(x_on_line(fold, median_around(edge, int(fold.point.x), 2))));
  const float at_fold = median_around(edge, centre, 1);
  if (at_fold < 0) return false;
  const float height = median_around(profile.bottom, centre, 2) - median_around(profile.top, centre, 2);
  auto outward = [&](float y) { return top ? at_fold - y : y - at_fold; };
  const float least = std::max(3.f, height / 40);
  for (const int side : {-1, 1}) {
    float most = -1;
    int at = centre;
    for (int x = centre + side; x >= profile.first && x <= profile.last; x += side)
      if (edge[x] >= 0 && outward(edge[x]) > most) most = outward(edge[x]), at = x;
    if (most < least || std::abs(at - centre) > reach) return false;
    const float end = median_around(edge, side < 0 ? profile.first + 2 : profile.last - 2, 2);
    if (!at_frame(edge[at], rows) && (end < 0 || outward(end) > most - least / 2)) return false;
  }
  return true;
}

// The gutter's ends: where its line meets the dip of the top and the bottom page edge.
std::pair<cv::Point2f, cv::Point2f> gutter_ends(const Line& fold, const Profile& profile) {
  auto end_on = [&](const std::vector<float>& edge) {
    float y = fold.point.y;
    for (int round = 0; round < 4; ++round) {
      int x = std::clamp(int(std::lround(x_on_line(fold, y))), 0, int(edge.size()) - 1);
      float found = median_around(edge, x, 1);
      if (found < 0) break;
      y = found;
    }
    return cv::Point2f(x_on_line(fold, y), y);
  };
  return {end_on(profile.top), end_on(profile.bottom)};
}

// One outer edge: the book's first (or last) columns row by row, fitted as a line.
std::optional<Line> outer_edge(const cv::Mat& mask, const Profile& profile, bool left) {
  int top = int(median_around(profile.top, (profile.first + profile.last) / 2, 5));
  int bottom = int(median_around(profile.bottom, (profile.first + profile.last) / 2, 5));
  std::vector<cv::Point2f> points;
  for (int y = top + (bottom - top) / 5; y <= bottom - (bottom - top) / 5; ++y) {
    const uchar* row = mask.ptr<uchar>(y);
    int x = -1;
    if (left) {
      for (int i = 0; i < mask.cols; ++i)
        if (row[i]) {
          x = i;
          break;
        }
    } else {
      for (int i = mask.cols - 1; i >= 0; --i)
        if (row[i]) {
          x = i;
          break;
        }
    }
    if (x >= 0) points.emplace_back(float(x), float(y));
  }
  return fit_line_robust(agreeing_points(points, 3.0f), 3.0f);
}

// An outer edge moved onto the strongest step of the full picture down its seen length: the
// mask at the working resolution runs a few pixels inside the paper on a bed close to it in
// colour.
Line refine_outer_edge(const cv::Mat& picture, const Line& edge, const Profile& profile, double scale) {
  const float top = median_around(profile.top, (profile.first + profile.last) / 2, 5);
  const float bottom = median_around(profile.bottom, (profile.first + profile.last) / 2, 5);
  constexpr int kPoints = 40;
  std::vector<cv::Point2f> found;  // picture pixels
  for (int i = 0; i <= kPoints; ++i) {
    const float y = top + (bottom - top) * (0.1f + 0.8f * i / kPoints);
    const cv::Point2f p(float(x_on_line(edge, y) / scale), float(y / scale));
    if (auto step = strongest_step(picture, p, {1, 0}, float(4 / scale))) found.push_back(*step);
  }
  auto refined = found.size() > kPoints / 2 ? fit_line_robust(agreeing_points(found, 2.f), 2.f) : std::nullopt;
  if (!refined || std::abs(refined->direction.y) < 0.9f) return edge;
  return Line{refined->point * float(scale), refined->direction};
}

// y = c0 + c1 t + c2 t^2 + c3 t^3 over t in [0, 1], fitted by least squares; points
// further than a few deviations from the fit are dropped and the fit repeated, so that
// bed texture or a finger caught at a few columns does not bend the page edge. used tells
// which samples the last fit kept.
std::vector<double> robust_cubic(const std::vector<cv::Point2d>& samples, std::vector<bool>& used) {
  used.assign(samples.size(), true);
  cv::Mat coefficients;
  for (int round = 0; round < 3; ++round) {
    std::vector<double> rows, values;
    for (std::size_t i = 0; i < samples.size(); ++i)
      if (used[i]) {
        double t = samples[i].x;
        rows.insert(rows.end(), {1.0, t, t * t, t * t * t});
        values.push_back(samples[i].y);
      }
    if (values.size() < 8) break;
    cv::Mat a(int(values.size()), 4, CV_64F, rows.data()), b(int(values.size()), 1, CV_64F, values.data());
    cv::solve(a, b, coefficients, cv::DECOMP_SVD);
    std::vector<double> residuals;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      double t = samples[i].x;
      double fit = coefficients.at<double>(0) +
                   t * (coefficients.at<double>(1) + t * (coefficients.at<double>(2) + t * coefficients.at<double>(3)));
      residuals.push_back(std::abs(samples[i].y - fit));
    }
    std::vector<double> sorted = residuals;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    double limit = std::max(1.5, 3.0 * sorted[sorted.size() / 2]);
    for (std::size_t i = 0; i < samples.size(); ++i) used[i] = residuals[i] <= limit;
  }
  if (coefficients.empty()) return {};
  return {coefficients.at<double>(0), coefficients.at<double>(1), coefficients.at<double>(2),
          coefficients.at<double>(3)};
}

// Control points of one edge between its ends (working pixels, from span): the edge is
// sampled densely, each sample moved onto the strongest step of the full picture (looked for
// as far as the mask may run inside the paper on a bed close to it in colour), and a
// smooth curve fitted through them. Where the edge runs along the frame the page goes on
// beyond it, and the samples follow the opposite edge mirrored instead. Returns the ends and
// the samples the fit kept, in picture pixels.
std::vector<cv::Point2f> fill_curve(EdgeCurve& curve, const cv::Mat& picture, const std::vector<float>& edge,
                                    const MirroredEdge& span, double scale, bool top) {
  curve = EdgeCurve{};
  constexpr int kSamples = 64;
  const int rows = int(std::lround(picture.rows * scale));
  const cv::Point2f start = span.from * float(1 / scale), end = span.to * float(1 / scale);
  std::vector<cv::Point2d> samples;  // (share of the way, y in picture pixels)
  for (int i = 1; i < kSamples - 1; ++i) {
    float x = span.from.x + (span.to.x - span.from.x) * i / (kSamples - 1);
    float y = median_around(edge, int(std::lround(x)), 2);
    if (y < 0) continue;
    if (at_frame(y, rows)) {
      if (auto beyond = mirrored_y(span, x)) samples.emplace_back(double(i) / (kSamples - 1), *beyond / scale);
      continue;
    }
    cv::Point2f p(float(x / scale), float(y / scale));
    if (auto refined = strongest_step(picture, p, {0, top ? 1.f : -1.f}, float(4 / scale))) p = *refined;
    samples.emplace_back(double(i) / (kSamples - 1), p.y);
  }
  std::vector<bool> used;
  std::vector<double> cubic = robust_cubic(samples, used);
  std::vector<cv::Point2f> control{start}, kept{start};
  double first = 1, last = 0;  // the share of the way the kept samples span
  for (std::size_t i = 0; i < samples.size() && !cubic.empty(); ++i)
    if (used[i]) {
      kept.emplace_back(start.x + (end.x - start.x) * float(samples[i].x), float(samples[i].y));
      first = std::min(first, samples[i].x), last = std::max(last, samples[i].x);
    }
  kept.push_back(end);
  auto fitted = [&](double t) { return cubic[0] + t * (cubic[1] + t * (cubic[2] + t * cubic[3])); };
  // An edge beyond the frame with no opposite edge seen to mirror (a hand over it) leaves too few
  // samples to fit: it is taken straight between its ends, as the frame shows it. Where the
  // samples stop well short of an end the edge runs straight on to it: a cubic carried further
  // than a tenth of the way past its samples soon leaves the page.
  const double from = first - 0.1, to = last + 0.1;
  for (int i = 1; i < kControlPoints - 1; ++i) {
    double t = double(i) / (kControlPoints - 1);
    double y = start.y + (end.y - start.y) * t;
    if (!cubic.empty()) {
      if (t < from)
        y = start.y + (fitted(from) - start.y) * t / from;
      else if (t > to)
        y = fitted(to) + (end.y - fitted(to)) * (t - to) / (1 - to);
      else
        y = fitted(t);
    }
    control.emplace_back(float(start.x + (end.x - start.x) * t), float(y));
  }
  control.push_back(end);
  curve.CPCnt = int32_t(control.size());
  for (std::size_t i = 0; i < control.size(); ++i) curve.CtrlPts[i] = {control[i].x, control[i].y};
  derive_curve(curve);
  return kept;
}

// One y per working column along an edge's points (picture pixels, left to right, as each page
// edge's fit kept them), -1 beside them. An edge beyond the frame is mirrored from these rather
// than from the mask, which runs a few pixels inside the paper and in whole working rows, nor
// from the fitted curve, which cuts across the fold's rise: the mirror scales each up.
std::vector<float> edge_rows(const std::vector<cv::Point2f>& points, int columns, double scale) {
  std::vector<float> rows(columns, -1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const cv::Point2f a = points[i] * float(scale), b = points[i + 1] * float(scale);
    const int from = std::max(0, int(std::ceil(std::min(a.x, b.x))));
    const int to = std::min(columns - 1, int(std::floor(std::max(a.x, b.x))));
    for (int x = from; x <= to; ++x) rows[x] = b.x == a.x ? a.y : a.y + (float(x) - a.x) * (b.y - a.y) / (b.x - a.x);
  }
  return rows;
}

// Pages of one book differ little: an outline whose gutter leaves one page much narrower
// than its twin, or a page narrower than a third of the book, is a piece of the book. Widths
// are read along each corner's row to the line it is measured to: on a book turned on the desk
// the corners of one side lie rows apart, and the gutter's end is not level with them.
bool is_sound_spread(const PageEdgeSet& edges) {
  auto line = [](const JW_Point2f* ends) {
    return Line{{ends[0].x, ends[0].y}, {ends[1].x - ends[0].x, ends[1].y - ends[0].y}};
  };
  const Line gutter = line(edges.MiddleLine), left_edge = line(edges.LeftLine), right_edge = line(edges.RightLine);
  auto width = [](JW_Point2f corner, const Line& to) { return std::abs(x_on_line(to, corner.y) - corner.x); };
  const float left = std::min(width(edges.LeftLine[0], gutter), width(edges.LeftLine[1], gutter));
  const float right = std::min(width(edges.RightLine[0], gutter), width(edges.RightLine[1], gutter));
  const float book = std::max({width(edges.LeftLine[0], right_edge), width(edges.LeftLine[1], right_edge),
                               width(edges.RightLine[0], left_edge), width(edges.RightLine[1], left_edge)});
  return std::min(left, right) >= book / 3 && std::max(left, right) <= kWidestPageRatio * std::min(left, right);
}

// A page edge taken straight between its ends, its control points spread evenly along it.
void straighten(EdgeCurve& curve) {
  const JW_Point2f from = curve.CtrlPts[0], to = curve.CtrlPts[curve.CPCnt - 1];
  for (int i = 1; i + 1 < curve.CPCnt; ++i) {
    const float t = float(i) / float(curve.CPCnt - 1);
    curve.CtrlPts[i] = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
  }
  derive_curve(curve);
}

}  // namespace

void derive_curve(EdgeCurve& curve) {
  std::vector<cv::Point2f> control;
  for (int i = 0; i < std::clamp(int(curve.CPCnt), 0, kMaxControlPoints); ++i)
    control.emplace_back(curve.CtrlPts[i].x, curve.CtrlPts[i].y);
  std::vector<cv::Point2f> points = curve_through(control);
  curve.CurveCnt = int32_t(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) curve.CurvePts[i] = {points[i].x, points[i].y};
}

std::optional<PageEdgeSet> unrolling_edges(const cv::Mat& picture, const PageEdgeSet& found) {
  if (spread_unrolls(picture, found)) return found;
  PageEdgeSet edges = found;
  const std::array<bool, 2> plausible = pages_unroll(picture, edges);
  if (!plausible[0]) straighten(edges.LT), straighten(edges.LB);
  if (!plausible[1]) straighten(edges.RT), straighten(edges.RB);
  if (!spread_unrolls(picture, edges))
    for (EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB}) straighten(*curve);
  if (!spread_unrolls(picture, edges)) return std::nullopt;
  log_line("book's page edges unroll to no plausible page; taken straight between its corners and the gutter");
  return edges;
}

// The book's region between its top and bottom edge, column by column. Each column is set
// pixel by pixel: a fill through a header of its own costs many times its few hundred writes.
cv::Mat profile_region(const Profile& profile, cv::Size size) {
  cv::Mat region = cv::Mat::zeros(size, CV_8U);
  for (int x = profile.first; x <= profile.last; ++x)
    if (profile.top[x] >= 0)
      for (int y = int(profile.top[x]); y <= int(profile.bottom[x]); ++y) region.at<uchar>(y, x) = 255;
  return region;
}

cv::Mat book_working_copy(const cv::Mat& picture, const cv::Mat& reduced) {
  double scale = 1;
  return working_copy(picture, kWorkingSide, scale, reduced);
}

std::optional<PageEdgeSet> find_spread_edges(const cv::Mat& picture, const cv::Mat& reduced) {
  double scale = 1;
  cv::Mat small = working_copy(picture, kWorkingSide, scale, reduced);
  cv::Mat votes;
  int cues = 0;
  const BookCues book_looks = book_cues(small);
  const cv::Mat& hands = book_looks.hands;
  cv::Mat mask = book_mask(small, book_looks, votes, cues, kBookAspect);
  // Pages curled up high at the binding draw the book in to narrower than tall.
  if (mask.empty()) mask = book_mask(small, book_looks, votes, cues, kCurledBookAspect);
  if (mask.empty()) return std::nullopt;
  mask = with_gutter_channel(mask);
  // The page edges are followed under the hands; the outer edges and the gutter are looked for
  // on the paper seen.
  Profile profile = column_profile(outline_under_hands(mask, hands));
  if (profile.last - profile.first < small.cols / 5) return std::nullopt;
  auto left = outer_edge(mask, profile, true), right = outer_edge(mask, profile, false);
  if (!left || !right) return std::nullopt;
  // The gutter is found on the pages as seen: an edge taken to the frame has no dip.
  auto lean = [](const Line& line) {
    return std::abs(line.direction.y) < 0.9f ? 0.f : line.direction.x / line.direction.y;
  };
  const Fold found_fold = gutter_line(picture, small, mask, profile, find_gutter(small, mask, profile, *left, *right),
                                      {lean(*left), lean(*right)}, scale);
  const Line& fold = found_fold.line;
  cv::Mat gray;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  reach_frame(profile.top, votes, cues / 2 + 1, gray, true);
  reach_frame(profile.bottom, votes, cues / 2 + 1, gray, false);
  // A book cut by the frame has its missing side mirrored from the seen one, whose notch the
  // frame's cut would not show alike: only books seen whole are looked at for one.
  auto touches_frame = [&](const std::vector<float>& edge) {
    return std::any_of(edge.begin(), edge.end(), [&](float y) { return y >= 0 && at_frame(y, small.rows); });
  };
  bool pinched = false;
  if (!touches_frame(profile.top) && !touches_frame(profile.bottom)) {
    pinched |= follow_pinch(profile.top, votes, cues / 2 + 1, fold, profile, true);
    pinched |= follow_pinch(profile.bottom, votes, cues / 2 + 1, fold, profile, false);
  }
  // A book narrower than tall is one whose pages curl up at the binding, which its outline's
  // notch or dip there shows, or where the frame cuts those off, the binding's deep shade;
  // without any it is a single page, portrait, seen askew.
  if (!pinched && is_narrow(profile) && !found_fold.shaded &&
      !dips_at_fold(profile.top, fold, profile, small.rows, true) &&
      !dips_at_fold(profile.bottom, fold, profile, small.rows, false))
    return std::nullopt;
  left = refine_outer_edge(picture, *left, profile, scale);
  right = refine_outer_edge(picture, *right, profile, scale);
  auto [fold_top, fold_bottom] = gutter_ends(fold, profile);
  const float middle_row = (fold_top.y + fold_bottom.y) / 2;
  // A corner: where the outer edge meets the page edge, read a few columns inside the book
  // where the mask is reliable. On a book lying askew the column first reached meets the
  // outer edge below the corner, so the reading is repeated from there until it settles.
  std::array<bool, 4> cut{};
  auto corner = [&](const Line& line, const std::vector<float>& edge, bool is_left, bool top, bool& is_cut) {
    float y = middle_row;
    for (int round = 0; round < 40; ++round) {
      int inside = int(std::lround(x_on_line(line, y))) + (is_left ? 6 : -6);
      float next = median_around(edge, std::clamp(inside, 0, int(edge.size()) - 1), 4);
      if (next < 0 || std::abs(next - y) < 0.5f) break;
      y = next;
    }
    // The page edge on the full picture, where the mask may again run short of the paper; a
    // corner near the frame is searched no further than the frame allows. Read at two columns
    // inside and followed out to the outer edge: on a book lying askew the edge climbs or falls
    // a few pixels over the columns in between.
    auto edge_at = [&](float in, float row) -> std::optional<float> {
      const cv::Point2f inside(x_on_line(line, row) + (is_left ? in : -in), row);
      const float room = std::min(row, small.rows - 1 - row) / float(scale) - 4;
      if (at_frame(row, small.rows) || room < 1) return std::nullopt;
      const auto step = strongest_step(picture, inside * float(1 / scale), {0, 1}, std::min(room, float(4 / scale)));
      if (!step) return std::nullopt;
      return float(step->y * scale);
    };
    if (const auto near = edge_at(6, y)) {
      y = *near;
      if (const auto further = edge_at(12, y); further && std::abs(*further - *near) < 3) y = 2 * *near - *further;
    }
    // Seen or cut is told by what lies between the corner and the frame: paper or bed. A
    // corner read on the frame may end just short of it, where the mask bridged a few rows.
    const Line edge_in_picture{line.point * float(1 / scale), line.direction};
    const int frame_row = top ? 0 : picture.rows - 1, inward = is_left ? 1 : -1;
    const float frame_y = top ? 0.f : float(small.rows - 1);
    if (!at_frame(y, small.rows)) {
      is_cut = std::abs(y - frame_y) < small.rows / 4.f &&
               paper_up_to_frame(picture, edge_in_picture, float(y / scale), frame_row, inward);
    } else {
      // Also read nearer the outer edge: on a leaning book the page edge leaves the frame a
      // few columns in from a corner just inside it.
      is_cut = true;
      for (const float in : {6.f, 2.f}) {
        const float column = float((x_on_line(line, y) + (is_left ? in : -in)) / scale);
        if (auto row = step_near_frame(picture, column, frame_row, float(3 / scale)))
          if (!paper_up_to_frame(picture, edge_in_picture, *row, frame_row, inward)) {
            y = float(*row * scale);
            is_cut = false;
            break;
          }
      }
    }
    if (is_cut) y = frame_y;
    return cv::Point2f(x_on_line(line, y), y);
  };
  Quad outer{corner(*left, profile.top, true, true, cut[0]), corner(*right, profile.top, false, true, cut[1]),
             corner(*right, profile.bottom, false, false, cut[2]), corner(*left, profile.bottom, true, false, cut[3])};
  if (int extrapolated =
          extrapolate_cut_corners(outer, cut, fold, ink_inside(small, profile_region(profile, small.size()))))
    log_line("book leaves the frame: " + std::to_string(extrapolated) + " outer corner(s) extrapolated");
  const GutterSide top_side{fold_top, outer[0], outer[1]}, bottom_side{fold_bottom, outer[3], outer[2]};
  fold_top = gutter_end_beyond_frame(fold, top_side, bottom_side, small.rows);
  fold_bottom = gutter_end_beyond_frame(fold, bottom_side, top_side, small.rows);
  PageEdgeSet edges{};
  auto to_picture = [&](cv::Point2f p) { return JW_Point2f{float(p.x / scale), float(p.y / scale)}; };
  edges.LeftLine[0] = to_picture(outer[0]);
  edges.LeftLine[1] = to_picture(outer[3]);
  edges.MiddleLine[0] = to_picture(fold_top);
  edges.MiddleLine[1] = to_picture(fold_bottom);
  edges.RightLine[0] = to_picture(outer[1]);
  edges.RightLine[1] = to_picture(outer[2]);
  const float centre_row = small.rows / 2.f;
  // Both page edges of the top (or bottom) side, mirrored from the opposite side where they
  // run along the frame; returns their rows as found.
  auto fill_side = [&](bool top, const std::vector<float>& opposite) {
    const std::vector<float>& edge = top ? profile.top : profile.bottom;
    const cv::Point2f outer_left = outer[top ? 0 : 3], outer_right = outer[top ? 1 : 2];
    const cv::Point2f other_left = outer[top ? 3 : 0], other_right = outer[top ? 2 : 1];
    const cv::Point2f fold_end = top ? fold_top : fold_bottom, other_fold_end = top ? fold_bottom : fold_top;
    std::vector<cv::Point2f> points =
        fill_curve(top ? edges.LT : edges.LB, picture, edge,
                   {outer_left, fold_end, other_left, other_fold_end, &opposite, centre_row}, scale, top);
    const std::vector<cv::Point2f> right =
        fill_curve(top ? edges.RT : edges.RB, picture, edge,
                   {fold_end, outer_right, other_fold_end, other_right, &opposite, centre_row}, scale, top);
    points.insert(points.end(), right.begin(), right.end());
    return edge_rows(points, small.cols, scale);
  };
  // The side along the frame is mirrored from the other side as found, so that one comes first.
  auto on_frame = [&](const std::vector<float>& edge) {
    return std::count_if(edge.begin(), edge.end(), [&](float y) { return y >= 0 && at_frame(y, small.rows); });
  };
  const bool top_first = on_frame(profile.top) <= on_frame(profile.bottom);
  fill_side(!top_first, fill_side(top_first, top_first ? profile.bottom : profile.top));
  if (!is_sound_spread(edges)) return std::nullopt;
  return edges;
}

}  // namespace jwapp
