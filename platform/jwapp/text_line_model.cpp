#include "text_line_model.h"

#include "components.h"
#include "dark_marks.h"
#include "large_pictures.h"
#include "paper_background.h"
#include "paper_mask.h"
#include "perspective_warp.h"
#include "wide_gaussian.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

#include <immintrin.h>

namespace jwapp {
namespace {

constexpr int kWorkingSide = 2400;
// A first look at a quarter of the pixels: enough to see that a flat page lies whole in its
// outline, which most pages do.
constexpr int kGlanceSide = 1200;
constexpr int kMinimumLines = 6;
// Letter heights between the middles of a line's bins across a gap wider than its words' spaces.
constexpr double kWiderThanWords = 1.4;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Direction of a line near one of its ends: a straight fit through its last few points
// there (level when there are too few to tell).
double slope_at(const TextLine& line, bool at_end) {
  constexpr std::size_t kReach = 6;
  if (line.size() < 3) return 0;
  const std::size_t n = std::min(kReach, line.size()), first = at_end ? line.size() - n : 0;
  double mx = 0, my = 0;
  for (std::size_t i = first; i < first + n; ++i) mx += line[i].x, my += line[i].y;
  mx /= double(n), my /= double(n);
  double sxx = 0, sxy = 0;
  for (std::size_t i = first; i < first + n; ++i)
    sxx += (line[i].x - mx) * (line[i].x - mx), sxy += (line[i].x - mx) * (line[i].y - my);
  return sxx > 1e-9 ? sxy / sxx : 0;
}

// Pieces of one line broken at a wide gap, or where the line bends, joined again: a piece
// continues the line when both, carried on along their own directions, meet in the gap.
std::vector<TextLine> join_pieces(std::vector<TextLine> pieces, double letter) {
  std::sort(pieces.begin(), pieces.end(),
            [](const TextLine& a, const TextLine& b) { return a.front().x < b.front().x; });
  std::vector<TextLine> lines;
  for (TextLine& piece : pieces) {
    TextLine* best = nullptr;
    double best_miss = 0.6 * letter;
    const double piece_slope = slope_at(piece, false);
    for (TextLine& line : lines) {
      const cv::Point2d end = line.back(), start = piece.front();
      const double gap = start.x - end.x;
      if (gap < -0.5 * letter || gap > 4 * letter) continue;
      const double miss = std::abs(end.y + slope_at(line, true) * gap / 2 - (start.y - piece_slope * gap / 2));
      if (miss < best_miss) best_miss = miss, best = &line;
    }
    if (best)
      best->insert(best->end(), piece.begin(), piece.end());
    else
      lines.push_back(std::move(piece));
  }
  std::erase_if(lines, [&](const TextLine& line) { return line.back().x - line.front().x < 8 * letter; });
  return lines;
}

// The regions of paper in a working copy, labelled at its size or, for letters of many pixels,
// at half of it: closing over print there is as good at a quarter of the cost.
struct PaperRegions {
  cv::Mat labels;  // CV_32S, 0 off the paper
  int count = 0;   // labels, the background's included
  int shrink = 1;
  cv::Mat light;  // the picture with its print closed over, at the labels' size
  // How far the picture's bright part lies below its print closed over, the median over it: a
  // few levels on paper between its print (a dozen in a small, noisy photo), over sixty on noise.
  int grain = 0;

  int at(double x, double y) const {
    return labels.at<int>(std::min(int(y) / shrink, labels.rows - 1), std::min(int(x) / shrink, labels.cols - 1));
  }
  // One region's paper with its holes filled, at the working copy's size.
  cv::Mat filled(int region, cv::Size size) const {
    cv::Mat paper = fill_holes(labels == region);
    if (shrink == 1) return paper;
    if (size != cv::Size(2 * paper.cols, 2 * paper.rows)) {
      cv::resize(paper, paper, size, 0, 0, cv::INTER_NEAREST);
      return paper;
    }
    // Twice the size, each pixel a 2 x 2 block, as the nearest-pixel resize makes it.
    cv::Mat grown = large_picture(size, CV_8U);
    for (int y = 0; y < paper.rows; ++y) {
      const uchar* from = paper.ptr<uchar>(y);
      uchar* to = grown.ptr<uchar>(2 * y);
      int x = 0;
      for (; x + 16 <= paper.cols; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x), _mm_unpacklo_epi8(bytes, bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x + 16), _mm_unpackhi_epi8(bytes, bytes));
      }
      for (; x < paper.cols; ++x) to[2 * x] = to[2 * x + 1] = from[x];
      std::memcpy(grown.ptr<uchar>(2 * y + 1), to, std::size_t(size.width));
    }
    return grown;
  }
};

// The median of background - gray where the mask is set, over every other row and column.
int median_depth(const cv::Mat& gray, const cv::Mat& background, const cv::Mat& mask) {
  std::array<int, 256> counts{};
  int total = 0;
  for (int y = 0; y < gray.rows; y += 2) {
    const uchar *g = gray.ptr<uchar>(y), *b = background.ptr<uchar>(y), *m = mask.ptr<uchar>(y);
    for (int x = 0; x < gray.cols; x += 2)
      if (m[x]) ++counts[std::max(0, b[x] - g[x])], ++total;
  }
  for (int depth = 0, seen = 0; depth < 256; ++depth)
    if ((seen += counts[depth]) * 2 >= total && total > 0) return depth;
  return 0;
}

// Whether a region is nearly gray, as paper is (yellowed paper under warm light included), and
// not wood or skin, whose grain and creases can pass for print: its median saturation, over
// every fourth row and column, stays below 0.4.
bool is_neutral(const cv::Mat& small, const PaperRegions& regions, int region) {
  std::array<int, 101> counts{};
  int total = 0;
  for (int y = 0; y < regions.labels.rows; y += 4) {
    const int* label = regions.labels.ptr<int>(y);
    const cv::Vec3b* pixel = small.ptr<cv::Vec3b>(std::min(small.rows - 1, y * regions.shrink));
    for (int x = 0; x < regions.labels.cols; x += 4) {
      if (label[x] != region) continue;
      const cv::Vec3b p = pixel[std::min(small.cols - 1, x * regions.shrink)];
      const int brightest = std::max({p[0], p[1], p[2]}), darkest = std::min({p[0], p[1], p[2]});
      ++counts[brightest > 0 ? 100 * (brightest - darkest) / brightest : 0], ++total;
    }
  }
  for (int share = 0, seen = 0; share <= 100; ++share)
    if ((seen += counts[share]) * 2 >= total) return share < 40;
  return false;
}

