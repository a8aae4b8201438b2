// CStandardWindow: puts every ticked page on a page of one standard size, fitted and aligned on a
// background colour, through the batch pool with three shares.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "batch/pool_batch_dialog.h"
#include "batch/page_navigator.h"
#include "batch/standard_size.h"

// Holds the state of a batch window that brings pages to one size: paper size in millimetres and
// pixels, resolution, alignment, fit mode and background, next to a preview navigator. It plugs
// into the pool dialog through overrides for set-up, clicks, other notifications, input locking,
// the end of an item and the end of the run. The const accessors let a caller read the settings
// without changing them.
class CStandardWindow : public CPoolBatchDialog {
 public:
  static constexpr std::uint8_t kShareCount = 3;

  // skinFile: "StandardDialog.xml".
  CStandardWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  SIZE PageMillimetres() const { return m_pageMm; }
  SIZE PagePixelSize() const { return m_pagePixels; }
  int Dpi() const { return m_nDpi; }
  DWORD Background() const { return m_background; }
  const PagePreviewNavigator& Navigator() const { return m_navigator; }
  bool PagesChanged() const override { return m_bPagesChanged; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  void OnPoolItemDone(void* item) override;
  void OnPoolFinished(bool stopped) override;

 private:
  void ReadPaperSettings();
  void PaperChanged();
  void ShowPreviewPage();
  void LayoutPreview();
  void ChooseColour();
  void ShowButtonColour();
  int DpiSetting() const;
  int ComboIndex(const char16_t* name) const;
  void OnStart();

  PagePreviewNavigator m_navigator;
  std::vector<int> m_indexes;
  // White, which reads the same whichever end of the value holds red.
  DWORD m_background = 0xFFFFFF;
  // Starts as upright A4, width before height.
  SIZE m_pageMm{210, 297};
  SIZE m_pagePixels{0, 0};
  int m_nDpi = 0;
  int m_nAlignHor = 1;
  int m_nAlignVer = 1;
  int m_nFitMode = 0;
  int m_nDone = 0;
  bool m_bPagesChanged = false;
  std::vector<std::shared_ptr<__ThreadParam>> m_items;
};
