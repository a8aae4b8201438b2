// The fields of the capture formats that the recording engine reads, in place of the platform's
// video and audio format records.
#pragma once

#include <cstdint>

struct VIDEOINFOHEADER {
  int64_t AvgTimePerFrame;  // 100 ns units; 0 when the rate is unknown
  int32_t biWidth;
  int32_t biHeight;
};

struct WAVEFORMATEX {
  uint16_t nChannels;  // 0: the device has no sound
  uint32_t nSamplesPerSec;
  uint16_t wBitsPerSample;
};
