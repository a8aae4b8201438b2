// Book spreads: finding their edges and flattening them.
#include <jwapp/jwapp.h>

#include "curve.h"
#include "failure.h"
#include "guarded.h"

using namespace jwapp;

extern "C" int JW_GetCurveFromCtrlPoints(const JW_Point2f* ctrlPts, int ctrlCount, JW_Point2f* curvePts,
                                         int* curveCount) {
  return run_guarded("JW_GetCurveFromCtrlPoints", [&] {
    if (ctrlPts == nullptr || curvePts == nullptr || curveCount == nullptr)
      throw Failure(JW_ERR_ARGUMENT, "missing points");
    if (ctrlCount < 1 || ctrlCount > kMaxControlPoints)
      throw Failure(JW_ERR_ARGUMENT, "control point count " + std::to_string(ctrlCount));
    std::vector<cv::Point2f> control;
    for (int i = 0; i < ctrlCount; ++i) control.emplace_back(ctrlPts[i].x, ctrlPts[i].y);
    std::vector<cv::Point2f> curve = curve_through(control);
    for (std::size_t i = 0; i < curve.size(); ++i) curvePts[i] = {curve[i].x, curve[i].y};
    *curveCount = int(curve.size());
    return int(JW_OK);
  });
}