// Paper is what stays bright once print is closed over; the region holding the most
// letters is the page.
PaperRegions paper_regions(const cv::Mat& gray, int letter) {
  constexpr int kHalvedFrom = 24;
  PaperRegions regions;
  regions.shrink = letter >= kHalvedFrom ? 2 : 1;
  cv::Mat source = gray;
  if (regions.shrink > 1) cv::resize(gray, source, {gray.cols / 2, gray.rows / 2}, 0, 0, cv::INTER_AREA);
  const int closing = letter / regions.shrink | 1;
  cv::Mat background = large_picture(source.size(), CV_8U), bright = large_picture(source.size(), CV_8U);
  cv::morphologyEx(source, background, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
  background = gaussian_blur(background, closing / 3.0);
  cv::threshold(background, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  regions.count = label_parts(bright, regions.labels);
  regions.grain = median_depth(source, background, bright);
  regions.light = std::move(background);
  return regions;
}

// The lines of print: each letter's bar joined to its neighbours along the line by smearing
// it sideways. For tall letters the bars are smeared and labelled at half the size, where
// they still stand apart from the next line's, at a quarter of the cost.
struct PrintLines {
  cv::Mat labels, stats;
  int count = 0;
  int shrink = 1;

  bool on(int line, int x, int y) const {
    return labels.at<int>(std::min(y / shrink, labels.rows - 1), std::min(x / shrink, labels.cols - 1)) == line;
  }
  cv::Rect box(int line) const {
    const int* s = stats.ptr<int>(line);
    return {s[cv::CC_STAT_LEFT] * shrink, s[cv::CC_STAT_TOP] * shrink, s[cv::CC_STAT_WIDTH] * shrink,
            s[cv::CC_STAT_HEIGHT] * shrink};
  }
};

PrintLines print_lines(const cv::Mat& print, double letter) {
  constexpr double kHalvedFrom = 16;  // letter heights in pixels: bars of four
  PrintLines lines;
  lines.shrink = letter >= kHalvedFrom ? 2 : 1;
  cv::Mat bars = print;
  if (lines.shrink > 1) {
    cv::resize(print(cv::Rect(0, 0, print.cols & ~1, print.rows & ~1)), bars, {print.cols / 2, print.rows / 2}, 0, 0,
               cv::INTER_AREA);
    bars = bars > 0;
  }
  const double height = letter / lines.shrink;
  cv::Mat smeared = large_picture(bars.size(), CV_8U), centres;
  cv::dilate(bars, smeared, cv::getStructuringElement(cv::MORPH_RECT, {int(2 * height) | 1, int(height / 4) | 1}));
  lines.count = label_parts(smeared, lines.labels, lines.stats, centres);
  return lines;
}

// The middles of a line's print in bins a letter wide, in picture pixels; none for a blob too
// short or too tall to be a line.
TextLine line_points(const cv::Mat& print, const PrintLines& lines, int line, double height, double scale) {
  const cv::Rect box = lines.box(line) & cv::Rect({0, 0}, print.size());
  if (box.width < 3 * height || box.height > 3 * height + box.width / 4) return {};
  auto on_line = [&](int x, int y) { return print.at<uchar>(y, x) && lines.on(line, x, y); };
  // Bins from the line's first letter on: the smear reaches one bin out beyond it.
  int first = box.x;
  auto column_empty = [&](int x) {
    for (int y = box.y; y < box.y + box.height; ++y)
      if (on_line(x, y)) return false;
    return true;
  };
  while (first < box.x + box.width && column_empty(first)) ++first;
  const int bin = std::max(2, int(height));
  TextLine points;
  for (int bx = first; bx < box.x + box.width; bx += bin) {
    double sum_x = 0, sum_y = 0;
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = bx; x < std::min(box.x + box.width, bx + bin); ++x)
        if (on_line(x, y)) sum_x += x, sum_y += y, ++n;
    if (n > 0) points.emplace_back(sum_x / n / scale, sum_y / n / scale);
  }
  return points;
}

// Whether the letters on a region of paper follow each other down rather than across: a letter's
// nearest neighbour is the next letter of its word, beside it in print that runs across, above or
// below it in print that runs down.
bool letters_run_down(const cv::Mat& stats, const cv::Mat& centroids, const std::vector<char>& is_letter,
                      const PaperRegions& regions, int region) {
  std::vector<cv::Point2d> at;
  std::vector<double> heights;
  for (int i = 1; i < stats.rows; ++i)
    if (is_letter[std::size_t(i)] && regions.at(centroids.at<double>(i, 0), centroids.at<double>(i, 1)) == region) {
      at.emplace_back(centroids.at<double>(i, 0), centroids.at<double>(i, 1));
      heights.push_back(stats.at<int>(i, cv::CC_STAT_HEIGHT));
    }
  if (at.size() < 40) return false;
  // Letters in cells a couple of letters wide, each looked for among its own and the eight around.
  const double cell = 2 * std::max(4.0, median(heights));
  std::unordered_map<std::int64_t, std::vector<int>> cells;
  auto key = [&](int cx, int cy) { return (std::int64_t(cy) << 32) ^ std::uint32_t(cx); };
  for (std::size_t i = 0; i < at.size(); ++i) cells[key(int(at[i].x / cell), int(at[i].y / cell))].push_back(int(i));
  int across = 0, down = 0;
  for (std::size_t i = 0; i < at.size(); ++i) {
    const int cx = int(at[i].x / cell), cy = int(at[i].y / cell);
    double nearest = cell * cell;
    cv::Point2d step;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const auto found = cells.find(key(cx + dx, cy + dy));
        if (found == cells.end()) continue;
        for (int j : found->second) {
          const cv::Point2d d = at[std::size_t(j)] - at[i];
          const double distance = d.dot(d);
          if (j != int(i) && distance < nearest) nearest = distance, step = d;
        }
      }
    if (nearest >= cell * cell) continue;
    // Only a clear direction counts: within thirty degrees of across or of down.
    if (std::abs(step.y) < 0.58 * std::abs(step.x)) ++across;
    if (std::abs(step.x) < 0.58 * std::abs(step.y)) ++down;
  }
  return down > 2 * across;
}

}  // namespace

double percentile(std::vector<double> values, double share) {
  const auto at = values.begin() + long(std::min(values.size() - 1, std::size_t(share * double(values.size()))));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

std::optional<PrintedText> find_printed_text(const cv::Mat& picture, int working_side, const cv::Mat& from,
                                             bool off_paper_count) {
  PrintedText text;
  const cv::Mat small = working_view(picture, working_side, text.scale, from);
  cv::Mat gray = large_picture(small.size(), CV_8U);
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  const int letter = std::max(9, small.cols / 60) | 1;
  const PaperRegions regions = paper_regions(gray, letter);
  // Noise has no paper: what is bright there is as grainy as the rest.
  constexpr int kMostGrain = 32;
  if (regions.grain > kMostGrain) return std::nullopt;
  const cv::Mat ink = dark_marks(gray, 2 * letter + 1);
  cv::Mat stats, centroids;
  const int count = measure_parts(ink, stats, centroids);
  // Letters: small and not solid. Paper turned away from the light may look no brighter than
  // the bed, so letters off the bright paper count too as long as their line reaches it.
  std::vector<int> letters_on(regions.count, 0);
  std::vector<char> is_letter(count, 0);
  std::vector<double> heights;
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    if (h < 4 || h > 4 * letter || w > 6 * h || area < 8 || area > 0.85 * w * h) continue;
    const int region = regions.at(centroids.at<double>(i, 0), centroids.at<double>(i, 1));
    is_letter[i] = 1;
    if (region == 0) continue;
    ++letters_on[region];
    heights.push_back(h);
  }
  const int page = int(std::max_element(letters_on.begin(), letters_on.end()) - letters_on.begin());
  if (page == 0 || letters_on[page] < 40 || !is_neutral(small, regions, page)) return std::nullopt;
  text.paper = regions.filled(page, gray.size());
  text.light = regions.light;
  text.paper_area = cv::countNonZero(text.paper) / (text.scale * text.scale);
  // Print running down the paper (a table on its side, a page turned in the frame) has no lines
  // across it to find: the lines found would cross its columns.
  if (letters_run_down(stats, centroids, is_letter, regions, page)) return std::nullopt;
  const double height = median(heights);
  // Each letter becomes a thin bar through its centre, so that the ascenders and descenders of
  // neighbouring lines cannot join them.
  cv::Mat print = large_picture(small.size(), CV_8U);
  print.setTo(0);
  const int bar = std::max(1, int(height / 4));
  for (int i = 1; i < count; ++i) {
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (!is_letter[i] || h < 0.4 * height || h > 2.5 * height) continue;
    const int y = int(std::lround(centroids.at<double>(i, 1)));
    cv::rectangle(print,
                  cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), y - bar / 2, stats.at<int>(i, cv::CC_STAT_WIDTH), bar),
                  255, cv::FILLED);
  }
  const PrintLines lines = print_lines(print, height);
  // Each line's bins on a thread of its own, kept in the lines' order.
  std::vector<TextLine> pieces(std::size_t(std::max(0, lines.count - 1)));
  cv::parallel_for_(cv::Range(1, lines.count), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i)
      pieces[std::size_t(i - 1)] = line_points(print, lines, i, height, text.scale);
  });
  std::erase_if(pieces, [](const TextLine& line) { return line.size() < 2; });
  text.letter = height / text.scale;
  text.lines = join_pieces(std::move(pieces), text.letter);
  const auto off = std::stable_partition(text.lines.begin(), text.lines.end(), [&](const TextLine& line) {
    const auto on = std::count_if(line.begin(), line.end(), [&](cv::Point2d p) {
      return text.paper.at<uchar>(std::clamp(int(p.y * text.scale), 0, text.paper.rows - 1),
                                  std::clamp(int(p.x * text.scale), 0, text.paper.cols - 1)) != 0;
    });
    return 2 * std::size_t(on) >= line.size();
  });
  text.off_paper.assign(std::make_move_iterator(off), std::make_move_iterator(text.lines.end()));
  text.lines.erase(off, text.lines.end());
  if (int(text.lines.size() + (off_paper_count ? text.off_paper.size() : 0)) < kMinimumLines) return std::nullopt;
  return text;
}

