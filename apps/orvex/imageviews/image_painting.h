// Painting page images into the views: a matrix stretched into a rectangle, and a picture
// inside the main view's soft shadow frame.
#pragma once

#include <win/types.h>

#include <opencv2/core/mat.hpp>

class QPainter;
class CvvImage;

// Paints the whole 8-bit matrix (grey, BGR or BGRA) stretched into destination, which is
// inclusive: (10, 10, 20, 20) covers 11 x 11 pixels. Smooth scaling only when the picture is
// made narrower. Nothing for a null painter or destination or an empty matrix.
void DrawMatToDC(QPainter* painter, const cv::Mat& image, const RECT* destination);

// Paints the picture fitted into rect inside a border and a shadow that fades from the shadow
// colour to the 240 grey around it, and leaves in rect where the picture went. Without border
// and shadow the picture fills rect; a rect too small for the frame paints nothing.
// The main view passes border 0, 0xFF20232D, shadow 5, 0xFFE0E0E0.
void PaintImage(QPainter& painter, CvvImage* image, RECT* rect, int borderWidth, DWORD borderColor, int shadowWidth,
                DWORD shadowColor);

// The frame canvas PaintImage paints around a picture of width x height: 240 grey with the
// shadow rings and the border.
cv::Mat MakeShadowFrameCanvas(int width, int height, int borderWidth, DWORD borderColor, int shadowWidth,
                              DWORD shadowColor);

// The preview's frame canvas around a picture of width x height: white with soft rings from
// the shadow colour towards white, faded to a quarter of their strength.
cv::Mat MakeSoftShadowCanvas(int width, int height, int shadowWidth, DWORD shadowColor);

// The picture's rectangle fitted and centred in rect with room for a frame of that width on
// every side; false (placed untouched) when rect is too small.
bool PlaceInShadowFrame(const RECT& rect, int frame, RECT* placed);
