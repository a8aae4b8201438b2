// Playback in the main window: which decoded frames are shown, and the position label.
#include "main_window_video_frames.h"

// Thins decoded frames by a running counter and converts positions for the label and slider. From
// counter 1, two ordinary frames are shown and the third is dropped, which restarts the count.
bool VideoFrameThinning::Show(int kind) {
  if (counter_ % 3 == 0 && kind != kAlwaysShownKind) {
    counter_ = 1;
    return false;
  }
  ++counter_;
  return true;
}

QString PlayTimeText(std::int64_t position_ms) {
  // Negative positions show as zero and the label wraps after a day: 90,000,000 ms is 90,000 s,
  // leaves 3,600 and reads 01:00:00.
  const std::int64_t seconds = position_ms < 0 ? 0 : position_ms / 1000 % 86400;
  return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60));
}

int PlaySliderValue(std::int64_t position_ms, std::int64_t duration_s) {
  // An unknown or zero duration gives 0 and avoids the division. At 30,500 ms of 120 s the result
  // is 30 / 120 * 100 = 25.
  if (duration_s <= 0) return 0;
  const float seconds = static_cast<float>(position_ms / 1000);
  return static_cast<int>(seconds / static_cast<float>(duration_s) * 100.0f);
}
