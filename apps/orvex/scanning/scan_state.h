// The scan state the scan windows share with the main window for the whole run.
#pragma once

#include <cstdint>

#include "foundation/program_globals.h"

// Options of the scan-mode options window, handed to the camera engine with every capture.
struct ScanOptions {
  std::int32_t nFingerRemove = 1;  // 0 off, 1 with finger cots, 3 bare fingers
  std::uint8_t nPageSplit = 1;     // 0 off, 1 forward, 2 reverse
  std::int32_t bEdgeOptimize = 1;
  std::int32_t bFingerHint = 1;
  std::int32_t bRoundedCorner = 0;
  std::int32_t bMultiTarget = 0;
  std::int32_t bAutoRotate = 0;
  std::int32_t bPageFilling = 0;
  std::int32_t nPaperType = 0;         // 0 A4, 1 A3
  std::int32_t nSynthOrientation = 0;  // 0 vertical, 1 horizontal
};

extern ScanOptions SCAN_OPTIONS;

// 0 append the captures, 1 re-scan the current page, 2 insert.
extern int ScanMode;
// 0 unchanged, 1 colour, 2 shading, 3 seal, 4 gray, 5 black and white, 7 auto.
extern int CurrentColorMode;
// 1 book spread, 2 single page, 3 source page, 4 front and back, 5 area scan.
extern int CurrentScanStyle;
// 0 while the next capture is a front side.
extern int SynthesisSide;
extern int StoragePathChecked;

// The size of a captured image is the camera's largest picture: one pair under two names.
inline int& GrabWidth = g_maxCaptureWidth;
inline int& GrabHeight = g_maxCaptureHeight;
// The size of a recording.
extern int RecordWidth;
extern int RecordHeight;

// The main window's capture counters: sources saved (plus one per recording started), processed
// results received, and captures the engine could not process (not counted as processed). The
// main window holds them; the camera host control resets them and the camera is idle while every
// source has its answer and nothing records.
struct ScanCaptureCounters {
  int PageSourceCount = 0;
  int PageResultCount = 0;
  int PageFailedCount = 0;
  bool AllAnswered() const { return PageResultCount + PageFailedCount == PageSourceCount; }
};
