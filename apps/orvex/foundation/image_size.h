// The pixel size of a page image or a preview panel; never negative.
#pragma once

struct ImageSize {
  int width = 0;
  int height = 0;

  ImageSize() = default;
  // A negative side makes the whole size empty: half a size fits nothing.
  ImageSize(int width_in, int height_in)
      : width(width_in < 0 || height_in < 0 ? 0 : width_in), height(width_in < 0 || height_in < 0 ? 0 : height_in) {}
  ImageSize(const ImageSize&) = default;
  ImageSize& operator=(const ImageSize&) = default;
};