namespace {

// The lines on the paper holding the text, and those off it that carry on their block: paper
// turned from the light may look no brighter than the bed, and lines crossing it start where
// the block's margin runs, a line or two from one of the page's, or lie between two of them.
PrintedText with_block_lines(PrintedText text) {
  std::vector<double> starts, gaps;
  for (const TextLine& line : text.lines) starts.push_back(line.front().y);
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 1; i < starts.size(); ++i)
    if (starts[i] - starts[i - 1] > text.letter) gaps.push_back(starts[i] - starts[i - 1]);
  if (gaps.empty()) return text;
  const double spacing = median(gaps);
  // The picture's rows, as the paper's at the working scale gives them.
  const double rows = text.paper.rows / text.scale;
  auto& page = text.lines;
  for (bool grown = true; grown;) {
    grown = false;
    for (auto other = text.off_paper.begin(); other != text.off_paper.end();) {
      const cv::Point2d start = other->front(), middle = (*other)[other->size() / 2];
      const bool on_margin = std::any_of(page.begin(), page.end(), [&](const TextLine& line) {
        const cv::Point2d step = start - line.front();
        return std::abs(step.x) <= 2 * text.letter && std::abs(step.y) <= 2.5 * spacing;
      });
      // A page line passes over or under the middle of this one, within a spacing and a half.
      auto passes = [&](int side) {
        return std::any_of(page.begin(), page.end(), [&](const TextLine& line) {
          if (line.front().x > middle.x || line.back().x < middle.x) return false;
          const auto beyond = std::lower_bound(line.begin(), line.end(), middle.x,
                                               [](const cv::Point2d& p, double x) { return p.x < x; });
          const double gap = side * (beyond->y - middle.y);
          return gap > 0.5 * spacing && gap < 1.5 * spacing;
        });
      };
      // Or one passes on one side and the frame lies as near on the other: the block's first or
      // last line cut by the frame, which starts off the margin where the frame takes its first
      // words.
      auto beside_frame = [&] {
        return (passes(1) && middle.y < 1.5 * spacing) || (passes(-1) && rows - middle.y < 1.5 * spacing);
      };
      if (!on_margin && !(passes(-1) && passes(1)) && !beside_frame()) {
        ++other;
        continue;
      }
      page.push_back(std::move(*other));
      other = text.off_paper.erase(other);
      grown = true;
    }
  }
  return text;
}

// The print and paper on one side of a line x = a + b y down the picture.
PrintedText on_one_side(PrintedText text, cv::Vec2d line, bool left) {
  auto beyond = [&](double x, double y) { return left ? x > line[0] + line[1] * y : x < line[0] + line[1] * y; };
  for (TextLine& l : text.lines) std::erase_if(l, [&](const cv::Point2d& p) { return beyond(p.x, p.y); });
  std::erase_if(text.lines, [](const TextLine& l) { return l.size() < 2; });
  // Paper and light beyond it are the bed's: the page grows over neither.
  auto clear_beyond = [&](cv::Mat& picture, double scale) {
    for (int v = 0; v < picture.rows; ++v) {
      const int x = int(std::lround((line[0] + line[1] * v / scale) * scale));
      const int from = left ? std::clamp(x, 0, picture.cols) : 0;
      const int to = left ? picture.cols : std::clamp(x, 0, picture.cols);
      if (to > from) picture.row(v).colRange(from, to).setTo(0);
    }
  };
  clear_beyond(text.paper, text.scale);
  clear_beyond(text.light, text.scale * text.light.cols / text.paper.cols);
  text.paper_area = cv::countNonZero(text.paper) / (text.scale * text.scale);
  return text;
}

// A book page photographed with a strip of the page facing it, which the frame cuts: where the
// two pages' lines lie level they run on across the gutter over a gap little wider than a word's
// space, but every line's gap there lies on one line down the picture, which the gaps between a
// page's own words never do; the other lines end or start at that line, where the facing page's
// rise hides the rest of them or its lines lie between the page's. The lines are cut there and
// kept on the side that holds most of their print, and the paper beyond is no longer the page's,
// when the other side holds less and runs out of the picture.
PrintedText without_facing_strip(PrintedText text, cv::Size picture) {
  // How near the gutter, in letter heights, a line ends or starts that the gutter cuts.
  constexpr double kNearGutter = 3;
  struct Gap {
    double from, to, y;
  };
  const std::size_t count = text.lines.size();
  std::vector<std::vector<Gap>> gaps(count);
  // Each line's reach, taken on over a gap to the next line level with it, where the two pages'
  // lines were not joined.
  std::vector<double> from(count), to(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TextLine& line = text.lines[i];
    from[i] = line.front().x, to[i] = line.back().x;
    for (std::size_t k = 1; k < line.size(); ++k)
      if (line[k].x - line[k - 1].x > kWiderThanWords * text.letter)
        gaps[i].push_back({line[k - 1].x, line[k].x, (line[k - 1].y + line[k].y) / 2});
  }
  for (std::size_t i = 0; i < count; ++i) {
    const cv::Point2d end = text.lines[i].back();
    std::size_t next = count;
    for (std::size_t j = 0; j < count; ++j) {
      const cv::Point2d start = text.lines[j].front();
      if (start.x > end.x && start.x - end.x < 8 * text.letter && std::abs(start.y - end.y) < text.letter &&
          (next == count || start.x < text.lines[next].front().x))
        next = j;
    }
    if (next == count) continue;
    const Gap between{end.x, text.lines[next].front().x, (end.y + text.lines[next].front().y) / 2};
    gaps[i].push_back(between), gaps[next].push_back(between);
    to[i] = std::max(to[i], between.to), from[next] = std::min(from[next], between.from);
  }
  std::vector<Gap> all;
  for (const auto& line_gaps : gaps) all.insert(all.end(), line_gaps.begin(), line_gaps.end());
  if (all.size() < 2) return text;
  // The line x = a + b y through two gaps that the most lines have a gap on.
  auto crosses = [](const Gap& g, double a, double b) {
    const double x = a + b * g.y;
    return g.from <= x && x <= g.to;
  };
  double best_a = 0, best_b = 0;
  std::size_t best = 0;
  for (std::size_t p = 0; p < all.size(); ++p)
    for (std::size_t q = p + 1; q < all.size(); ++q) {
      const double dy = all[q].y - all[p].y;
      if (std::abs(dy) < 4 * text.letter) continue;
      const double b = ((all[q].from + all[q].to) - (all[p].from + all[p].to)) / 2 / dy;
      if (std::abs(b) > 0.5) continue;  // a gutter runs down the picture
      const double a = (all[p].from + all[p].to) / 2 - b * all[p].y;
      // Of the lines reaching across the line, how many have a gap on it; and how many end or
      // start just at it.
      std::size_t on = 0, across = 0, stopping = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const TextLine& line = text.lines[i];
        const double x = a + b * line[line.size() / 2].y;
        if (from[i] >= x || to[i] <= x) {
          const double end = a + b * line.back().y, start = a + b * line.front().y;
          stopping += (to[i] <= end && end - to[i] < kNearGutter * text.letter) ||
                      (from[i] >= start && from[i] - start < kNearGutter * text.letter);
          continue;
        }
        ++across;
        on += std::any_of(gaps[i].begin(), gaps[i].end(), [&](const Gap& g) { return crosses(g, a, b); });
      }
      if (3 * on >= 2 * across && 2 * (across + stopping) >= count && on >= 2 && on > best)
        best = on, best_a = a, best_b = b;
    }
  if (best == 0) return text;
  // The side holding less print must run out of the picture.
  double left = 0, right = 0, reaching_left = 0, reaching_right = 0;
  for (const TextLine& line : text.lines) {
    const double x = best_a + best_b * line[line.size() / 2].y;
    for (const cv::Point2d& p : line) (p.x < x ? left : right) += 1;
    reaching_left += line.front().x < x && line.front().x < 3 * text.letter;
    reaching_right += line.back().x > x && line.back().x > picture.width - 3 * text.letter;
  }
  const bool page_on_left = right < left;
  if (2 * (page_on_left ? reaching_right : reaching_left) < double(best)) return text;
  PrintedText page = on_one_side(std::move(text), {best_a, best_b}, page_on_left);
  page.facing_gutter = PageSide{{best_a, best_b}, page_on_left};
  return page;
}

// The printed text of a single page, its block's lines off the paper taken in.
std::optional<PrintedText> find_page_text(const cv::Mat& picture, int working_side, const cv::Mat& from = {}) {
  auto text = find_printed_text(picture, working_side, from);
  if (!text) return std::nullopt;
  PrintedText page = without_facing_strip(with_block_lines(std::move(*text)), picture.size());
  if (int(page.lines.size()) < kMinimumLines) return std::nullopt;
  return page;
}

// The camera: focal length and centre in picture pixels; the text's half width in sheet units.
struct View {
  double focal;
  cv::Point2d centre;
  double reach;
};

// The sheet: a plane seen by the camera, bent along its x axis as z = g(x); one unit is
// about the camera's distance from it.
constexpr int kBendTerms = 4;  // powers 2 to 5 of x over the text's half width
// Rotation (3), shift across the view (2), bend, and the focal length's logarithm against
// the assumed one: phone cameras differ.
constexpr int kParameters = 6 + kBendTerms;

struct Sheet {
  cv::Matx33d rotation;
  cv::Vec3d shift;
  std::array<double, kBendTerms> bend_terms;
  double focal;
  cv::Point2d principal;
  double reach;      // half the text's width on the sheet, about: the bend is a polynomial over it
  cv::Matx33d back;  // from the camera's axes to the sheet's
  cv::Vec3d origin;  // the camera's centre on the sheet's axes

