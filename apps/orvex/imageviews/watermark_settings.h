// One text or picture watermark: what the watermark editor edits, the batch burns in and the
// preview shows.
#pragma once

#include <win/types.h>

#include <string>

struct WatermarkSettings {
  BYTE kind = 0;  // 0 picture, 1 text
  std::u16string picturePath;
  int picturePosition = 0;  // 0..8 cells of a 3 x 3 grid, 9 free
  int pictureRotation = 0;  // above 0 turns the picture by 45 degrees
  std::u16string text;
  std::u16string fontName;
  int fontSize = 0;      // page pixels; 0 fits the text to the page width
  int textColor = 0;     // 0x00BBGGRR
  int alignHor = 0;      // 0 left, 1 centre, 2 right
  int alignVer = 0;      // 0 top, 1 middle, 2 bottom
  int textAngle = 0;     // degrees; 0 or less is horizontal
  int transparency = 0;  // 0 opaque .. 100 invisible
};

inline constexpr BYTE kWatermarkPicture = 0;
inline constexpr BYTE kWatermarkText = 1;
inline constexpr int kWatermarkFreePosition = 9;
