// Corners of a book beyond the frame: edges followed to the border, the cut height read from the rows of print.
#include "frame_cut.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

cv::Point2f unit(cv::Point2f v) {
  const float length = std::hypot(v.x, v.y);
  return length > 1e-6f ? v * (1 / length) : cv::Point2f(0, 0);
}

float y_on_chord(cv::Point2f a, cv::Point2f b, float x) {
  return std::abs(b.x - a.x) < 1e-3f ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

using Homogeneous = cv::Vec3d;

// Two readings of a page's height from its print differing by less than this share of it read
// the same rows: a row lost to a ragged line end is some four per cent of the height.
constexpr float kSameRows = 0.02f;

struct TextHeight {
  float height;
  bool closed;  // more blank follows the last row than lies between any two rows: no row is lost to the frame
};

// Rows of print along the outer edge, from the seen corner towards the cut one: the first
// and the last row of text in the flat outer part of the page (a tenth to three tenths of the
// page width in from the edge: further in, a curled page lifts its print towards the camera,
// and the rows read further apart than at the edge); the page reaches as far past the last
// row as the first row lies from the seen corner. Where the book's rows meet in the picture
// is known, each row is followed towards that point: on a book turned about its gutter the
// inner part of a page lies nearer to or further from the camera than its outer edge, and a
// path square to the edge would cross other rows there. The last rows before the frame are
// left out: the bed showing under a page edge that ends just inside the frame marks them
// like print.
std::optional<TextHeight> height_from_text(const cv::Mat& ink, cv::Point2f seen, cv::Point2f along, cv::Point2f across,
                                           float reach, float page_width, const std::optional<Homogeneous>& rows_meet) {
  const int from = int(0.1f * page_width), to = int(0.3f * page_width);
  const int needed = std::max(2, (to - from) / 30);
  const int end = int(reach) - 4;
  int first = -1, last = -1, widest_gap = 0;
  for (int a = 0; a <= end; ++a) {
    const cv::Point2f start = seen + along * float(a);
    cv::Point2f row = across;
    if (rows_meet) {
      const Homogeneous& v = *rows_meet;
      const cv::Point2f towards = unit(cv::Point2f(float(v[0] - start.x * v[2]), float(v[1] - start.y * v[2])));
      row = towards.dot(across) < 0 ? -towards : towards;
      if (row.dot(across) < 0.5f) row = across;
    }
    int count = 0;
    for (int b = from; b <= to; ++b) {
      const cv::Point p(start + row * float(b));
      if (p.x >= 0 && p.y >= 0 && p.x < ink.cols && p.y < ink.rows && ink.at<uchar>(p)) ++count;
    }
    if (count < needed) continue;
    if (first < 0) first = a;
    if (last >= 0) widest_gap = std::max(widest_gap, a - last - 1);
    last = a;
  }
  if (first < 0) return std::nullopt;
  return TextHeight{float(last + first), end - last > widest_gap};
}

}  // namespace

bool at_frame(float y, int rows) { return y <= 1 || y >= rows - 2; }

