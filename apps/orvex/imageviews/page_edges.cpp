// Rules on a spread's outline.
#include "imageviews/page_edges.h"

#include <cstring>

#include "public_data.h"

namespace {

// Finds, tests, scales, clears and restores the parts of a spread's outline, three straight lines
// and four curves, by their bit. EdgeLineOf and EdgeCurveOf turn a bit into the stored part or
// null, and clearing and restoring try the line first and then the curve. Missing parts are
// recognised by zero points or too few control points, so a part cleared here counts as missing
// and can be restored.
constexpr unsigned kLineParts = kEdgeMiddleLine | kEdgeLeftLine | kEdgeRightLine;
constexpr unsigned kCurveParts = kEdgeTopLeft | kEdgeTopRight | kEdgeBottomLeft | kEdgeBottomRight;

// Subtracting one clears the lowest set bit in the AND: 8 & 7 is 0, but 24 & 23 is 16, so combined
// parts are refused.
bool is_single_bit(unsigned part) { return part != 0 && (part & (part - 1)) == 0; }

}  // namespace

bool IsEdgeLine(unsigned part) { return is_single_bit(part) && (part & kLineParts) != 0; }

bool IsEdgeCurve(unsigned part) { return is_single_bit(part) && (part & kCurveParts) != 0; }

const JW_Point2f* EdgeLineOf(const PageEdgeSet& edges, unsigned part) {
  switch (part) {
    case kEdgeMiddleLine: return edges.MiddleLine;
    case kEdgeLeftLine: return edges.LeftLine;
    case kEdgeRightLine: return edges.RightLine;
    default: return nullptr;
  }
}

JW_Point2f* EdgeLineOf(PageEdgeSet& edges, unsigned part) {
  // Casting const away is allowed because the set came in as non-const.
  return const_cast<JW_Point2f*>(EdgeLineOf(static_cast<const PageEdgeSet&>(edges), part));
}

const EdgeCurve* EdgeCurveOf(const PageEdgeSet& edges, unsigned part) {
  switch (part) {
    case kEdgeTopLeft: return &edges.LT;
    case kEdgeTopRight: return &edges.RT;
    case kEdgeBottomLeft: return &edges.LB;
    case kEdgeBottomRight: return &edges.RB;
    default: return nullptr;
  }
}

EdgeCurve* EdgeCurveOf(PageEdgeSet& edges, unsigned part) {
  return const_cast<EdgeCurve*>(EdgeCurveOf(static_cast<const PageEdgeSet&>(edges), part));
}

void ScaleEdgeSet(PageEdgeSet& edges, float factor) {
  for (JW_Point2f* line : {edges.LeftLine, edges.MiddleLine, edges.RightLine}) {
    line[0] = ScalePt(line[0], factor);
    line[1] = ScalePt(line[1], factor);
  }
  for (EdgeCurve* curve : {&edges.RT, &edges.RB, &edges.LT, &edges.LB}) CPublicData::ScaleEdgePoints(curve, factor);
}

// displayScale must not be zero. A scale of 0.5 gives 2.
float InverseScale(float displayScale) { return static_cast<float>(1.0 / static_cast<double>(displayScale)); }

bool ClearEdgePart(PageEdgeSet& edges, unsigned part) {
  if (JW_Point2f* line = EdgeLineOf(edges, part)) {
    std::memset(line, 0, 2 * sizeof(JW_Point2f));
    return true;
  }
  if (EdgeCurve* curve = EdgeCurveOf(edges, part)) {
    std::memset(curve, 0, sizeof(EdgeCurve));
    return true;
  }
  return false;
}

bool IsPointUnset(JW_Point2f point) { return point.x == 0 && point.y == 0; }

// One end at the origin is enough, so a real point at exactly (0, 0) also counts as missing.
bool IsLineMissing(const JW_Point2f* line) { return IsPointUnset(line[0]) || IsPointUnset(line[1]); }

bool IsCurveMissing(const EdgeCurve& curve) { return curve.CPCnt < 2; }

bool AreCurvesUsable(const PageEdgeSet& edges) {
  for (const EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB}) {
    // Stricter than IsCurveMissing: a curve with two control points is present, and
    // RestoreEdgePart leaves it, yet it is not usable.
    if (curve->CPCnt < kUsableCurvePoints) return false;
  }
  return true;
}

void RestoreEdgePart(PageEdgeSet& edges, const PageEdgeSet& reference, unsigned part) {
  if (JW_Point2f* line = EdgeLineOf(edges, part)) {
    if (IsLineMissing(line)) std::memcpy(line, EdgeLineOf(reference, part), 2 * sizeof(JW_Point2f));
  } else if (EdgeCurve* curve = EdgeCurveOf(edges, part)) {
    if (IsCurveMissing(*curve)) std::memcpy(curve, EdgeCurveOf(reference, part), sizeof(EdgeCurve));
  }
}

void RecomputeCurve(EdgeCurve& curve) {
  // Call this after moving control points; the curve's point count is passed by address along with
  // the points.
  JW_GetCurveFromCtrlPoints(curve.CtrlPts, curve.CPCnt, curve.CurvePts, &curve.CurveCnt);
}
