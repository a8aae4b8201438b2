// Replaying the main view's edits on another picture of the page.
#include "imageviews/picture_edit_steps.h"

#include <opencv2/core.hpp>

// Replays recorded edits on a picture whose pixels loaded and base share with the caller; steps
// changing working in place go through OwnWorking, which clones it while other matrices hold its
// pixels.
cv::Mat& PictureEditState::OwnWorking() {
  if (working.u == nullptr || working.u->refcount > 1) working = working.clone();
  return working;
}

cv::Mat PictureEditSteps::Replay(const cv::Mat& start, const cv::Mat& backup) const {
  PictureEditState state;
  state.loaded = start;
  state.base = start;
  state.working = start.clone();
  state.backup = backup.empty() ? start : backup;
  try {
    for (const Step& step : m_steps) step(state);
  } catch (const cv::Exception&) {
    return {};
  }
  return state.working;
}