  Sheet(const std::vector<double>& p, const View& view)
      : shift(p[3], p[4], 1),
        focal(view.focal * std::exp(p[5 + kBendTerms])),
        principal(view.centre),
        reach(view.reach) {
    std::copy(p.begin() + 5, p.begin() + 5 + kBendTerms, bend_terms.begin());
    // Turned about the axis (p0, p1, p2) by its length in radians.
    const cv::Vec3d axis(p[0], p[1], p[2]);
    const double angle = cv::norm(axis);
    const cv::Vec3d k = angle > 1e-12 ? axis / angle : cv::Vec3d(0, 0, 1);
    const cv::Matx33d cross(0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0);
    rotation = cv::Matx33d::eye() + cross * std::sin(angle) + cross * cross * (1 - std::cos(angle));
    back = rotation.t();
    origin = back * (-shift);
  }
  double bend(double x) const {
    const double u = x / reach;
    double sum = 0, power = u * u;
    for (double term : bend_terms) sum += term * power, power *= u;
    return sum;
  }
  double bend_slope(double x) const {
    const double u = x / reach;
    double sum = 0, power = u / reach;  // d/dx u^k = k u^(k-1) / reach
    for (int k = 0; k < kBendTerms; ++k) sum += bend_terms[k] * (k + 2) * power, power *= u;
    return sum;
  }

  cv::Vec3d in_camera(double x, double y) const { return rotation * cv::Vec3d(x, y, bend(x)) + shift; }
  cv::Point2d project(double x, double y) const {
    const cv::Vec3d p = in_camera(x, y);
    return principal + cv::Point2d(p[0], p[1]) * (focal / p[2]);
  }
  // As project for four points of the sheet at one height, each summed as on its own.
  __attribute__((target("avx2"))) void project_by_fours(const double* xs, double y, double* out_x,
                                                        double* out_y) const {
    const __m256d x = _mm256_loadu_pd(xs), u = _mm256_div_pd(x, _mm256_set1_pd(reach));
    __m256d bent = _mm256_setzero_pd(), power = _mm256_mul_pd(u, u);
    for (double term : bend_terms) {
      bent = _mm256_add_pd(bent, _mm256_mul_pd(_mm256_set1_pd(term), power));
      power = _mm256_mul_pd(power, u);
    }
    __m256d p[3];
    for (int r = 0; r < 3; ++r) {
      p[r] = _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(_mm256_set1_pd(rotation(r, 0)), x));
      p[r] = _mm256_add_pd(p[r], _mm256_mul_pd(_mm256_set1_pd(rotation(r, 1)), _mm256_set1_pd(y)));
      p[r] = _mm256_add_pd(p[r], _mm256_mul_pd(_mm256_set1_pd(rotation(r, 2)), bent));
      p[r] = _mm256_add_pd(p[r], _mm256_set1_pd(shift[r]));
    }
    const __m256d reach_in_picture = _mm256_div_pd(_mm256_set1_pd(focal), p[2]);
    _mm256_storeu_pd(out_x, _mm256_add_pd(_mm256_set1_pd(principal.x), _mm256_mul_pd(p[0], reach_in_picture)));
    _mm256_storeu_pd(out_y, _mm256_add_pd(_mm256_set1_pd(principal.y), _mm256_mul_pd(p[1], reach_in_picture)));
  }
  // Where the ray through a picture point meets the sheet: Newton's steps along the ray from
  // where it meets the unbent plane, until they no longer move it (a few, mostly).
  std::optional<cv::Point2d> on_sheet(cv::Point2d image) const {
    const cv::Vec3d ray = back * cv::Vec3d((image.x - principal.x) / focal, (image.y - principal.y) / focal, 1);
    if (std::abs(ray[2]) < 1e-9) return std::nullopt;
    double t = -origin[2] / ray[2];
    for (int i = 0; i < 12; ++i) {
      const double x = origin[0] + t * ray[0];
      const double miss = origin[2] + t * ray[2] - bend(x), slope = ray[2] - bend_slope(x) * ray[0];
      if (std::abs(slope) < 1e-12) return std::nullopt;
      const double step = miss / slope;
      t -= step;
      if (std::abs(step) <= 1e-15 * std::abs(t)) break;
    }
    if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
    return cv::Point2d(origin[0] + t * ray[0], origin[1] + t * ray[1]);
  }
  // As on_sheet for four points at once, each with the same steps in the same order as on its
  // own, a point's steps stopping where its own would; false where any of them misses.
  __attribute__((target("avx2"))) bool on_sheet_by_fours(const cv::Point2d* image, cv::Point2d* out) const {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d dx = _mm256_div_pd(
        _mm256_sub_pd(_mm256_set_pd(image[3].x, image[2].x, image[1].x, image[0].x), _mm256_set1_pd(principal.x)),
        _mm256_set1_pd(focal));
    const __m256d dy = _mm256_div_pd(
        _mm256_sub_pd(_mm256_set_pd(image[3].y, image[2].y, image[1].y, image[0].y), _mm256_set1_pd(principal.y)),
        _mm256_set1_pd(focal));
    // Summed from zero in the order the matrix product sums.
    __m256d ray[3];
    for (int r = 0; r < 3; ++r) {
      ray[r] = _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(_mm256_set1_pd(back(r, 0)), dx));
      ray[r] = _mm256_add_pd(ray[r], _mm256_mul_pd(_mm256_set1_pd(back(r, 1)), dy));
      ray[r] = _mm256_add_pd(ray[r], _mm256_mul_pd(_mm256_set1_pd(back(r, 2)), _mm256_set1_pd(1)));
    }
    const __m256d ray0 = ray[0], ray1 = ray[1], ray2 = ray[2];
    if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, ray2), _mm256_set1_pd(1e-9), _CMP_LT_OQ)) != 0)
      return false;
    std::array<double, kBendTerms> slope_terms;
    for (int k = 0; k < kBendTerms; ++k) slope_terms[k] = bend_terms[k] * (k + 2);
    __m256d t = _mm256_div_pd(_mm256_set1_pd(-origin[2]), ray2);
    __m256d moving = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int i = 0; i < 12; ++i) {
      const __m256d x = _mm256_add_pd(_mm256_set1_pd(origin[0]), _mm256_mul_pd(t, ray0));
      const __m256d u = _mm256_div_pd(x, _mm256_set1_pd(reach));
      __m256d bent = _mm256_setzero_pd(), power = _mm256_mul_pd(u, u);
      __m256d rise = _mm256_setzero_pd(), rise_power = _mm256_div_pd(u, _mm256_set1_pd(reach));
      for (int k = 0; k < kBendTerms; ++k) {
        bent = _mm256_add_pd(bent, _mm256_mul_pd(_mm256_set1_pd(bend_terms[k]), power));
        power = _mm256_mul_pd(power, u);
        rise = _mm256_add_pd(rise, _mm256_mul_pd(_mm256_set1_pd(slope_terms[k]), rise_power));
        rise_power = _mm256_mul_pd(rise_power, u);
      }
      const __m256d miss = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(origin[2]), _mm256_mul_pd(t, ray2)), bent);
      const __m256d slope = _mm256_sub_pd(ray2, _mm256_mul_pd(rise, ray0));
      if (_mm256_movemask_pd(_mm256_and_pd(
              moving, _mm256_cmp_pd(_mm256_andnot_pd(sign, slope), _mm256_set1_pd(1e-12), _CMP_LT_OQ))) != 0)
        return false;
      const __m256d step = _mm256_div_pd(miss, slope);
      t = _mm256_blendv_pd(t, _mm256_sub_pd(t, step), moving);
      const __m256d settled = _mm256_cmp_pd(
          _mm256_andnot_pd(sign, step), _mm256_mul_pd(_mm256_set1_pd(1e-15), _mm256_andnot_pd(sign, t)), _CMP_LE_OQ);
      moving = _mm256_andnot_pd(settled, moving);
      if (_mm256_movemask_pd(moving) == 0) break;
    }
    const __m256d found =
        _mm256_and_pd(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_GT_OQ),
                      _mm256_cmp_pd(t, _mm256_set1_pd(std::numeric_limits<double>::infinity()), _CMP_LT_OQ));
    if (_mm256_movemask_pd(found) != 0xf) return false;
    std::array<double, 4> xs, ys;
    _mm256_storeu_pd(xs.data(), _mm256_add_pd(_mm256_set1_pd(origin[0]), _mm256_mul_pd(t, ray0)));
    _mm256_storeu_pd(ys.data(), _mm256_add_pd(_mm256_set1_pd(origin[1]), _mm256_mul_pd(t, ray1)));
    for (int i = 0; i < 4; ++i) out[i] = {xs[i], ys[i]};
    return true;
  }
};

