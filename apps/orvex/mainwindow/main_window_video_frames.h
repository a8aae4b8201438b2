// Playback in the main window: which decoded frames are shown, and the position label.
#pragma once

#include <QString>

#include <cstdint>

// Every third ordinary frame is dropped to keep the UI thread ahead of the decoder; frames of
// kind 2 are always shown.
class VideoFrameThinning {
 public:
  static constexpr int kAlwaysShownKind = 2;
  // True when the frame of this kind is shown, false when it is given back unshown.
  bool Show(int kind);
  void Reset() { counter_ = 1; }

 private:
  std::uint8_t counter_ = 1;
};

// "hh:mm:ss" of a position in milliseconds.
QString PlayTimeText(std::int64_t position_ms);
// The slider value 0 … 100 of a position in a video of duration_s seconds.
int PlaySliderValue(std::int64_t position_ms, std::int64_t duration_s);
