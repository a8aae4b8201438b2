// Clean-up of a cut page before its colour mode: fingers at the margins, rounded card
// corners, dark borders and bed showing inside the page, painted as the surrounding paper.
// Each step looks only at the bands or corners it concerns.
#pragma once

#include <jwapp/jwapp.h>

#include "paper_background.h"

#include <opencv2/core.hpp>

namespace jwapp {

// Everything the parameter block asks for, then the colour mode. Spare is memory the
// caller has done with (a decoded source), reused for the cleaned copy of the page; half, when
// given, is the page halved (halving.h).
cv::Mat finish_page(const cv::Mat& page, const IMG_PROCESS_PARAM& param, cv::Mat spare = {}, const cv::Mat& half = {});

// A page the clean-up may paint: it is copied (into the spare memory, where that is big
// enough) only before the first stroke, as most pages have nothing to paint.
class PaintablePage {
 public:
  PaintablePage(const cv::Mat& page, cv::Mat spare);
  // The page as painted so far.
  const cv::Mat& pixels() const { return copy_.empty() ? page_ : copy_; }
  // The region of the copy, to paint on.
  cv::Mat painted(const cv::Rect& region);

 private:
  cv::Mat page_, spare_, copy_;
};

// Skin-coloured (or, for gloves, any large foreign) regions that touch the page's side or
// bottom edge, painted with the paper colour.
void remove_fingers(PaintablePage& page, const PaperLight& light, bool gloves);

// Regions unlike paper that touch the border and reach at most depth (a share of the
// shorter side) into the page, painted with the paper colour.
void fill_border_regions(PaintablePage& page, const PaperLight& light, double depth);

// The four corner squares: whatever is not paper and touches the corner becomes white.
void whiten_corners(PaintablePage& page, const PaperLight& light);

}  // namespace jwapp