struct Fit {
  std::vector<double> residuals;  // in letter heights: the points' first, then margin and spacing
  std::size_t point_count = 0;
  double spacing = 0;  // of the lines on the sheet
  std::vector<double> line_y, line_start, line_end;
};

// How far the lines are from level, from one left margin and from even spacing.
std::optional<Fit> measure(const Sheet& sheet, const std::vector<TextLine>& lines, double letter) {
  Fit fit;
  static const bool by_fours = __builtin_cpu_supports("avx2");
  std::vector<std::vector<cv::Point2d>> flat(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t count = lines[i].size();
    flat[i].resize(count);
    std::size_t j = 0;
    if (by_fours)
      for (; j + 4 <= count; j += 4)
        if (!sheet.on_sheet_by_fours(&lines[i][j], &flat[i][j])) return std::nullopt;
    for (; j < count; ++j) {
      auto q = sheet.on_sheet(lines[i][j]);
      if (!q) return std::nullopt;
      flat[i][j] = *q;
    }
    double sum = 0;
    for (const auto& q : flat[i]) sum += q.y;
    fit.line_y.push_back(sum / double(flat[i].size()));
    fit.line_start.push_back(flat[i].front().x);
    fit.line_end.push_back(flat[i].back().x);
  }
  std::vector<double> sorted = fit.line_y, gaps;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) gaps.push_back(sorted[i] - sorted[i - 1]);
  // Lines broken at a wide gap share their y; the spacing is that of distinct lines.
  std::erase_if(gaps, [&](double g) { return g < 0.3 * median(gaps); });
  fit.spacing = median(gaps);
  if (!(fit.spacing > 1e-6)) return std::nullopt;
  // Measured in the picture, in letter heights: how far each point lies from where its line
  // would show if it were level, started on the margin and kept the spacing. (Measured on the
  // sheet instead, a sheet seen edge-on would shrink every error.)
  auto push = [&](cv::Point2d miss, double weight) {
    fit.residuals.push_back(weight * miss.x / letter);
    fit.residuals.push_back(weight * miss.y / letter);
  };
  std::size_t points = 0;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    std::size_t j = 0;
    if (by_fours)
      for (; j + 4 <= flat[i].size(); j += 4, points += 4) {
        const double xs[4] = {flat[i][j].x, flat[i][j + 1].x, flat[i][j + 2].x, flat[i][j + 3].x};
        double seen_x[4], seen_y[4];
        sheet.project_by_fours(xs, fit.line_y[i], seen_x, seen_y);
        for (int k = 0; k < 4; ++k) push(cv::Point2d(seen_x[k], seen_y[k]) - lines[i][j + k], 1);
      }
    for (; j < flat[i].size(); ++j, ++points) push(sheet.project(flat[i][j].x, fit.line_y[i]) - lines[i][j], 1);
  }
  fit.point_count = 2 * points;
  // The margin and the spacing are one number per line against many points along each line:
  // they weigh as much as a line's points.
  const double weight = std::sqrt(double(points) / double(lines.size()));
  const double margin = median(fit.line_start);
  std::vector<std::size_t> order(flat.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return fit.line_y[a] < fit.line_y[b]; });
  for (std::size_t i = 0; i < flat.size(); ++i) push(sheet.project(margin, fit.line_y[i]) - lines[i].front(), weight);
  // Lines are evenly spaced: each lies a whole number of spacings below the one above it (a
  // missing line leaves two; pieces of one line, none).
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t above = order[k - 1], here = order[k];
    const double gap = fit.line_y[here] - fit.line_y[above];
    const double even = fit.line_y[above] + fit.spacing * std::round(gap / fit.spacing);
    const double x = flat[here][flat[here].size() / 2].x;
    push(sheet.project(x, even) - sheet.project(x, fit.line_y[here]), weight);
  }
  return fit;
}

// Nine in ten points of the lines lie this many letter heights from where the sheet puts them.
double line_miss(const Fit& fit) {
  std::vector<double> misses(fit.residuals.begin(), fit.residuals.begin() + long(fit.point_count));
  for (double& r : misses) r = std::abs(r);
  return percentile(misses, 0.9);
}

struct SheetFit {
  std::vector<double> parameters;
  double cost = std::numeric_limits<double>::infinity();
};

// A sheet facing the camera no more than about 70 degrees off and lying in its view.
bool plausible(const std::vector<double>& p) {
  return std::hypot(p[0], p[1]) < 1.2 && std::abs(p[3]) < 1 && std::abs(p[4]) < 1;
}

// Damped Gauss-Newton with Huber weights, so that a line broken off the margin or a stray
// blob counts for little.
SheetFit fit_sheet(std::vector<double> p, const std::vector<TextLine>& lines, double letter, const View& view) {
  constexpr double kHuber = 0.3, kStep = 1e-6;
  const std::vector<double> start = p;
  auto cost_of = [&](const std::vector<double>& params, std::vector<double>* residuals) {
    auto fit = plausible(params) ? measure(Sheet(params, view), lines, letter) : std::nullopt;
    if (!fit) return std::numeric_limits<double>::infinity();
    // Sliding a flat sheet within its own plane changes nothing seen: the shift stays where
    // it started unless the bend needs it, and the bend stays small unless the lines need it.
    fit->residuals.push_back((params[3] - start[3]) / 0.05);
    fit->residuals.push_back((params[4] - start[4]) / 0.05);
    for (int k = 5; k < 5 + kBendTerms; ++k) fit->residuals.push_back(params[k] / 0.3);
    fit->residuals.push_back(params[5 + kBendTerms] / 0.1);
    double cost = 0;
    for (double r : fit->residuals) cost += std::abs(r) <= kHuber ? r * r : kHuber * (2 * std::abs(r) - kHuber);
    if (residuals) *residuals = std::move(fit->residuals);
    return cost;
  };
  std::vector<double> residuals;
  double cost = cost_of(p, &residuals), damping = 1e-3;
  for (int round = 0; round < 60 && std::isfinite(cost); ++round) {
    const int n = int(residuals.size());
    // The Jacobian's columns side by side: each is a measure of the lines on a sheet of its own.
    std::array<std::vector<double>, kParameters> moved_residuals;
    std::array<bool, kParameters> usable{};
    cv::parallel_for_(cv::Range(0, kParameters), [&](const cv::Range& range) {
      for (int k = range.start; k < range.end; ++k) {
        std::vector<double> moved = p;
        moved[k] += kStep;
        usable[k] = std::isfinite(cost_of(moved, &moved_residuals[k])) && int(moved_residuals[k].size()) == n;
      }
    });
    if (!std::all_of(usable.begin(), usable.end(), [](bool column) { return column; })) break;
    // The weighted normal equations, summed row by row: thousands of rows, ten parameters.
    cv::Matx<double, kParameters, kParameters> normal = cv::Matx<double, kParameters, kParameters>::zeros();
    cv::Vec<double, kParameters> gradient;
    for (int i = 0; i < n; ++i) {
      std::array<double, kParameters> row;
      for (int k = 0; k < kParameters; ++k) row[k] = (moved_residuals[k][i] - residuals[i]) / kStep;
      const double weight = std::abs(residuals[i]) <= kHuber ? 1.0 : kHuber / std::abs(residuals[i]);
      for (int a = 0; a < kParameters; ++a) {
        const double weighted = weight * row[a];
        gradient[a] += weighted * residuals[i];
        for (int b = 0; b <= a; ++b) normal(a, b) += weighted * row[b];
      }
    }
    for (int a = 0; a < kParameters; ++a)
      for (int b = a + 1; b < kParameters; ++b) normal(a, b) = normal(b, a);
    bool improved = false;
    while (damping < 1e6 && !improved) {
      cv::Matx<double, kParameters, kParameters> damped = normal;
      for (int k = 0; k < kParameters; ++k) damped(k, k) += damping * (normal(k, k) + 1e-9);
      const cv::Vec<double, kParameters> step = damped.solve(-gradient, cv::DECOMP_CHOLESKY);
      std::vector<double> next = p, next_residuals;
      for (int k = 0; k < kParameters; ++k) next[k] += step[k];
      const double next_cost = cost_of(next, &next_residuals);
      if (next_cost < cost) {
        // A millionth of the cost moves the sheet by far less than a pixel of the page.
        improved = cost - next_cost > 1e-6 * cost;
        p = next, cost = next_cost, residuals = std::move(next_residuals);
        damping = std::max(1e-7, damping / 4);
        if (!improved) return {p, cost};
        break;
      }
      damping *= 4;
    }
    if (!improved) break;
  }
  return {p, cost};
}

