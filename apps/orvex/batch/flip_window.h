// CFlipWindow: rotates or flips the displayed file of every ticked JPEG page in place, keeping its
// quality, its grey or colour form and its resolution.
#pragma once

#include <string>

#include <opencv2/core/mat.hpp>

#include "batch/batch_dialog.h"

// Modes: 1 a quarter turn counter-clockwise, 2 clockwise, 3 a half turn, 4 upside down, 5 mirror.
// The image turned or flipped; empty for another mode.
cv::Mat RotateOrFlip(const cv::Mat& image, int mode);

// The flip worker's step for one page, on its own so the benchmark measures what the window runs.
PageResult RotatePageFile(const IMG_INDEX_PATH& page, int mode);

class CFlipWindow : public CBatchDialog {
 public:
  // skinFile: "FlipDialog.xml".
  CFlipWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  int GetMode() const { return m_nMode; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void EnableInput(bool enabled) override;

 private:
  void SelectMode(int mode);
  void SelectDefaultMode() { SelectMode(1); }
  void OnStart();

  int m_nMode = 1;
};
