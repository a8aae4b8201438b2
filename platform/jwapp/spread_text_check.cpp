#include "spread_text_check.h"

#include "column_paper.h"
#include "paper_mask.h"
#include "text_line_model.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace jwapp {
namespace {

// A flattened book page reduced to this side still shows its letters several pixels tall,
// and finding its lines there costs little next to decoding and encoding the page.
constexpr int kWorkingSide = 1000;
// Sound pages' lines depart from straight and level by up to half a letter height (pages
// cut by the frame the most); a bend beyond this is one a reader sees.
constexpr double kTolerance = 0.7;
// A bend that moving rows undoes leaves the lines' points this close to them (90 in 100): a
// page risen steeply at the binding bends its lines there more sharply than one fit follows, and
// what that fit leaves is fitted again; the fits are kept only when they straighten the lines.
constexpr double kExplained = 0.6;
// And it leaves at most this share of the lines' departure from level: a bend that explains
// little is a hand's fingers or a stray blob at the ends of a few lines, not a misleading
// edge, which bends many lines alike.
constexpr double kLeftOver = 0.5;
// The bend across the page: a broken line over the text block's width in this many pieces
// (a misleading edge may bend the lines over a short stretch only), its heights varying
// with powers 0 to 2 of y, since a misleading top or bottom edge bends the lines most next
// to it. The bend's height at the block's left is each line's own.
constexpr int kPieces = 8, kPowersY = 3, kTerms = kPieces * kPowersY;
// Lines a bend is fitted to, at least (as many as the text search takes).
constexpr std::size_t kFewestLines = 6;
// Fits of what the last one left, at most. Each fit follows the lines least in the tenth of the
// block next to the binding (its points there lie 0.3 to 0.5 letter heights off it, elsewhere
// 0.05), so each takes up part of what the last left there: after three, the lines of pages
// curled up 55 to 75 mm still bent by a letter height there, which two more mostly undo.
constexpr int kRounds = 5;
// A levelled page is kept only when its lines run at least this much straighter than the
// page's own, as measured on the lines found on each.
constexpr double kStraighter = 0.75;
// That measure moves in steps of a working pixel, a tenth of a letter height or so: a later
// round within this of the straightest so far runs as straight and has undone more of the bend.
constexpr double kSameStraightness = 0.1;

// How far below its own height each point of a line shows, over the text block; above and
// below the block the bend of its top and bottom line.
struct Bend {
  cv::Rect2d block;
  std::array<double, kTerms> terms{};