// The best sheet for the lines, started flat and facing the camera, turned like the lines and
// centred on them; the camera may lean from any side, so each start leans the sheet one way.
std::optional<Sheet> fit_best_sheet(const PrintedText& text, cv::Size picture) {
  const double focal = std::max(picture.width, picture.height);
  const cv::Point2d centre(picture.width / 2.0, picture.height / 2.0);
  std::vector<double> angles, lengths;
  cv::Point2d middle(0, 0);
  int points = 0;
  for (const TextLine& line : text.lines) {
    angles.push_back(std::atan2(line.back().y - line.front().y, line.back().x - line.front().x));
    lengths.push_back(cv::norm(line.back() - line.front()));
    for (const auto& p : line) middle += p, ++points;
  }
  middle *= 1.0 / points;
  const View view{focal, centre, std::max(0.05, percentile(lengths, 0.9) / (2 * focal))};
  auto fit_from = [&](cv::Point2d lean) {
    const std::vector<double> start{
        lean.x, lean.y, median(angles), (middle.x - centre.x) / focal, (middle.y - centre.y) / focal, 0, 0, 0, 0, 0};
    return fit_sheet(start, text.lines, text.letter, view);
  };
  auto fits_closely = [&](const SheetFit& fit) {
    const auto measured =
        std::isfinite(fit.cost) ? measure(Sheet(fit.parameters, view), text.lines, text.letter) : std::nullopt;
    return measured && line_miss(*measured) <= 0.1;
  };
  // Most sheets fit from the level start to a tenth of a letter height, which no other start
  // betters by more than a hair; the leaning starts, side by side, only when it does not.
  SheetFit best = fit_from({0, 0});
  if (!fits_closely(best)) {
    const std::array<cv::Point2d, 4> leans{cv::Point2d(0.45, 0), cv::Point2d(-0.45, 0), cv::Point2d(0, 0.45),
                                           cv::Point2d(0, -0.45)};
    std::array<SheetFit, leans.size()> fits;
    cv::parallel_for_(cv::Range(0, int(leans.size())), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) fits[i] = fit_from(leans[i]);
    });
    for (SheetFit& fit : fits)
      if (fit.cost < best.cost) best = std::move(fit);
  }
  if (!std::isfinite(best.cost)) return std::nullopt;
  return Sheet(best.parameters, view);
}

// The page on the sheet: the text block, grown over the paper around it as far as the
// picture shows it.
struct Extent {
  double left, right, top, bottom;
};

// Where print lies on the sheet: every line, with half a letter or so around it.
Extent print_block(const Fit& fit) {
  const double pad = 0.6 * fit.spacing;
  return {*std::min_element(fit.line_start.begin(), fit.line_start.end()) - pad,
          *std::max_element(fit.line_end.begin(), fit.line_end.end()) + pad,
          *std::min_element(fit.line_y.begin(), fit.line_y.end()) - pad,
          *std::max_element(fit.line_y.begin(), fit.line_y.end()) + pad};
}

// Paper off the bright paper's outline keeps this share of the light beside the print at least,
// and rises above the darkest passed on the way out by no more than its inverse.
constexpr double kShadedPaper = 0.9;
// A page's margin is a few lines wide: shaded paper further out is another page's or the bed's.
constexpr double kWidestMargin = 6;

Extent page_extent(const Sheet& sheet, const Fit& fit, const PrintedText& text) {
  const double spacing = fit.spacing;
  // The lines' ends are their outer letters' middles: the block reaches past them, and
  // never takes in less than its own print where the paper beside it cannot be told from the
  // bed.
  Extent page{median(fit.line_start) - 0.6 * spacing, percentile(fit.line_end, 0.95) + 0.6 * spacing,
              *std::min_element(fit.line_y.begin(), fit.line_y.end()) - 0.6 * spacing,
              *std::max_element(fit.line_y.begin(), fit.line_y.end()) + 0.6 * spacing};
  // The pixel of a working picture (at that many pixels per picture pixel) a point of the sheet
  // shows at; nullopt off it.
  auto seen_in = [&](const cv::Mat& working, double scale, double x, double y) -> std::optional<cv::Point> {
    const cv::Point2d p = sheet.project(x, y) * scale;
    const int u = int(std::lround(p.x)), v = int(std::lround(p.y));
    if (u < 0 || v < 0 || u >= working.cols || v >= working.rows) return std::nullopt;
    return cv::Point(u, v);
  };
  auto on_paper = [&](double x, double y) {
    const auto at = seen_in(text.paper, text.scale, x, y);
    return at && text.paper.at<uchar>(*at);
  };
  // Paper in a soft shadow may lie below the paper's threshold, but it stays about as bright as
  // the paper beside the print, which the bed does not; past a gutter's valley the light rises
  // again onto the facing page.
  const double to_light = text.scale * text.light.cols / text.paper.cols;
  auto light = [&](double x, double y) {
    const auto at = seen_in(text.light, to_light, x, y);
    return at ? int(text.light.at<uchar>(*at)) : 0;
  };
  auto reach = [&](cv::Point2d from, cv::Point2d along, cv::Point2d out, double limit) {
    std::vector<double> bright, shaded;
    for (int k = 1; k < 8; ++k) {
      const cv::Point2d base = from + along * (k / 8.0);
      const double least = std::max(1.0, kShadedPaper * light(base.x, base.y));
      double darkest = 255, farthest = 0;
      const cv::Point2d start = sheet.project(base.x, base.y);
      auto shaded_at = [&](double x, double y) {
        const double far = cv::norm(sheet.project(x, y) - start);
        if (far <= farthest) return false;
        farthest = far;
        if (on_paper(x, y)) return true;
        const int here = light(x, y);
        darkest = std::min(darkest, double(here));
        return here >= least && here <= darkest / kShadedPaper;
      };
      auto walk = [&](auto&& paper_at) {
        double r = 0;
        while (r < limit && paper_at(base.x + out.x * (r + spacing / 4), base.y + out.y * (r + spacing / 4)))
          r += spacing / 4;
        return r;
      };
      bright.push_back(walk(on_paper));
      shaded.push_back(walk(shaded_at));
    }
    // A side is a straight line on the sheet while the paper's edge need not be: it stops
    // where a quarter of the samples leave the paper, most of it on paper, not half of it on
    // the bed. What shaded paper adds keeps the side's ends in the picture: beyond the frame
    // there is no page to see.
    const double on_bright = percentile(bright, 0.25);
    double r = percentile(shaded, 0.25);
    auto in_picture = [&](cv::Point2d p) {
      const cv::Point2d seen = sheet.project(p.x, p.y) * text.scale;
      return seen.x >= 0 && seen.y >= 0 && seen.x < text.paper.cols && seen.y < text.paper.rows;
    };
    r = std::min(r, on_bright + kWidestMargin * spacing);
    while (r > on_bright && !(in_picture(from + out * r) && in_picture(from + along + out * r)))
      r = std::max(on_bright, r - spacing / 4);
    return r;
  };
  const double width = page.right - page.left, height = page.bottom - page.top;
  const double grow_left = reach({page.left, page.top}, {0, height}, {-1, 0}, 0.4 * width);
  const double grow_right = reach({page.right, page.top}, {0, height}, {1, 0}, 0.4 * width);
  const double grow_top = reach({page.left, page.top}, {width, 0}, {0, -1}, 0.4 * height);
  const double grow_bottom = reach({page.left, page.bottom}, {width, 0}, {0, 1}, 0.4 * height);
  return {page.left - grow_left, page.right + grow_right, page.top - grow_top, page.bottom + grow_bottom};
}

std::vector<cv::Point2f> outline_of(const Sheet& sheet, const Extent& page) {
  std::vector<cv::Point2f> outline;
  constexpr int kPerSide = 32;
  const double w = page.right - page.left, h = page.bottom - page.top;
  for (int side = 0; side < 4; ++side)
    for (int k = 0; k < kPerSide; ++k) {
      const double a = double(k) / kPerSide;
      const cv::Point2d p = side == 0   ? cv::Point2d(page.left + a * w, page.top)
                            : side == 1 ? cv::Point2d(page.right, page.top + a * h)
                            : side == 2 ? cv::Point2d(page.right - a * w, page.bottom)
                                        : cv::Point2d(page.left, page.bottom - a * h);
      outline.emplace_back(sheet.project(p.x, p.y));
    }
  return outline;
}

double quad_area(const Quad& quad) {
  return std::abs(cv::contourArea(std::vector<cv::Point2f>(quad.begin(), quad.end())));
}

// The flattened page's columns on the sheet, a pixel of paper apart along the bend, and the
// picture's scale at the page's middle.
struct PageGrid {
  std::vector<double> column_x;
  double pixels_per_unit;
  cv::Size size;
};

