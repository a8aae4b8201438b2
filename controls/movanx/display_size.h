// The size a video is shown at inside a display box.
#pragma once

struct DisplaySize {
  int width;
  int height;
};

// The largest size within the box with exactly the video's proportions; without one, the largest
// that keeps them as nearly as whole pixels allow. The width is then lowered to a multiple of 4.
DisplaySize fit_display_size(int width, int height, int max_width, int max_height);