  // The weights of the broken line's corners right of the block's left end. Its end pieces
  // carry on beyond the block, by as much as one piece's width: a line of the page's widest
  // text still runs there, and the bend of its ends there too.
  std::array<double, kPieces> across(double x) const {
    const double u = std::clamp((x - block.x) / block.width * kPieces, -1.0, kPieces + 1.0);
    std::array<double, kPieces> weights{};
    if (u < 0) {
      weights[0] = u;
    } else if (u > kPieces) {
      weights[kPieces - 1] = 1 + (u - kPieces), weights[kPieces - 2] = -(u - kPieces);
    } else {
      for (int k = 1; k <= kPieces; ++k) weights[k - 1] = std::max(0.0, 1 - std::abs(u - k));
    }
    return weights;
  }
  std::array<double, kPowersY> down(double y) const {
    const double v = (std::clamp(y, block.y, block.y + block.height) - block.y) / block.height - 0.5;
    return {1, v, v * v};
  }
  // The broken line's corner heights at one height of the page.
  std::array<double, kPieces> row(double y) const {
    const auto v = down(y);
    std::array<double, kPieces> weights{};
    for (int j = 0; j < kPieces; ++j)
      for (int k = 0; k < kPowersY; ++k) weights[j] += terms[j * kPowersY + k] * v[k];
    return weights;
  }
  double at(double x, double y) const {
    const auto u = across(x);
    const auto weights = row(y);
    double sum = 0;
    for (int j = 0; j < kPieces; ++j) sum += weights[j] * u[j];
    return sum;
  }
  // The most any height's line departs from straight and level across the block.
  double departure() const {
    double most = 0;
    for (int k = 0; k <= 8; ++k) {
      const double y = block.y + block.height * k / 8;
      double low = 0, high = 0;
      for (int j = 0; j <= 16; ++j) {
        const double d = at(block.x + block.width * j / 16, y);
        low = std::min(low, d), high = std::max(high, d);
      }
      most = std::max(most, high - low);
    }
    return most;
  }
};

struct BendFit {
  Bend bend;
  double miss = 0;       // 90 in 100 of the points lie this close to their bent line, in letter heights
  double worst = 0;      // the bend's worst departure, in letter heights
  double left_over = 1;  // the share of the lines' departure from level the bend leaves
  double tall = 0;       // the text block's height, in letter heights
};

// Each line's points lie at the line's own height plus one bend shared by the page; Huber
// weights let a stray blob or a line misjoined at a wide gap count for little.
std::optional<BendFit> fit_bend(const PrintedText& text) {
  const auto& lines = text.lines;
  std::vector<double> xs, ys;
  std::size_t points = 0;
  for (const TextLine& line : lines) {
    double sum = 0;
    for (const cv::Point2d& p : line) xs.push_back(p.x), sum += p.y;
    ys.push_back(sum / double(line.size()));
    points += line.size();
  }
  BendFit fit;
  const double left = percentile(xs, 0.01), right = percentile(xs, 0.99);
  const auto [top, bottom] = std::minmax_element(ys.begin(), ys.end());
  fit.bend.block = cv::Rect2d(left, *top, right - left, *bottom - *top);
  if (!(fit.bend.block.width > 8 * text.letter && fit.bend.block.height > 4 * text.letter)) return std::nullopt;
  // Each point's row of the problem: a one for its line's height, then the bend's terms
  // (of which a corner's two neighbours at most are not zero).
  struct Point {
    int line;
    double y;
    std::array<double, kTerms> terms;
  };
  std::vector<Point> rows;
  rows.reserve(points);
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const cv::Point2d& p : lines[i]) {
      Point& row = rows.emplace_back(Point{int(i), p.y, {}});
      const auto u = fit.bend.across(p.x);
      const auto v = fit.bend.down(p.y);
      for (int j = 0; j < kPieces; ++j)
        for (int k = 0; k < kPowersY; ++k) row.terms[j * kPowersY + k] = u[j] * v[k];
    }
  const int first_term = int(lines.size()), unknowns = first_term + kTerms;
  const double huber = 0.3 * text.letter;
  std::vector<double> weights(points, 1.0), misses(points);
  cv::Mat solution;
  for (int round = 0; round < 5; ++round) {
    cv::Mat normal(unknowns, unknowns, CV_64F, cv::Scalar(0)), right_side(unknowns, 1, CV_64F, cv::Scalar(0));
    for (std::size_t n = 0; n < points; ++n) {
      const Point& row = rows[n];
      const double w = weights[n];
      std::array<int, kTerms + 1> at{};
      std::array<double, kTerms + 1> value{};
      int used = 0;
      at[used] = row.line, value[used++] = 1;
      for (int t = 0; t < kTerms; ++t)
        if (row.terms[t] != 0) at[used] = first_term + t, value[used++] = row.terms[t];
      for (int a = 0; a < used; ++a) {
        right_side.at<double>(at[a]) += w * value[a] * row.y;
        for (int b = 0; b < used; ++b) normal.at<double>(at[a], at[b]) += w * value[a] * value[b];
      }
    }
    // A touch of damping keeps a corner no point reaches from leaving them singular.
    normal += cv::Mat::eye(unknowns, unknowns, CV_64F) * (1e-9 * cv::trace(normal)[0]);
    if (!cv::solve(normal, right_side, solution, cv::DECOMP_CHOLESKY)) return std::nullopt;
    for (std::size_t n = 0; n < points; ++n) {
      const Point& row = rows[n];
      double fitted = solution.at<double>(row.line);
      for (int t = 0; t < kTerms; ++t) fitted += row.terms[t] * solution.at<double>(first_term + t);
      misses[n] = std::abs(row.y - fitted);
      weights[n] = misses[n] <= huber ? 1.0 : huber / misses[n];
    }
  }
  for (int t = 0; t < kTerms; ++t) fit.bend.terms[t] = solution.at<double>(first_term + t);
  fit.miss = percentile(misses, 0.9) / text.letter;
  fit.worst = fit.bend.departure() / text.letter;
  fit.tall = fit.bend.block.height / text.letter;
  // How far the points lie from their bent lines against how far from their lines held level.
  double off_bend = 0, off_level = 0;
  for (std::size_t i = 0, n = 0; i < lines.size(); ++i) {
    std::vector<double> heights;
    for (const cv::Point2d& p : lines[i]) heights.push_back(p.y);
    const double level = percentile(heights, 0.5);
    for (std::size_t k = 0; k < lines[i].size(); ++k, ++n) {
      off_bend += misses[n];
      off_level += std::abs(rows[n].y - level);
    }
  }
  fit.left_over = off_bend / std::max(1e-9, off_level);
  return fit;
}

