// The shared records keep their byte layout (checked at compile time in the header);
// here: the curve through control points and the day log.
#include <jwapp/jwapp.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <fstream>
#include <vector>

using namespace jwapp_test;

namespace {

// Measures to the nearest sample, not to the segments between samples, so a limit of 0.01 demands
// that a sample itself falls on the control point. An empty curve gives 1e9, which fails such a
// limit.
float distance_to_curve(JW_Point2f p, const std::vector<JW_Point2f>& curve) {
  float best = 1e9f;
  for (auto q : curve) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
  return best;
}

}  // namespace

TEST(CurveFromControlPoints, PassesThroughEveryControlPointInOrder) {
  std::vector<JW_Point2f> control = {{100, 200}, {300, 180}, {500, 170}, {700, 185}, {900, 230}};
  // The call takes no buffer size, so the caller must provide room for the longest curve, 2500
  // points.
  std::vector<JW_Point2f> curve(2500);
  int count = 0;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(control.data(), int(control.size()), curve.data(), &count), JW_OK);
  ASSERT_GT(count, 100);
  ASSERT_LE(count, 2500);
  // Drops the unwritten tail; otherwise back() would be a zero point and the order check below
  // would fail at the end of the curve.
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
  // A zigzag of 39 legs, each 400 across and 300 up or down, thus 500 long: 19500 pixels in all.
  // Steps under 3 pixels would take more than 6500 points, so this curve has to meet the limit of
  // 2500.
  for (int i = 0; i < 40; ++i) control.push_back({float(i * 400), float((i % 2) * 300)});
  std::vector<JW_Point2f> curve(2500);
  int count = 0;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(control.data(), 40, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 2500);
  // The last point still lies at x = 15600: a full record spaces its points wider and does not
  // drop the end of the curve.
  EXPECT_FLOAT_EQ(curve[2499].x, control.back().x);
}

TEST(CurveFromControlPoints, SinglePointAndBadCounts) {
  JW_Point2f one{5, 6};
  std::vector<JW_Point2f> curve(2500);
  int count = -1;
  ASSERT_EQ(JW_GetCurveFromCtrlPoints(&one, 1, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(curve[0].y, 6);
  // A marker value: refused calls must leave the count as it was. The limits are 1 and 40 points,
  // as 40 pass in the test above and 41 fail here.
  count = 7;
  EXPECT_NE(JW_GetCurveFromCtrlPoints(&one, 0, curve.data(), &count), JW_OK);
  EXPECT_NE(JW_GetCurveFromCtrlPoints(&one, 41, curve.data(), &count), JW_OK);
  EXPECT_NE(JW_GetCurveFromCtrlPoints(nullptr, 1, curve.data(), &count), JW_OK);
  EXPECT_EQ(count, 7);
}

TEST(DayLog, InitialiseWritesTheDatedLogAndFailuresAreLogged) {
  TempFolder folder;
  std::string logs = (folder.path() / "QJ_log").string() + "/";
  ASSERT_EQ(JW_AppInitialize(logs.c_str(), "model/"), JW_OK);
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_GRAY);
  std::u16string missing = wide(folder.file("missing.jpg"));
  std::u16string out = wide(folder.file("out.jpg"));
  // Provokes the failure whose entry is looked for in the log below.
  EXPECT_EQ(JW_ColorConvert(missing.c_str(), out.c_str(), &param), JW_ERR_READ);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Month and day carry no leading zero: 5 March 2031 gives 2031-3-5_JWApp.log. tm_year counts
  // from 1900 and tm_mon from 0, hence the sums.
  std::string name = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                     std::to_string(local.tm_mday) + "_JWApp.log";
  // Read before JW_AppRelease, so entries must reach the file as they are logged and not wait for
  // the release.
  std::ifstream log(folder.path() / "QJ_log" / name);
  ASSERT_TRUE(log.good()) << name;
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("JW_AppInitialize"), std::string::npos);
  EXPECT_NE(text.find("JW_ColorConvert failed"), std::string::npos);
  EXPECT_EQ(JW_AppRelease(), JW_OK);
  EXPECT_EQ(tvcv_release_laser_config(), JW_OK);
}

TEST(CurveFromControlPoints, PointsOffAnyPictureAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each pair holds one good point, so a single bad coordinate must be enough to refuse the whole
  // curve: not a number, or finite but far too large on either side of zero.
  const JW_Point2f bad[][2] = {{{0, 0}, {nan, 5}}, {{0, 0}, {1e30f, 5}}, {{-1e9f, 0}, {10, 5}}};
  std::vector<JW_Point2f> curve(2500);
  for (const auto& points : bad) {
    int count = -1;
    EXPECT_EQ(JW_GetCurveFromCtrlPoints(points, 2, curve.data(), &count), JW_ERR_ARGUMENT);
    EXPECT_EQ(count, -1);
  }
}