// Nullopt when the page would be smaller than a few letters or larger than its span in the
// picture allows.
std::optional<PageGrid> page_grid(const Sheet& sheet, const Extent& page, cv::Rect span) {
  constexpr int kSteps = 512;
  std::vector<double> length(kSteps + 1, 0.0);
  for (int i = 1; i <= kSteps; ++i) {
    const double x = page.left + (page.right - page.left) * (i - 0.5) / kSteps;
    length[i] = length[i - 1] + (page.right - page.left) / kSteps * std::hypot(1.0, sheet.bend_slope(x));
  }
  PageGrid grid;
  grid.pixels_per_unit = sheet.focal / sheet.in_camera((page.left + page.right) / 2, (page.top + page.bottom) / 2)[2];
  const double width = length.back() * grid.pixels_per_unit, height = (page.bottom - page.top) * grid.pixels_per_unit;
  if (!(width >= 64 && height >= 64 && std::max(width, height) <= 1.5 * std::max(span.width, span.height)))
    return std::nullopt;
  grid.size = {int(std::lround(width)), int(std::lround(height))};
  grid.column_x.resize(std::size_t(grid.size.width));
  for (int j = 0, k = 0; j < grid.size.width; ++j) {
    const double s = std::min(length.back(), j / grid.pixels_per_unit);
    while (k + 1 < kSteps && length[k + 1] < s) ++k;
    const double share = (s - length[k]) / std::max(1e-12, length[k + 1] - length[k]);
    grid.column_x[j] = page.left + (page.right - page.left) * (k + std::clamp(share, 0.0, 1.0)) / kSteps;
  }
  return grid;
}

// Beyond the print, what the sheet takes from off the paper or off the picture is bed, a hand
// or nothing: it shows as blank paper rather than as stray strokes. The paper's own outline
// strays by about a letter where print was closed over, so only paper a letter inside it
// counts, looked at a quarter of the size.
class BlankBeyondPrint {
 public:
  BlankBeyondPrint(const PrintedText& text, cv::Size picture, const Extent& print, const PageGrid& grid)
      : print_(print), blank_(large_picture(grid.size, CV_8U)) {
    cv::resize(text.paper, inner_, {text.paper.cols / 4, text.paper.rows / 4}, 0, 0, cv::INTER_AREA);
    const int letter = std::max(1, int(text.letter * text.scale / 4)) | 1;
    cv::erode(inner_ == 255, inner_, cv::getStructuringElement(cv::MORPH_RECT, {letter, letter}));
    to_inner_ = double(inner_.cols) / picture.width / kPositionSteps;
    const auto& x = grid.column_x;
    print_from_ = int(std::lower_bound(x.begin(), x.end(), print.left) - x.begin());
    print_to_ = int(std::upper_bound(x.begin(), x.end(), print.right) - x.begin());
  }

  // One row of the page at y on the sheet, with its pixels' positions in the picture.
  void mark(int row, double y, const int* xs, const int* ys) {
    uchar* blank = blank_.ptr<uchar>(row);
    const bool beyond = y < print_.top || y > print_.bottom;
    // The print's own columns are paper seen.
    const int from = beyond ? blank_.cols : std::min(print_from_, blank_.cols);
    const int to = beyond ? blank_.cols : std::clamp(print_to_, from, blank_.cols);
    static const bool by_eights = __builtin_cpu_supports("avx2");
    if (by_eights) {
      mark_by_eights(xs, ys, blank, 0, from);
      mark_by_eights(xs, ys, blank, to, blank_.cols);
    } else {
      for (int j = 0; j < from; ++j) blank[j] = off_paper(xs[j], ys[j]) ? 255 : 0;
      for (int j = to; j < blank_.cols; ++j) blank[j] = off_paper(xs[j], ys[j]) ? 255 : 0;
    }
    std::fill(blank + from, blank + to, uchar(0));
  }
  void fill(cv::Mat& page) const { fill_with_paper(page, blank_); }

 private:
  bool off_inner(int u, int v) const {
    return u < 0 || v < 0 || u >= inner_.cols || v >= inner_.rows || !inner_.at<uchar>(v, u);
  }
  bool off_paper(int x, int y) const {
    return off_inner(int(std::floor(x * to_inner_)), int(std::floor(y * to_inner_)));
  }
  // As off_paper for the pixels from one column to another, their positions on the inner
  // paper made eight at a time: the same products, rounded down alike.
  __attribute__((target("avx2"))) void mark_by_eights(const int* xs, const int* ys, uchar* blank, int from,
                                                      int to) const {
    const __m256d scale = _mm256_set1_pd(to_inner_);
    int j = from;
    for (; j + 8 <= to; j += 8) {
      int us[8], vs[8];
      for (int half = 0; half < 8; half += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j + half));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + j + half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(us + half),
                         _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(x), scale))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(vs + half),
                         _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(y), scale))));
      }
      for (int k = 0; k < 8; ++k) blank[j + k] = off_inner(us[k], vs[k]) ? 255 : 0;
    }
    for (; j < to; ++j) blank[j] = off_paper(xs[j], ys[j]) ? 255 : 0;
  }

  Extent print_;
  cv::Mat blank_, inner_;
  double to_inner_ = 0;
  int print_from_ = 0, print_to_ = 0;
};

// A point of the sheet in the camera is its column's bent part turned, plus its row's part
// turned and shifted: the columns' parts made once, and a division per pixel left.
struct SheetColumns {
  std::vector<double> x, y, z;
};

// The picture positions of a row of the page, from the columns' parts and the row's.
void sheet_row(const SheetColumns& columns, const cv::Vec3d& row, double focal, cv::Point2d principal, int from,
               int count, int* xs, int* ys) {
  for (int j = from; j < count; ++j) {
    const double reach = focal / (columns.z[j] + row[2]);
    xs[j] = cvRound(principal.x + (columns.x[j] + row[0]) * reach);
    ys[j] = cvRound(principal.y + (columns.y[j] + row[1]) * reach);
  }
}

// As sheet_row, four pixels at a time: the same sums in the same order, rounded alike.
__attribute__((target("avx2"))) void sheet_row_by_fours(const SheetColumns& columns, const cv::Vec3d& row, double focal,
                                                        cv::Point2d principal, int count, int* xs, int* ys) {
  const __m256d row_x = _mm256_set1_pd(row[0]), row_y = _mm256_set1_pd(row[1]), row_z = _mm256_set1_pd(row[2]);
  const __m256d f = _mm256_set1_pd(focal), centre_x = _mm256_set1_pd(principal.x),
                centre_y = _mm256_set1_pd(principal.y);
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256d reach = _mm256_div_pd(f, _mm256_add_pd(_mm256_loadu_pd(columns.z.data() + j), row_z));
    const __m256d x = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(columns.x.data() + j), row_x), reach);
    const __m256d y = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(columns.y.data() + j), row_y), reach);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + j), _mm256_cvtpd_epi32(_mm256_add_pd(centre_x, x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + j), _mm256_cvtpd_epi32(_mm256_add_pd(centre_y, y)));
  }
  sheet_row(columns, row, focal, principal, j, count, xs, ys);
}

std::optional<TextLinePage> flatten_text(const cv::Mat& picture, const PrintedText& text) {
  auto sheet = fit_best_sheet(text, picture.size());
  if (!sheet) return std::nullopt;
  auto fit = measure(*sheet, text.lines, text.letter);
  if (!fit) return std::nullopt;
  if (line_miss(*fit) > 0.6 || !(percentile(fit->line_end, 0.95) - median(fit->line_start) > 4 * fit->spacing))
    return std::nullopt;
  const Extent page = page_extent(*sheet, *fit, text);
  // Never a piece of the paper seen, never larger than the paper's span in the picture allows.
  const std::vector<cv::Point2f> outline = outline_of(*sheet, page);
  const auto grid = page_grid(*sheet, page, cv::boundingRect(outline) & cv::Rect(0, 0, picture.cols, picture.rows));
  if (!grid || cv::contourArea(outline) < 0.6 * text.paper_area) return std::nullopt;
  SheetColumns columns;
  for (const double x : grid->column_x) {
    const cv::Vec3d part = sheet->rotation * cv::Vec3d(x, 0, sheet->bend(x));
    columns.x.push_back(part[0]), columns.y.push_back(part[1]), columns.z.push_back(part[2]);
  }
  static const bool by_fours = __builtin_cpu_supports("avx2");
  BlankBeyondPrint blank(text, picture.size(), print_block(*fit), *grid);
  const double focal = sheet->focal * kPositionSteps;
  const cv::Point2d principal = sheet->principal * kPositionSteps;
  TextLinePage result;
  result.page = remap_rows(picture, grid->size, [&](int i, int* xs, int* ys) {
    const double y = page.top + i / grid->pixels_per_unit;
    const cv::Vec3d row = sheet->rotation * cv::Vec3d(0, y, 0) + sheet->shift;
    if (by_fours)
      sheet_row_by_fours(columns, row, focal, principal, grid->size.width, xs, ys);
    else
      sheet_row(columns, row, focal, principal, 0, grid->size.width, xs, ys);
    blank.mark(i, y, xs, ys);
  });
  blank.fill(result.page);
  result.outline = {cv::Point2f(sheet->project(page.left, page.top)), cv::Point2f(sheet->project(page.right, page.top)),
                    cv::Point2f(sheet->project(page.right, page.bottom)),
                    cv::Point2f(sheet->project(page.left, page.bottom))};
  return result;
}