// The page is reduced for the text search in one linear step of a whole power of two, which
// averages the middle 2 x 2 of each block: a camera-sized page would take twice as long
// to halve step by step, and the lines come out as straight either way. Half, when given, is
// the page halved: the start of a page that one halving takes to the working size.
std::optional<PrintedText> text_on(const cv::Mat& page, const cv::Mat& half = {}) {
  cv::Mat reduced;
  if (const int steps = halvings(page.size(), kWorkingSide); steps > 1) {
    const int block = 1 << steps;
    cv::resize(page(cv::Rect(0, 0, page.cols / block * block, page.rows / block * block)), reduced,
               {page.cols / block, page.rows / block}, 0, 0, cv::INTER_LINEAR);
  } else {
    reduced = half;
  }
  return find_printed_text(page, kWorkingSide, reduced, true);
}

// The bend of the lines on the paper holding most letters, or of all lines found.
std::optional<BendFit> bend_in(PrintedText text, bool all_lines) {
  if (all_lines) text.lines.insert(text.lines.end(), text.off_paper.begin(), text.off_paper.end());
  if (text.lines.size() < kFewestLines) return std::nullopt;
  return fit_bend(text);
}

// How far the lines found on a page, on the paper and off it, depart from level as they run,
// in letter heights: each line's spread of heights (5 to 95 in 100 of its points), of the one
// most bent in ten. A fit's own bend cannot judge a levelling: it also reaches the block's
// corners where no line runs (a steep curl's lines end short of the binding at the top and
// bottom), and there its heights in y run wild, eleven letters high on a page whose lines
// lie within three.
double lines_departure(const PrintedText& text) {
  std::vector<double> spreads;
  for (const std::vector<TextLine>* lines : {&text.lines, &text.off_paper})
    for (const TextLine& line : *lines) {
      std::vector<double> heights;
      for (const cv::Point2d& p : line) heights.push_back(p.y);
      spreads.push_back((percentile(heights, 0.95) - percentile(heights, 0.05)) / text.letter);
    }
  return percentile(spreads, 0.9);
}

// A page with its lines levelled, and where its rows were moved in from beyond its top or bottom.
struct Unbent {
  cv::Mat page, beyond;
};

