// A flattened spread page samples the picture at positions between its top and bottom edge,
// row by row; the vector paths take blocks of columns, gathered and put back in order, and
// must give each column the position its own sum rounds to.
#include "perspective_warp.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(PositionsBetween, EveryColumnAsItsOwnSum) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-40.f, 3300.f);
  for (int count : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1393}) {
    std::vector<cv::Point2f> upper(static_cast<std::size_t>(count)), lower(static_cast<std::size_t>(count));
    for (int x = 0; x < count; ++x)
      upper[std::size_t(x)] = {coordinate(random), coordinate(random)},
      lower[std::size_t(x)] = {coordinate(random), coordinate(random)};
    for (float v : {0.f, 0.37f, 1.f}) {
      SCOPED_TRACE(std::to_string(count) + " columns at " + std::to_string(v));
      std::vector<int> xs(static_cast<std::size_t>(count)), ys(static_cast<std::size_t>(count));
      jwapp::positions_between(upper.data(), lower.data(), count, v, xs.data(), ys.data());
      for (int x = 0; x < count; ++x) {
        const cv::Point2f u = upper[std::size_t(x)], l = lower[std::size_t(x)];
        ASSERT_EQ(xs[std::size_t(x)], cvRound((u.x + (l.x - u.x) * v) * jwapp::kPositionSteps)) << "column " << x;
        ASSERT_EQ(ys[std::size_t(x)], cvRound((u.y + (l.y - u.y) * v) * jwapp::kPositionSteps)) << "column " << x;
      }
    }
  }
}

}  // namespace
