// The page record of one capture, filled from the scan settings in force.
#pragma once

#include "foundation/page_record.h"
#include "scanning/scan_state.h"

struct CaptureSettings {
  int dpi = 0;
  int scanStyle = 2;
  int colorMode = 1;
  int synthesisSide = 0;
  ScanOptions options;
  int storageQuality = 3;
  bool overseasDevice = false;
  int rotateAngle = 0;
};

// Every capture records 3264 in the field after the intensity level.
inline constexpr int kCaptureNominalWidth = 3264;

// The record before its paths are named.
ImageUnitCells MakeCaptureRecord(const CaptureSettings& settings);