// Each column's rows moved so that the bent lines come out level: the bends found one after
// another on the page as each left it, undone last first in one resampling.
Unbent unbent(const cv::Mat& page, const std::vector<Bend>& bends) {
  // A column's shift is its one or two neighbouring corners' heights at the row, weighted.
  struct Column {
    int corner = 0;
    double near = 0, next = 0;
  };
  std::vector<std::vector<Column>> columns(bends.size(), std::vector<Column>(std::size_t(page.cols)));
  for (std::size_t b = 0; b < bends.size(); ++b)
    for (int x = 0; x < page.cols; ++x) {
      const auto weights = bends[b].across(x);
      Column& column = columns[b][std::size_t(x)];
      column.corner =
          int(std::find_if(weights.begin(), weights.end(), [](double w) { return w != 0; }) - weights.begin());
      column.corner = std::min(column.corner, kPieces - 2);
      column.near = weights[std::size_t(column.corner)], column.next = weights[std::size_t(column.corner) + 1];
    }
  // Cubic, since these pixels were interpolated once already; the maps are made a band of
  // rows at a time, as full-page maps would cost more to fill and fault in than the remap.
  cv::Mat out(page.size(), page.type()), beyond(page.size(), CV_8U);
  constexpr int kBand = 64;
  cv::parallel_for_(cv::Range(0, (page.rows + kBand - 1) / kBand), [&](const cv::Range& bands) {
    for (int band = bands.start; band < bands.end; ++band) {
      const int y0 = band * kBand, y1 = std::min(page.rows, y0 + kBand);
      cv::Mat map_x(y1 - y0, page.cols, CV_32F), map_y(y1 - y0, page.cols, CV_32F);
      for (int y = y0; y < y1; ++y) {
        float* xs = map_x.ptr<float>(y - y0);
        float* ys = map_y.ptr<float>(y - y0);
        for (int x = 0; x < page.cols; ++x) xs[x] = float(x), ys[x] = float(y);
        for (std::size_t b = bends.size(); b-- > 0;)
          for (int x = 0; x < page.cols; ++x) {
            const Column& column = columns[b][std::size_t(x)];
            const auto heights = bends[b].row(ys[x]);
            ys[x] = float(ys[x] + column.near * heights[std::size_t(column.corner)] +
                          column.next * heights[std::size_t(column.corner) + 1]);
          }
      }
      cv::Mat rows = out.rowRange(y0, y1);
      cv::remap(page, rows, map_x, map_y, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
      const float last = float(page.rows) - 0.5f;
      for (int y = y0; y < y1; ++y) {
        const float* ys = map_y.ptr<float>(y - y0);
        uchar* outside = beyond.ptr<uchar>(y);
        for (int x = 0; x < page.cols; ++x) outside[x] = ys[x] < -0.5f || ys[x] > last ? 255 : 0;
      }
    }
  });
  return {out, beyond};
}

// The page levelled by one set of its lines (those on the paper holding most letters, or all)
// whose bend is fit; nullopt when they run straight or their bend is not one to undo. Departure
// is the page's own lines' (lines_departure).
std::optional<LevelledPage> levelled_by(const cv::Mat& page, double departure, const std::optional<BendFit>& fit,
                                        bool all_lines) {
  if (!fit || !(fit->worst > kTolerance && fit->miss <= kExplained && fit->left_over <= kLeftOver)) return std::nullopt;
  // No curl bends a page's lines by more than the height of the text they were found in: lines
  // found so bent run on into the facing page or over something that is not print.
  if (!(fit->worst <= fit->tall)) return std::nullopt;
  // A steep bend, as of pages curled up high at the binding, is undone only in part by one
  // fit: it follows the lines least next to the binding, and what it leaves is fitted again on
  // the page as it left it. A round whose lines still bend is no reason to stop, as the next
  // fit takes up what this one missed; the page whose lines run straightest is kept, when they
  // run clearly straighter than the page's own: never a sound page made worse, and a page bent
  // past what the fits undo whole still far easier to read than as it came.
  std::vector<Bend> bends{fit->bend};
  Unbent page_now = unbent(page, bends);
  std::optional<LevelledPage> best;
  cv::Mat best_beyond;
  double straightest = departure, kept = departure;
  for (int round = 1; round <= kRounds; ++round) {
    auto text = text_on(page_now.page);
    if (!text) break;
    const double now = lines_departure(*text);
    const auto after = bend_in(std::move(*text), all_lines);
    if (!after) break;
    if (now < straightest + (best ? kSameStraightness : 0)) {
      straightest = std::min(straightest, now), kept = now;
      best = LevelledPage{page_now.page, fit->worst};
      best_beyond = page_now.beyond;
    }
    if (after->worst < kTolerance || round == kRounds || !(after->miss <= kExplained)) break;
    bends.push_back(after->bend);
    page_now = unbent(page, bends);
  }
  if (!best || !(kept < kStraighter * departure)) return std::nullopt;
  // The rows moved in from beyond the page's top or bottom come out as blank paper of their
  // column: the page's first or last row drawn out ran down the columns as streaks of whatever
  // print or bed lay there. The rounds read the page as drawn out, which their fits were made on.
  if (cv::countNonZero(best_beyond) > 0) fill_with_column_paper(best->page, best_beyond);
  return best;
}

}  // namespace

std::optional<LevelledPage> level_text_lines(const cv::Mat& page, const cv::Mat& half) {
  // A flattened page's light may divide its paper so that the part holding most letters holds
  // few of its lines, or only straight ones of a bent page: the lines off it are looked at too,
  // first when they are the most, else when those on it do not level the page.
  const auto text = text_on(page, half);
  if (!text) return std::nullopt;
  const double departure = lines_departure(*text);
  if (text->off_paper.empty()) return levelled_by(page, departure, bend_in(*text, false), false);
  // The more lines a bend is fitted to, the more of the page it is sure of.
  const bool all_first = text->off_paper.size() > text->lines.size();
  if (auto levelled = levelled_by(page, departure, bend_in(*text, all_first), all_first)) return levelled;
  return levelled_by(page, departure, bend_in(*text, !all_first), !all_first);
}

}  // namespace jwapp
