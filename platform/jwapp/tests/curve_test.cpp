// Page-edge curves through control points, as the edge editor asks for them.
#include <jwapp/jwapp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Feeds control points to JW_GetCurveFromCtrlPoints and checks the order, spacing and number of
// the points it writes, and what it refuses. Each test offers a buffer of 2500 points and looks at
// the code and the count together. The distance is taken to the curve's points, not to the
// segments between them, so a tight limit demands a curve point practically on each control point.
float distance_to_curve(JW_Point2f p, const std::vector<JW_Point2f>& curve) {
  float best = 1e9f;
  for (auto q : curve) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
  return best;
}

}  // namespace

TEST(CurveFromControlPoints, PassesThroughEveryControlPointInOrder) {
  std::vector<JW_Point2f> control = {{100, 200}, {300, 180}, {500, 170}, {700, 185}, {900, 230}};
  std::vector<JW_Point2f> curve(2500);
  int count = 0;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(control.data(), int(control.size()), curve.data(), &count), JW_OK);
  ASSERT_GT(count, 100);
  ASSERT_LE(count, 2500);
  // Without the cut to count, back() would be a zero left over from the buffer's initial fill.
  curve.resize(count);
  for (auto p : control) EXPECT_LT(distance_to_curve(p, curve), 0.01f);
  EXPECT_FLOAT_EQ(curve.front().x, 100);
  EXPECT_FLOAT_EQ(curve.back().x, 900);
  for (std::size_t i = 1; i < curve.size(); ++i) {
    EXPECT_GT(curve[i].x, curve[i - 1].x);  // a top edge never turns back
    EXPECT_LT(std::hypot(curve[i].x - curve[i - 1].x, curve[i].y - curve[i - 1].y), 3.0f);
  }
}

TEST(CurveFromControlPoints, LongCurveStaysWithinTheRecord) {
  std::vector<JW_Point2f> control;
  // The 39 straight legs are 500 px each, 19,500 px in all; steps under 3 px would need over 6500
  // points, so the buffer must fill up and still end on the last control point.
  for (int i = 0; i < 40; ++i) control.push_back({float(i * 400), float((i % 2) * 300)});
  std::vector<JW_Point2f> curve(2500);
  int count = 0;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(control.data(), 40, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 2500);
  EXPECT_FLOAT_EQ(curve[2499].x, control.back().x);
}

TEST(CurveFromControlPoints, SinglePointAndBadCounts) {
  JW_Point2f one{5, 6};
  std::vector<JW_Point2f> curve(2500);
  int count = -1;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(&one, 1, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(curve[0].y, 6);
  // A marker value: refused calls must leave count as it was.
  count = 7;
  EXPECT_NE(JW_GetCurveFromCtrlPoints(&one, 0, curve.data(), &count), JW_OK);
  EXPECT_NE(JW_GetCurveFromCtrlPoints(&one, 41, curve.data(), &count), JW_OK);
  EXPECT_NE(JW_GetCurveFromCtrlPoints(nullptr, 1, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 7);
}

TEST(CurveFromControlPoints, PointsOffAnyPictureAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a range check written the wrong way round would let it
  // through.
  const JW_Point2f bad[][2] = {{{0, 0}, {nan, 5}}, {{0, 0}, {1e30f, 5}}, {{-1e9f, 0}, {10, 5}}};
  std::vector<JW_Point2f> curve(2500);
  for (const auto& points : bad) {
    int count = -1;
    EXPECT_EQ(JW_GetCurveFromCtrlPoints(points, 2, curve.data(), &count), JW_ERR_ARGUMENT);
    EXPECT_EQ(count, -1);
  }
}
