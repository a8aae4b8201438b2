// Parts of a mask as runs of set pixels joined where they touch the row above: a text mask's
// runs are a few hundredths of its pixels, so most of its zeros are skipped eight at a time.
#include "components.h"

#include "large_pictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include <emmintrin.h>

namespace jwapp {
namespace {

struct Run {
  int x0, x1;  // first and last set pixel
};

struct Runs {
  std::vector<Run> runs;
  std::vector<int> row_start;  // index of each row's first run; one more for the end
  std::vector<int> parent;     // of each run's part: runs joined as union-find

  int root(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(int a, int b) {
    a = root(a), b = root(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Bit i set where pixel i of the 64 from p is: SSE2, which every x86-64 processor has.
std::uint64_t set_of_64(const uchar* p) {
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t clear = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    clear |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)))) << (16 * i);
  }
  return ~clear;
}

std::uint64_t set_of_few(const uchar* p, int count) {
  std::uint64_t set = 0;
  for (int i = 0; i < count; ++i) set |= std::uint64_t(p[i] != 0) << i;
  return set;
}

// Each row's runs from its pixels 64 at a time: where a run starts, the next clear pixel is
// looked for, and where it ends the next set one.
void find_runs(const cv::Mat& mask, Runs& found) {
  const int cols = mask.cols;
  found.row_start.reserve(std::size_t(mask.rows) + 1);
  for (int y = 0; y < mask.rows; ++y) {
    found.row_start.push_back(int(found.runs.size()));
    const uchar* p = mask.ptr<uchar>(y);
    bool in_run = false;
    int start = 0;
    for (int x = 0; x < cols; x += 64) {
      const std::uint64_t set = x + 64 <= cols ? set_of_64(p + x) : set_of_few(p + x, cols - x);
      // Bits past the row's end are clear, so a run reaching it ends there.
      std::uint64_t looked_for = in_run ? ~set : set;
      if (x + 64 > cols) looked_for &= in_run ? ~std::uint64_t{0} : (std::uint64_t{1} << (cols - x)) - 1;
      while (looked_for != 0) {
        const int at = __builtin_ctzll(looked_for);
        if (in_run)
          found.runs.push_back({start, x + at - 1});
        else
          start = x + at;
        in_run = !in_run;
        looked_for = ~looked_for & (~std::uint64_t{0} << at);
        if (!in_run && x + 64 > cols) looked_for &= (std::uint64_t{1} << (cols - x)) - 1;
      }
    }
    if (in_run) found.runs.push_back({start, cols - 1});
  }
  found.row_start.push_back(int(found.runs.size()));
}

// Runs touching one of the row above, side or corner, are of one part.
void join_rows(Runs& found) {
  found.parent.resize(found.runs.size());
  std::iota(found.parent.begin(), found.parent.end(), 0);
  for (std::size_t y = 1; y + 1 < found.row_start.size(); ++y) {
    int above = found.row_start[y - 1];
    const int above_end = found.row_start[y];
    for (int i = found.row_start[y]; i < found.row_start[y + 1]; ++i) {
      const Run run = found.runs[std::size_t(i)];
      while (above < above_end && found.runs[std::size_t(above)].x1 < run.x0 - 1) ++above;
      for (int k = above; k < above_end && found.runs[std::size_t(k)].x0 <= run.x1 + 1; ++k) found.join(i, k);
    }
  }
}

// OpenCV labels 2 x 2 blocks in order, two rows at a time, and numbers the parts by the first
// block of each; the pixels of a block all touch, so one part holds each. The runs are taken
// in that order, two rows' runs by the block they start in, and each part's first run numbers it.
std::vector<int> part_labels(Runs& found, int& count) {
  std::vector<int> label_of_root(found.runs.size(), 0), labels(found.runs.size());
  int next = 1;
  auto take = [&](int i) {
    int& label = label_of_root[std::size_t(found.root(i))];
    if (label == 0) label = next++;
    labels[std::size_t(i)] = label;
  };
  const int rows = int(found.row_start.size()) - 1;
  for (int y = 0; y < rows; y += 2) {
    int a = found.row_start[y], b = found.row_start[y + 1];
    const int a_end = b, b_end = y + 1 < rows ? found.row_start[y + 2] : b;
    while (a < a_end || b < b_end) {
      if (b >= b_end || (a < a_end && found.runs[std::size_t(a)].x0 / 2 <= found.runs[std::size_t(b)].x0 / 2))
        take(a++);
      else
        take(b++);
    }
  }
  count = next;
  return labels;
}

void write_labels(const Runs& found, const std::vector<int>& labels, cv::Mat& out) {
  for (int y = 0; y < out.rows; ++y) {
    int* row = out.ptr<int>(y);
    int x = 0;
    for (int i = found.row_start[std::size_t(y)]; i < found.row_start[std::size_t(y) + 1]; ++i) {
      const Run run = found.runs[std::size_t(i)];
      std::fill(row + x, row + run.x0, 0);
      std::fill(row + run.x0, row + run.x1 + 1, labels[std::size_t(i)]);
      x = run.x1 + 1;
    }
    std::fill(row + x, row + out.cols, 0);
  }
}

// The mask's runs, each with its part's label, and the count of labels.
struct Parts {
  Runs found;
  std::vector<int> run_labels;
  int count = 0;
};

Parts parts_of(const cv::Mat& mask) {
  CV_Assert(mask.type() == CV_8U);
  Parts parts;
  find_runs(mask, parts.found);
  join_rows(parts.found);
  parts.run_labels = part_labels(parts.found, parts.count);
  return parts;
}

void write_stats(const Parts& parts, int rows, cv::Mat& stats, cv::Mat& centroids) {
  const auto count = std::size_t(parts.count);
  std::vector<int> left(count, INT_MAX), top(count, INT_MAX), right(count, -1), bottom(count, -1), area(count, 0);
  std::vector<std::uint64_t> sum_x(count, 0), sum_y(count, 0);
  const Runs& found = parts.found;
  for (int y = 0; y < rows; ++y)
    for (int i = found.row_start[std::size_t(y)]; i < found.row_start[std::size_t(y) + 1]; ++i) {
      const Run run = found.runs[std::size_t(i)];
      const auto l = std::size_t(parts.run_labels[std::size_t(i)]);
      const int length = run.x1 - run.x0 + 1;
      left[l] = std::min(left[l], run.x0), right[l] = std::max(right[l], run.x1);
      top[l] = std::min(top[l], y), bottom[l] = y;
      area[l] += length;
      sum_x[l] += std::uint64_t(run.x0 + run.x1) * std::uint64_t(length) / 2;
      sum_y[l] += std::uint64_t(y) * std::uint64_t(length);
    }
  stats = cv::Mat::zeros(parts.count, cv::CC_STAT_MAX, CV_32S);
  centroids = cv::Mat::zeros(parts.count, 2, CV_64F);
  for (std::size_t l = 1; l < count; ++l) {
    int* box = stats.ptr<int>(int(l));
    box[cv::CC_STAT_LEFT] = left[l], box[cv::CC_STAT_TOP] = top[l];
    box[cv::CC_STAT_WIDTH] = right[l] - left[l] + 1, box[cv::CC_STAT_HEIGHT] = bottom[l] - top[l] + 1;
    box[cv::CC_STAT_AREA] = area[l];
    centroids.at<double>(int(l), 0) = double(sum_x[l]) / area[l];
    centroids.at<double>(int(l), 1) = double(sum_y[l]) / area[l];
  }
}

}  // namespace

int label_parts(const cv::Mat& mask, cv::Mat& labels) {
  const Parts parts = parts_of(mask);
  labels = large_picture(mask.size(), CV_32S);
  write_labels(parts.found, parts.run_labels, labels);
  return parts.count;
}

int label_parts(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids) {
  const Parts parts = parts_of(mask);
  labels = large_picture(mask.size(), CV_32S);
  write_labels(parts.found, parts.run_labels, labels);
  write_stats(parts, mask.rows, stats, centroids);
  return parts.count;
}

int measure_parts(const cv::Mat& mask, cv::Mat& stats, cv::Mat& centroids) {
  const Parts parts = parts_of(mask);
  write_stats(parts, mask.rows, stats, centroids);
  return parts.count;
}

}  // namespace jwapp