// A line's ends against the straight run of its middle half, in the line's own units: the
// larger of the two ends' mean departures. A sheet curling at one side bends only the ends of
// its lines, which a straight fit through the whole line averages away.
double end_bend(const std::vector<cv::Point2d>& line) {
  const double first = line.front().x, length = line.back().x - first;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const cv::Point2d& p : line)
    if (p.x >= first + 0.25 * length && p.x <= first + 0.75 * length)
      ++n, sx += p.x, sy += p.y, sxx += p.x * p.x, sxy += p.x * p.y;
  if (n < 3 || n * sxx - sx * sx <= 1e-12) return 0;
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - slope * sx) / n;
  std::array<double, 2> sum{0, 0}, count{0, 0};
  for (const cv::Point2d& p : line) {
    const int end = p.x <= first + 0.1 * length ? 0 : p.x >= first + 0.9 * length ? 1 : -1;
    if (end >= 0) sum[end] += p.y - (offset + slope * p.x), ++count[end];
  }
  return std::max(count[0] > 0 ? std::abs(sum[0] / count[0]) : 0.0, count[1] > 0 ? std::abs(sum[1] / count[1]) : 0.0);
}

// How the text lines run in an outline seen flat, where a page's lines are straight, parallel
// and inside it; in letter heights, each over all lines.
struct LinesInOutline {
  double crooked = 0;  // nine in ten points lie this close to their line's straight fit
  double bent = 0;     // the median line's ends leave the straight run of its middle by this much
  double fanned = 0;   // the lines' rises along their length differ by this much, tenth to ninetieth percentile
  double outside = 0;  // share of the lines' points beyond the outline grown by a letter
};

LinesInOutline lines_in(const Quad& quad, const PrintedText& text) {
  const cv::Point2f square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const cv::Mat to_square = cv::getPerspectiveTransform(quad.data(), square);
  // One letter's height in the square, about.
  const double letter = text.letter / std::sqrt(quad_area(quad));
  std::vector<double> misses, bends, rises;
  double points = 0, outside = 0;
  for (const TextLine& line : text.lines) {
    std::vector<cv::Point2d> flat;
    cv::perspectiveTransform(line, flat, to_square);
    std::vector<cv::Point2f> fit_points(flat.begin(), flat.end());
    cv::Vec4f fitted;
    cv::fitLine(fit_points, fitted, cv::DIST_HUBER, 0, 0.01, 0.01);
    for (const cv::Point2d& p : flat) {
      misses.push_back(std::abs((p.x - fitted[2]) * fitted[1] - (p.y - fitted[3]) * fitted[0]) / letter);
      ++points;
      outside += p.x < -letter || p.y < -letter || p.x > 1 + letter || p.y > 1 + letter;
    }
    bends.push_back(end_bend(flat) / letter);
    rises.push_back(std::abs(fitted[0]) > 1e-6 ? fitted[1] / fitted[0] * (flat.back().x - flat.front().x) / letter
                                               : 1e6);
  }
  LinesInOutline measured;
  if (misses.empty()) return measured;
  measured.crooked = percentile(misses, 0.9);
  measured.bent = percentile(bends, 0.5);
  measured.fanned = percentile(rises, 0.9) - percentile(rises, 0.1);
  measured.outside = outside / points;
  return measured;
}

// Where an outline found by the edges gives the page: the most each measure of lines_in may
// reach, and the least share of the paper holding the text it covers.
struct OutlineLimits {
  double crooked, bent, fanned, area_share;
};

// Flat pages measure about a tenth of a letter height on each; curled ones whose edges still read
// well, up to a fifth. The glance measures a little low and settles only well inside the limits.
constexpr OutlineLimits kGlanceLimits{0.2, 0.3, 0.5, 0.7}, kWorkingLimits{0.22, 0.33, 0.6, 0.6};
// Print beyond the outline: a few stray points, never a line's worth.
constexpr double kMostOutside = 0.02;

bool lines_suffice(const LinesInOutline& lines, const OutlineLimits& limits) {
  return lines.crooked < limits.crooked && lines.bent < limits.bent && lines.fanned < limits.fanned &&
         lines.outside <= kMostOutside;
}

bool outline_suffices(const Quad& quad, const PrintedText& text, const OutlineLimits& limits) {
  return lines_suffice(lines_in(quad, text), limits) && quad_area(quad) >= limits.area_share * text.paper_area;
}

// The half as the start of the working copy for that side, where that copy is reduced at all.
cv::Mat start_of(const cv::Mat& picture, int working_side, const cv::Mat& half) {
  return halvings(picture.size(), working_side) > 0 ? half : cv::Mat();
}

}  // namespace

std::optional<TextLinePage> flatten_by_text_lines(const cv::Mat& picture, const cv::Mat& half) {
  const auto text = find_page_text(picture, kWorkingSide, start_of(picture, kWorkingSide, half));
  return text ? flatten_text(picture, *text) : std::nullopt;
}

bool lines_run_across(const PrintedText& text, const JW_Point2f (&gutter)[2]) {
  const double rise = gutter[1].y - gutter[0].y;
  if (!(std::abs(rise) > 1)) return false;
  // A page's lines end well short of the gutter, the next page's start well past it; where the
  // pages' lines lie level with each other they join across the gutter, but over a gap of the
  // two margins, not a word's space.
  // Where they are level, the gap is a line's widest but often little wider than a word's
  // space; a page's own widest gaps fall anywhere along its lines, seldom at one place in most.
  const double reach = 2 * text.letter;
  std::vector<double> gaps;
  std::size_t widest_there = 0;
  for (const TextLine& line : text.lines) {
    const double y = line[line.size() / 2].y;
    const double x = gutter[0].x + (gutter[1].x - gutter[0].x) * (y - gutter[0].y) / rise;
    if (!(line.front().x < x - reach && line.back().x > x + reach)) continue;
    double gap = 0, elsewhere = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
      if (line[i].x > x - 1.5 * reach && line[i - 1].x < x + 1.5 * reach)
        gap = std::max(gap, line[i].x - line[i - 1].x);
      else
        elsewhere = std::max(elsewhere, line[i].x - line[i - 1].x);
    gaps.push_back(gap / text.letter);
    widest_there += gap > elsewhere && gap > kWiderThanWords * text.letter;
  }
  constexpr double kWidestWordSpace = 1.8;  // letter heights between the middles of a line's bins
  return 2 * gaps.size() > text.lines.size() && median(gaps) < kWidestWordSpace && 2 * widest_there < gaps.size();
}

cv::Mat text_glance_copy(const cv::Mat& picture, const cv::Mat& half) {
  double scale = 1;
  return working_copy(picture, kGlanceSide, scale, start_of(picture, kGlanceSide, half));
}

std::optional<PrintedText> glance_at_text(const cv::Mat& picture, const cv::Mat& glance_copy) {
  return find_page_text(picture, kGlanceSide, glance_copy);
}

bool glance_settles(const Quad& quad, const PrintedText& glance) {
  // Its lines measure a little below what the working size measures: only a page well inside
  // both limits is settled at a glance.
  return outline_suffices(quad, glance, kGlanceLimits);
}

TextVerdict flatten_where_edges_fail(const cv::Mat& picture, const std::optional<Quad>& quad, const cv::Mat& half,
                                     const std::optional<PageSide>& side) {
  // Text too small to read at a glance, or lines near the limits, are looked at again at the
  // working size, which alone decides.
  auto text = find_page_text(picture, kWorkingSide, start_of(picture, kWorkingSide, half));
  if (text && side) {
    text = on_one_side(std::move(*text), side->gutter, side->left);
    if (int(text->lines.size()) < kMinimumLines) text.reset();
  }
  if (!text) return {};
  const std::optional<LinesInOutline> lines = quad ? std::optional(lines_in(*quad, *text)) : std::nullopt;
  // The costly sheet fit only when the edges may not suffice.
  const bool straight = lines && lines_suffice(*lines, kWorkingLimits);
  if (straight && quad_area(*quad) >= kWorkingLimits.area_share * text->paper_area) return {};
  TextVerdict verdict{flatten_text(picture, *text), !lines || lines->outside <= kMostOutside};
  if (verdict.curled && straight && quad_area(*quad) >= 0.6 * quad_area(verdict.curled->outline))
    verdict.curled.reset();
  return verdict;
}

}  // namespace jwapp
