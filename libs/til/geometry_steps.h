// Scaling, rotation, threshold, clip and paste of raw images, without the
// exports' argument checks. A dispatched step (it takes the handle) returns an
// empty Dib when the handle was never started.
#pragma once

#include "handle.h"
#include "image_view.h"

namespace til {

enum class ScaleKind {
  linear,
  antialiased
};

// An 8-, 24- or 32-bit image resized to exactly width x height; dispatched.
// The generic back end runs the same bilinear resize for both kinds.
Dib scale_image(const TIL_CONTEXT& handle, ScaleKind kind, const ImageView& source, int bits, int width, int height);
// A BW image resized through gray and packed again; dispatched.
Dib scale_bw(const TIL_CONTEXT& handle, const uint8_t* bw, int src_width, int src_height, int width, int height);

// Quarter turns of a raw image of any format; angle is 0, +-90, +-180 or +-270.
Dib rotate_image(const TIL_CONTEXT& handle, til_dib_format format, const uint8_t* src, int width, int height,
                 int angle);

// In place on a GRAY image: pixels above threshold become 255, others 0; 83 when OpenCV fails.
void threshold_binary(uint8_t* gray, int width, int height, int threshold);

// The clip_width x clip_height rectangle at (x, y), which lies inside the image.
Dib clip_image(int bits, const uint8_t* src, int width, int height, int x, int y, int clip_width, int clip_height);

// Writes src into target at (x, y); a source larger than the room to the right
// and below is first scaled to that room. Nothing changes when that scaling
// could not run.
void paste_image(const TIL_CONTEXT& handle, int bits, uint8_t* target, int target_width, int target_height, int x,
                 int y, const uint8_t* src, int src_width, int src_height);

}  // namespace til