void reach_frame(std::vector<float>& edge, const cv::Mat& votes, int needed, const cv::Mat& gray, bool top) {
  auto median_of = [](std::vector<uchar>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  for (int x = 0; x < int(edge.size()); ++x) {
    if (edge[x] < 0 || at_frame(edge[x], votes.rows)) continue;
    const int y0 = top ? 0 : int(edge[x]) + 1, y1 = top ? int(edge[x]) : votes.rows;
    if (y1 - y0 > votes.rows / 4) continue;
    int paper = 0;
    std::vector<uchar> beyond, inside;
    for (int y = y0; y < y1; ++y) {
      paper += votes.at<uchar>(y, x) >= needed;
      beyond.push_back(gray.at<uchar>(y, x));
    }
    // As light as the paper just inside the edge: a light bed passes the cues but not this.
    for (int k = 1; k <= y1 - y0; ++k) {
      const int y = top ? y1 + k : y0 - k;
      if (y >= 0 && y < gray.rows) inside.push_back(gray.at<uchar>(y, x));
    }
    if (paper < 0.7 * (y1 - y0) || inside.empty() || median_of(beyond) < 0.9 * median_of(inside)) continue;
    edge[x] = top ? 0.f : float(votes.rows - 1);
  }
}

namespace {

Homogeneous homogeneous(cv::Point2f p) { return {p.x, p.y, 1}; }

std::optional<cv::Point2f> meet(const Homogeneous& a, const Homogeneous& b) {
  const Homogeneous p = a.cross(b);
  if (std::abs(p[2]) < 1e-9 * (std::abs(p[0]) + std::abs(p[1]))) return std::nullopt;
  return cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
}

// Where the lines of one book side meet in the picture (a point at infinity when the camera
// looks straight at the book): the gutter halves the book's side, and that midpoint and this
// vanishing point divide the two outer corners harmonically.
std::optional<Homogeneous> side_vanishing_point(cv::Point2f a, cv::Point2f b, const Line& gutter) {
  const cv::Point2f along = unit(b - a);
  const auto middle = intersect(gutter, Line{a, along});
  if (!middle) return std::nullopt;
  const double length = cv::norm(b - a), g = (*middle - a).dot(along);
  if (g < 0.2 * length || g > 0.8 * length) return std::nullopt;
  const double distance = -g * length, weight = length - 2 * g;
  return Homogeneous(a.x * weight + along.x * distance, a.y * weight + along.y * distance, weight);
}

// Each missing corner along its outer edge at the page height, taken from the twin page when
// that shows both its corners, else from the text block.
int extrapolate_along_edges(Quad& corners, const std::array<bool, 4>& missing, const cv::Mat& ink) {
  // Index pairs (top, bottom) of the left and the right outer edge.
  const int sides[2][2] = {{0, 3}, {1, 2}};
  std::optional<float> twin_height[2];
  for (int s = 0; s < 2; ++s)
    if (!missing[sides[s][0]] && !missing[sides[s][1]])
      twin_height[1 - s] = float(cv::norm(corners[sides[s][0]] - corners[sides[s][1]]));
  const float page_width = std::abs((corners[1].x + corners[2].x) - (corners[0].x + corners[3].x)) / 4;
  int extrapolated = 0;
  for (int s = 0; s < 2; ++s) {
    const int top = sides[s][0], bottom = sides[s][1];
    if (missing[top] == missing[bottom]) continue;
    const int seen = missing[top] ? bottom : top, cut = missing[top] ? top : bottom;
    const cv::Point2f along = unit(corners[cut] - corners[seen]);
    cv::Point2f across(-along.y, along.x);
    if ((across.x > 0) != (s == 0)) across = -across;
    const float reach = float(cv::norm(corners[cut] - corners[seen]));
    std::optional<float> height = twin_height[s];
    if (!height)
      if (const auto text = height_from_text(ink, corners[seen], along, across, reach, page_width, std::nullopt))
        height = text->height;
    if (!height) continue;
    corners[cut] = corners[seen] + along * std::max(*height, reach);
    ++extrapolated;
  }
  return extrapolated;
}

}  // namespace

int extrapolate_cut_corners(Quad& corners, const std::array<bool, 4>& missing, const Line& gutter, const cv::Mat& ink) {
  // Sides as corner index pairs (left, right), and each outer edge's other end.
  const int sides[2][2] = {{0, 1}, {3, 2}};
  const int other_end[4] = {3, 2, 1, 0};
  int cut_side = -1;
  for (int s = 0; s < 2; ++s)
    if (missing[sides[s][0]] || missing[sides[s][1]]) cut_side = cut_side < 0 ? s : 2;
  if (cut_side < 0) return 0;
  const int seen_side = 1 - cut_side;
  if (cut_side == 2 || missing[sides[seen_side][0]] || missing[sides[seen_side][1]])
    return extrapolate_along_edges(corners, missing, ink);
  // The book's top and bottom side are parallel on the paper: in the picture the cut one runs
  // to where the seen one's lines meet, through a seen corner of its own or, with both cut,
  // at the height the print shows. A page whose print runs on to the frame may hide its last
  // rows beyond it, so a page seen with blank paper after its last row is taken first; of
  // those alike, the taller reading (ragged line ends read short by a row), or both halfway
  // where they agree within a part of a row: then they read the same rows, a working pixel
  // apart at each end.
  const auto vanishing = side_vanishing_point(corners[sides[seen_side][0]], corners[sides[seen_side][1]], gutter);
  if (!vanishing) return extrapolate_along_edges(corners, missing, ink);
  std::optional<Homogeneous> cut_line;
  for (const int i : sides[cut_side])
    if (!missing[i]) cut_line = homogeneous(corners[i]).cross(*vanishing);
  if (!cut_line) {
    const float page_width = std::abs((corners[1].x + corners[2].x) - (corners[0].x + corners[3].x)) / 4;
    const cv::Point2f gutter_end = *intersect(
        gutter, Line{corners[sides[seen_side][0]], unit(corners[sides[seen_side][1]] - corners[sides[seen_side][0]])});
    struct Reading {
      cv::Point2f end;  // where the cut side meets the gutter
      float out;        // how far that lies from the seen side
      bool closed;
    };
    std::vector<Reading> readings;
    for (const int i : sides[cut_side]) {
      const cv::Point2f seen = corners[other_end[i]], along = unit(corners[i] - seen);
      cv::Point2f across(-along.y, along.x);
      if ((across.x > 0) != (i == 0 || i == 3)) across = -across;
      const float reach = float(cv::norm(corners[i] - seen));
      const auto text = height_from_text(ink, seen, along, across, reach, page_width, vanishing);
      if (!text) continue;
      const Homogeneous line = homogeneous(seen + along * std::max(text->height, reach)).cross(*vanishing);
      if (const auto end = meet(line, homogeneous(gutter.point).cross(homogeneous(gutter.point + gutter.direction))))
        readings.push_back({*end, float(cv::norm(*end - gutter_end)), text->closed});
    }
    const auto better = [](const Reading& a, const Reading& b) {
      return a.closed != b.closed ? a.closed > b.closed : a.out > b.out;
    };
    std::sort(readings.begin(), readings.end(), better);
    if (!readings.empty()) {
      cv::Point2f end = readings[0].end;
      if (readings.size() > 1 && readings[1].closed == readings[0].closed &&
          readings[0].out - readings[1].out <= kSameRows * readings[0].out)
        end = (end + readings[1].end) * 0.5f;
      cut_line = homogeneous(end).cross(*vanishing);
    }
  }
  if (!cut_line) return 0;
  int extrapolated = 0;
  for (const int i : sides[cut_side]) {
    if (!missing[i]) continue;
    const cv::Point2f seen = corners[other_end[i]];
    const auto corner = meet(homogeneous(seen).cross(homogeneous(corners[i])), *cut_line);
    if (!corner || cv::norm(*corner - seen) <= cv::norm(corners[i] - seen)) continue;
    corners[i] = *corner;
    ++extrapolated;
  }
  return extrapolated;
}

bool paper_up_to_frame(const cv::Mat& picture, const Line& edge, float corner_row, int frame_row, int inward) {
  if (std::abs(edge.direction.y) < 0.5f) return false;
  const int towards = frame_row < corner_row ? -1 : 1;
  const int first = int(std::lround(corner_row)) + 2 * towards;
  const int count = (frame_row - first) * towards + 1;
  if (count < 2) return false;
  // Per channel, the values of the strip towards the frame, of the paper on the corner's other
  // side (as many rows, within limits) and of the bed beside the strip.
  std::vector<uchar> strip[3], paper[3], bed[3];
  auto gather = [&](int row, int from, int to, std::vector<uchar>* into) {
    if (row < 0 || row >= picture.rows) return;
    const float x = edge.point.x + (row - edge.point.y) * edge.direction.x / edge.direction.y;
    for (int k = from; k <= to; ++k) {
      const int column = int(std::lround(x)) + inward * k;
      if (column < 0 || column >= picture.cols) continue;
      const cv::Vec3b& pixel = picture.at<cv::Vec3b>(row, column);
      for (int c = 0; c < 3; ++c) into[c].push_back(pixel[c]);
    }
  };
  for (int i = 0; i < count; ++i) {
    gather(first + i * towards, 6, 18, strip);
    gather(first + i * towards, -18, -6, bed);
  }
  const int paper_rows = std::clamp(count, 8, 40);
  for (int i = 0; i < paper_rows; ++i) gather(int(std::lround(corner_row)) - (6 + i) * towards, 6, 18, paper);
  if (strip[0].empty() || paper[0].empty() || bed[0].empty()) return false;
  auto median = [](std::vector<uchar>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return float(values[values.size() / 2]);
  };
  float to_paper = 0, to_bed = 0;
  for (int c = 0; c < 3; ++c) {
    const float seen = median(strip[c]);
    to_paper += std::abs(seen - median(paper[c]));
    to_bed += std::abs(seen - median(bed[c]));
  }
  return to_paper < to_bed;
}

std::optional<float> step_near_frame(const cv::Mat& picture, float x, int frame_row, float reach) {
  const bool top = frame_row == 0;
  const int margin = int(std::ceil(2 * reach)) + 8;
  if (picture.cols < 3 || picture.rows < margin) return std::nullopt;
  const int left = std::clamp(int(std::floor(x)) - 1, 0, picture.cols - 3);
  const cv::Rect strip(left, top ? 0 : picture.rows - margin, 3, margin);
  cv::Mat padded;
  cv::copyMakeBorder(picture(strip), padded, top ? margin : 0, top ? 0 : margin, 0, 0, cv::BORDER_REPLICATE);
  // Rows of the padded strip: the frame row lies at margin on either side.
  const float frame = top ? float(margin) : float(margin - 1), inward = top ? 1.f : -1.f;
  const auto step = strongest_step(padded, {x - left, frame + inward * reach}, {0, 1}, reach);
  if (!step || (step->y - frame) * inward < 0.5f) return std::nullopt;
  return step->y + float(strip.y) - (top ? float(margin) : 0.f);
}

cv::Point2f gutter_end_beyond_frame(const Line& gutter, const GutterSide& cut, const GutterSide& seen, int rows) {
  // A fold end read just inside the frame may be the fold's shade stopping the book's mask
  // short of the frame: where the outer corners place the end beyond the frame, it is.
  const float frame_row = cut.end.y < rows / 2.f ? 0.f : float(rows - 1);
  const bool on_frame = at_frame(cut.end.y, rows);
  if (!on_frame && std::abs(cut.end.y - frame_row) > rows / 20.f) return cut.end;
  const auto on_chord = intersect(gutter, Line{cut.corner_a, unit(cut.corner_b - cut.corner_a)});
  if (!on_chord) return cut.end;
  cv::Point2f beyond = *on_chord;
  // The fold's end lies off the outer corners' chord as on the seen side, mirrored and scaled
  // by the distances from the picture's centre row, as a camera above it sees the curl: the
  // chord alone tilts the page's last lines.
  const float seen_chord = y_on_chord(seen.corner_a, seen.corner_b, seen.end.x), centre_row = rows / 2.f;
  if (!at_frame(seen.end.y, rows) && std::abs(gutter.direction.y) > 0.5f && std::abs(seen_chord - centre_row) >= 1) {
    const float ratio = std::clamp((beyond.y - centre_row) / (seen_chord - centre_row), -3.f, 3.f);
    beyond += gutter.direction * ((seen.end.y - seen_chord) * ratio / gutter.direction.y);
  }
  if (!on_frame && beyond.y >= 0 && beyond.y <= rows - 1) return cut.end;
  // Only ever further out: corners left on the frame give no better end.
  return std::abs(beyond.y - rows / 2.f) > std::abs(cut.end.y - rows / 2.f) ? beyond : cut.end;
}

std::optional<float> mirrored_y(const MirroredEdge& edge, float x) {
  // The same place along the page lies at the same share of the way on both edges: on a book
  // lying askew they span other columns, and near the fold the paper rises within a few.
  if (std::abs(edge.to.x - edge.from.x) < 1) return std::nullopt;
  const float share = std::clamp((x - edge.from.x) / (edge.to.x - edge.from.x), 0.f, 1.f);
  const float at = edge.opposite_from.x + share * (edge.opposite_to.x - edge.opposite_from.x);
  const int column = int(std::lround(at));
  if (column < 0 || column >= int(edge.opposite->size())) return std::nullopt;
  const float opposite = (*edge.opposite)[column];
  if (opposite < 0) return std::nullopt;
  const float chord = y_on_chord(edge.from, edge.to, x);
  const float opposite_chord = y_on_chord(edge.opposite_from, edge.opposite_to, at);
  if (std::abs(opposite_chord - edge.centre_row) < 1) return std::nullopt;
  const float ratio = std::clamp((chord - edge.centre_row) / (opposite_chord - edge.centre_row), -3.f, 3.f);
  return chord + (opposite - opposite_chord) * ratio;
}

cv::Mat ink_inside(const cv::Mat& small, const cv::Mat& book) {
  cv::Mat gray, ink, inside;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 15, 12);
  // The book's own border against the bed is no print.
  cv::erode(book, inside, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}), {-1, -1}, 1, cv::BORDER_REPLICATE);
  return ink & inside;
}

}  // namespace jwapp
