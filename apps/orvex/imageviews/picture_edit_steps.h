// The edits made to the main view's picture since it was loaded, kept as steps so that they can be
// made again to the page's other pictures: the colour sources a later colour mode converts from.
#pragma once

#include <functional>
#include <vector>

#include <opencv2/core/mat.hpp>

// What the view's edits work on, for one picture of the page.
struct PictureEditState {
  cv::Mat loaded;     // as the picture was when the view loaded the page
  cv::Mat base;       // what turns, any-angle turns and adjustments start from
  cv::Mat working;    // the edited picture
  cv::Mat selection;  // a lifted region
  cv::Mat backup;     // the picture as it was when the view's backup was taken

  // The working picture for a change in place: pixels it shares with the base are copied first.
  cv::Mat& OwnWorking();
};

class PictureEditSteps {
 public:
  using Step = std::function<void(PictureEditState&)>;

  // Applies nothing: the view has made the edit to its own picture already.
  void Record(Step step) { m_steps.push_back(std::move(step)); }
  void Clear() { m_steps.clear(); }
  bool Empty() const { return m_steps.empty(); }

  // The steps made on start (backup: the picture at the time of the view's backup, start when
  // empty); the edited picture, empty when a step failed.
  cv::Mat Replay(const cv::Mat& start, const cv::Mat& backup) const;

 private:
  std::vector<Step> m_steps;
};
