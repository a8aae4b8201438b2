// CWatermarkWindow: one watermark burned into every ticked page through the batch pool with one
// share, chosen from the text presets or made in the watermark editor, and looked at page by page
// in the preview.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/page_navigator.h"
#include "batch/pool_batch_dialog.h"
#include "batch/watermark_burn_in.h"

inline constexpr int kWatermarkTextPresets = 6;
// The seventh preset opens the watermark editor.
inline constexpr int kWatermarkEditorPreset = 7;

class CWatermarkSetWindow;

// Shows the editor, already given its watermark and page, and gives its result; the window
// deletes it afterwards.
using WatermarkEditorRunner = std::function<UINT(CWatermarkSetWindow& editor, HWND parent)>;

class CWatermarkWindow : public CPoolBatchDialog, public IPreviewOwner {
 public:
  static constexpr std::uint8_t kShareCount = 1;

  // skinFile: "WatermarkDialog.xml".
  CWatermarkWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  const PagePreviewNavigator& Navigator() const { return m_navigator; }
  // Tests drive the editor themselves; the default creates it over this window and shows it
  // modally.
  void SetEditorRunner(WatermarkEditorRunner runner) { m_runEditor = std::move(runner); }
  // The options' pictures by the interface language: "zho" keeps the skin's, "zho_nan" takes
  // the TW set, every other language the EN set.
  void SetPresetImages();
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
  // The fields every preset shares; the editor starts from them too.
  void ResetPresetFields();
  // Preset 7: the editor's watermark and picture box on OK, the earlier watermark otherwise.
  void OpenEditor();
  void ShowPreviewPage();
  void BuildProcessItems();
  void OnStart();

  PagePreviewNavigator m_navigator;
  std::vector<int> m_indexes;
  WatermarkFractions m_relative{1.0f, 1.0f, 1.0f, 1.0f};
  WatermarkEditorRunner m_runEditor;
  // The choosers as the opener gave them, for the editor to fill with its own.
  BatchToolHooks m_editorHooks;
  int m_nDone = 0;
  bool m_bPagesChanged = false;
  std::vector<std::shared_ptr<__Process_Date>> m_items;
};
