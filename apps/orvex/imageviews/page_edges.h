// Rules on a spread's outline (PageEdgeSet) that the edge view and the unfolding share: its parts
// by bit, scaling, clearing, what counts as missing or usable, restoring from the detected copy.
#pragma once

#include <jwapp/jwapp.h>

// The bits by which the main window and the view name the seven parts of an outline.
enum EdgePart : unsigned {
  kEdgeMiddleLine = 1,
  kEdgeTopLeft = 2,
  kEdgeTopRight = 4,
  kEdgeLeftLine = 8,
  kEdgeRightLine = 16,
  kEdgeBottomLeft = 32,
  kEdgeBottomRight = 64,
};

// Fewest control points of a curve that the unfolding accepts.
inline constexpr int kUsableCurvePoints = 3;

bool IsEdgeLine(unsigned part);
bool IsEdgeCurve(unsigned part);
// The two points of a line part, the record of a curve part; null for any other bit.
JW_Point2f* EdgeLineOf(PageEdgeSet& edges, unsigned part);
const JW_Point2f* EdgeLineOf(const PageEdgeSet& edges, unsigned part);
EdgeCurve* EdgeCurveOf(PageEdgeSet& edges, unsigned part);
const EdgeCurve* EdgeCurveOf(const PageEdgeSet& edges, unsigned part);

// Every line point and every valid curve point times factor; counts stay.
void ScaleEdgeSet(PageEdgeSet& edges, float factor);
// The factor that turns display pixels back into source pixels.
float InverseScale(float displayScale);
// Zeroes every byte of one part; false (nothing changed) for any other bit.
bool ClearEdgePart(PageEdgeSet& edges, unsigned part);

bool IsPointUnset(JW_Point2f point);
bool IsLineMissing(const JW_Point2f* line);
bool IsCurveMissing(const EdgeCurve& curve);
// All four curves have enough control points to unfold by.
bool AreCurvesUsable(const PageEdgeSet& edges);
// A missing part is copied back whole from reference; a present one stays.
void RestoreEdgePart(PageEdgeSet& edges, const PageEdgeSet& reference, unsigned part);
// The curve points laid anew through the control points.
void RecomputeCurve(EdgeCurve& curve);
