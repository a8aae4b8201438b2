// The camera host control's rules that need no window: camera sizes by model, the recording frame,
// the recording progress text and barcode texts.
#pragma once

#include <camvex/camvex.h>
#include <win/types.h>

#include <cstdint>
#include <string>

// What the device table's Resolution gives: the size of a captured image (grab), the size the
// camera is opened at and the factor the engine rescales captures by.
struct CameraSizes {
  int grabWidth = 0;
  int grabHeight = 0;
  int openWidth = 0;
  int openHeight = 0;
  float grabScale = 1.0f;
};

// resolution in units of 10,000 pixels; family as GetDeviceFamily gives it; modelCode picks a
// row's alternative open size.
CameraSizes CameraSizesFor(int resolution, int family, const std::u16string& modelCode);

// The part of the container a recording shows: 16:9 when recordWidth is 1920, else 4:3, centred.
RECT RecordingFrame(RECT container, int recordWidth);

// "01:02:05.250 (1M512K)": the recorded time, then the non-zero G, M, K and byte parts of the size.
std::string RecordingProgressText(std::int64_t bytes, std::int64_t milliseconds);

// A barcode record's text: its length capped at 1,025 bytes, cut at a zero byte, converted from the
// locale's encoding with bad bytes replaced.
std::u16string BarcodeText(const BARCODE_DATA& record);
