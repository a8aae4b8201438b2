// Small operations on OpenCV images: guide lines, tone, sharpening, morphology, rotation,
// text in any script, and the plane geometry of the page-edge editor.
#pragma once

#include <string>

#include <opencv2/core.hpp>

class QPainter;

// Line styles of DrawDottedLine.
inline constexpr int kLineSolid = 0;
inline constexpr int kLineDotted = 1;
inline constexpr int kLineDashed = 2;

// Draws into the pixels image shares. A thickness below 1 draws nothing.
void DrawDottedLine(cv::Mat image, cv::Point2f from, cv::Point2f to, const cv::Scalar& color, int thickness, int style);
// element = element * contrast / 100 + brightness, saturated.
int AdjustBrightnessContrast(cv::Mat& image, double brightness, double contrast);
// Unsharp mask of amount percent (Gaussian sigma 3).
int SharpenImage(cv::Mat source, cv::Mat& target, int amount);
// size < 1 dilates with a (-size) square, size >= 1 erodes with a size square.
int DilateOrErode(cv::Mat source, cv::Mat& target, int size);
// Counter-clockwise by angle degrees; expand keeps every source pixel on a larger white canvas.
void RotateMatByAngle(cv::Mat source, cv::Mat& target, int angle, bool expand);

// Draws the lines of text ("\n" separated, UTF-8) with the face at origin (top-left), blended
// by opacity. The image must be 8-bit with 1 or 3 channels (else cv::Exception).
void PutTextToMat(cv::Mat& image, const std::string& text, cv::Point origin, cv::Scalar color, int fontHeight,
                  const std::string& faceName, bool italic, bool underline, float opacity);
// Size of text in the painter's font; either pointer may be null.
void GetTextSize(QPainter& painter, const std::string& text, int* width, int* height);

float PointDistance(cv::Point2f a, cv::Point2f b);
float PointDistanceInt(int x1, int y1, int x2, int y2);
float PointToLineDistance(cv::Point2f point, cv::Point2f lineStart, cv::Point2f lineEnd);
float FloatAbs(float value);
