// Camera-like BGR24 frames: a page with lines of ink that drifts a little from frame to frame, with
// some sensor noise.
#pragma once

#include <cstdint>
#include <vector>

namespace bench_support {

// count frames of width x height, rows of width x 3 bytes.
std::vector<std::vector<uint8_t>> page_frames(int width, int height, int count);

}  // namespace bench_support
