// A check on a book page flattened by its edges: its text lines should come out straight and
// level. An edge hidden under a hand or merged with the bed misleads the surface, and the
// lines then bend; the lines themselves say by how much.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The page with its text lines made straight and level, when they bend in it by more than
// a reader tolerates and the bend is a smooth one that moving the rows undoes; nullopt when
// the page is sound or its text says too little (then the edges' page stands). Bend is how
// far the worst line departed from straight and level, in letter heights.
struct LevelledPage {
  cv::Mat page;
  double bend;
};
// Half, when given, is the page halved (halving.h): the halving is not made again.
std::optional<LevelledPage> level_text_lines(const cv::Mat& page, const cv::Mat& half = {});

}  // namespace jwapp
