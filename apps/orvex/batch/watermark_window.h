// CWatermarkWindow: one watermark burned into every ticked page through the batch pool with one
// share, chosen from the text presets and looked at page by page in the preview.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "batch/page_navigator.h"
#include "batch/pool_batch_dialog.h"
#include "batch/watermark_burn_in.h"

inline constexpr int kWatermarkTextPresets = 6;

class CWatermarkWindow : public CPoolBatchDialog, public IPreviewOwner {
 public:
  static constexpr std::uint8_t kShareCount = 1;

  // skinFile: "WatermarkDialog.xml".
  CWatermarkWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  const PagePreviewNavigator& Navigator() const { return m_navigator; }
  bool PagesChanged() const override { return m_bPagesChanged; }
  WatermarkFractions GetRelativePlacement() const override { return m_relative; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  void OnPoolItemDone(void* item) override;
  void OnPoolFinished(bool stopped) override;

 private:
  // preset 1 … 6: its sample's text at its angle, over the fields every preset shares.
  void ApplyPreset(int preset);
  void ShowPreviewPage();
  void BuildProcessItems();
  void OnStart();

  PagePreviewNavigator m_navigator;
  std::vector<int> m_indexes;
  WatermarkFractions m_relative{1.0f, 1.0f, 1.0f, 1.0f};
  int m_nDone = 0;
  bool m_bPagesChanged = false;
  std::vector<std::shared_ptr<__Process_Date>> m_items;
};
