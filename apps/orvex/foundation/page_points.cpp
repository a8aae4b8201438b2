// Small point functions of the page views' edge editing.
#include <algorithm>
#include <iterator>

#include "public_data.h"

// Builds, limits and scales the points used in edge editing, changing them in place where a
// pointer is passed and ignoring a null pointer.
JW_Point2f CPublicData::MakePoint2f(float x, float y) { return JW_Point2f{x, y}; }

POINT CPublicData::MakePoint(int x, int y) { return POINT{x, y}; }

// Both limits are inclusive. The maximum is applied last, so if a minimum exceeds its maximum the
// point ends at the maximum.
void CPublicData::ClampPoint(JW_Point2f* point, int minX, int minY, int maxX, int maxY) {
  if (point == nullptr) return;
  if (point->x < static_cast<float>(minX)) point->x = static_cast<float>(minX);
  if (point->x > static_cast<float>(maxX)) point->x = static_cast<float>(maxX);
  if (point->y < static_cast<float>(minY)) point->y = static_cast<float>(minY);
  if (point->y > static_cast<float>(maxY)) point->y = static_cast<float>(maxY);
}

JW_Point2f ScalePt(JW_Point2f point, float factor) { return JW_Point2f{point.x * factor, point.y * factor}; }

// Scales about the origin: with factor 0.5 the point (10, 4) becomes (5, 2). Only the points
// within the counts change; the counts themselves are left as they are, and a negative one scales
// nothing.
void CPublicData::ScaleEdgePoints(EdgeCurve* curve, float factor) {
  if (curve == nullptr) return;
  // Counts outside the arrays are clamped rather than trusted.
  const int curve_points = std::clamp(curve->CurveCnt, 0, static_cast<int>(std::size(curve->CurvePts)));
  const int control_points = std::clamp(curve->CPCnt, 0, static_cast<int>(std::size(curve->CtrlPts)));
  for (int i = 0; i < curve_points; ++i) curve->CurvePts[i] = ScalePt(curve->CurvePts[i], factor);
  for (int i = 0; i < control_points; ++i) curve->CtrlPts[i] = ScalePt(curve->CtrlPts[i], factor);
}
