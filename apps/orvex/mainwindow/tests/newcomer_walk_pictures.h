// The pictures a newcomer imports in the walk: a coloured marker in the top-left corner of each,
// so that a tile or a turned page can be told apart by its pixels. Two are filled out to the
// import's size limit and one byte past it.
#pragma once

#include <cstdint>

struct WalkPicture {
  const char* name;
  int red, green, blue;
  std::uintmax_t bytes;  // 0: as encoded
  bool importable;
};

inline constexpr WalkPicture kWalkPictures[] = {
    {"page1.jpg", 220, 30, 30, 0, true},
    {"page2.jpg", 30, 200, 30, 0, true},
    {"page3.jpg", 30, 30, 220, 0, true},
    {"page4_at_limit.jpg", 230, 210, 20, 10'485'760, true},
    {"page5_capitals.JPEG", 210, 30, 210, 0, true},
    {"page6_past_limit.jpg", 20, 200, 210, 10'485'761, false},
};

// The marker's place in each 800 x 600 picture.
inline constexpr int kWalkPictureWidth = 800;
inline constexpr int kWalkPictureHeight = 600;
inline constexpr int kWalkMarkerLeft = 40, kWalkMarkerTop = 40, kWalkMarkerRight = 240, kWalkMarkerBottom = 190;
