// Books cut off by the frame: page edges traced to the border and the corners beyond it
// extrapolated, all at the working resolution.
#pragma once

#include "edge_refine.h"
#include "quad.h"

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <vector>

namespace jwapp {

// A page edge read at the first or last row of the picture runs on beyond it.
bool at_frame(float y, int rows);

// Where the paper goes on from a book's top (or bottom) edge to the picture border, in most
// paper cues and as light as the paper inside, the edge is the border: the mask alone stops
// at a text line or a shadow there. edge holds one y per column (-1 where the book is
// absent); votes counts the cues per pixel; gray is the small picture.
void reach_frame(std::vector<float>& edge, const cv::Mat& votes, int needed, const cv::Mat& gray, bool top);

// The outer corners (clockwise from the top-left) where some are cut by the frame (missing,
// read on the frame). The cut side of the book runs to where the seen side's lines meet (its
// vanishing point, from the gutter halving it), through a seen corner of the cut side or else
// at the height the print shows along the outer edges; each missing corner is where its outer
// edge meets that line. Books cut at both sides fall back to the twin page's height, else the
// text block's, along each edge. ink marks print inside the book. Returns how many were
// extrapolated.
int extrapolate_cut_corners(Quad& corners, const std::array<bool, 4>& missing, const Line& gutter, const cv::Mat& ink);

// Whether the picture between a corner's row and the frame's row, just inside the outer edge,
// shows paper rather than the bed seen just outside it: a page corner with paper out to the
// frame is cut by it, however the mask stopped at a text line or a shadow before. The edge
// is in picture pixels; inward is +1 where the page lies right of it. Without rows to
// compare, nothing is claimed.
bool paper_up_to_frame(const cv::Mat& picture, const Line& edge, float corner_row, int frame_row, int inward);

// The row of the strongest step down a column within reach of the frame (frame_row 0 or the
// last), the picture continued beyond the frame by its edge row: a page corner a few rows
// inside the frame leaves too little bed below it for a search window. None at the frame.
std::optional<float> step_near_frame(const cv::Mat& picture, float x, int frame_row, float reach);

// One end of the gutter with the outer corners of the same side (top or bottom).
struct GutterSide {
  cv::Point2f end, corner_a, corner_b;
};

// Where the gutter line leaves the frame (its end read on the frame, or a little inside it
// where the outer corners place it beyond), its end beyond the frame: on the line through the
// two outer corners of that side, moved off it as far as the seen side's end lies off its
// corners' line, mirrored.
cv::Point2f gutter_end_beyond_frame(const Line& gutter, const GutterSide& cut, const GutterSide& seen, int rows);

// An edge out of the frame, as a camera looking down on a curled page sees it: its chord
// bent by the opposite edge's departure from that edge's chord, scaled by their distances
// from the picture's centre row.
struct MirroredEdge {
  cv::Point2f from, to;                    // ends of the missing edge
  cv::Point2f opposite_from, opposite_to;  // ends of the opposite edge of the page
  const std::vector<float>* opposite;      // the opposite edge, one y per column
  float centre_row;
};

std::optional<float> mirrored_y(const MirroredEdge& edge, float x);

// Print of a small BGR picture inside the book mask: dark marks against the paper around them.
cv::Mat ink_inside(const cv::Mat& small, const cv::Mat& book);

}  // namespace jwapp
