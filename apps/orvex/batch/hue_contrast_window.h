// CHueContrastWindow: contrast, sharpness and brightness in steps, shown on a preview of the ticked
// pages and applied in place to each of them.
#pragma once

#include <atomic>

#include "batch/batch_dialog.h"
#include "batch/page_navigator.h"

// The parameters the preview and the file operation take for the three steps.
struct HueContrastParameters {
  int stroke;    // the brightness step
  int contrast;  // percent, 100 unchanged: (step + 10) x 10
  int sharpen;   // step x 40
  int order;     // the last-changed property: 1 contrast, 2 sharpness, 3 brightness, 0 none
};
HueContrastParameters HueContrastParametersOf(int contrastStep, int sharpnessStep, int brightnessStep, int order);

class CHueContrastWindow : public CBatchDialog {
 public:
  // skinFile: "HueContrastDialog.xml".
  CHueContrastWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  HueContrastParameters Parameters() const;
  const PagePreviewNavigator& Navigator() const { return m_navigator; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;

 private:
  void ShowCurrentPage();
  void ApplyPreviewAdjust(int property);
  void SyncValueLabels();
  void OnStart();

  PagePreviewNavigator m_navigator;
  std::atomic<int> m_nContrast{0};
  std::atomic<int> m_nSharpness{0};
  std::atomic<int> m_nBrightness{0};
  std::atomic<int> m_nLastProperty{0};
};
