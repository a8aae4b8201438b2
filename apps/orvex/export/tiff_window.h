// CTiffWindow: the ticked JPEG pages as TIFF, all as the pages of one file or one file per
// image, in colour or grey with the chosen compression.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "export/export_window_support.h"
#include "export/tiff_export.h"
#include "export/pool_export_run.h"
#include "foundation/plain_dialog.h"

class IExportWindowOwner;

class CTiffWindow : public CPlainDialog {
 public:
  // skinFile: "TiffDialog.xml". Resets the program-wide colour mode and compression. Hooks left
  // empty use the program's choosers and message box.
  CTiffWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks = {});
  ~CTiffWindow() override;

  void Notify(dui::TNotifyUI& msg) override;
  // 1: the choices work; 0: exporting, the progress shows.
  void EnableInput(int flag);
  void SetProgress(int value);

  // Set when the multi-page file stopped at the size limit (the opener then says so).
  bool IsSizeExceeded() const { return m_bSizeExceeded; }
  // 1: one multi-page file; 0: one file per image.
  int GetLayoutMode() const { return m_nLayoutMode; }
  // The multi-page file's size limit (4 GB; tests give a small one).
  void SetSizeLimit(uint64_t bytes) { m_nSizeLimit = bytes; }

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnWindowInit();
  void OnClick(dui::CControlUI* sender);
  void OnColourChosen(int colourMode);
  void OnCompressionChosen(const char16_t* name, int compression);
  void OnLayoutChosen(dui::CControlUI* sender);
  void ApplyColourRule();
  void SelectPair(const char16_t* name, bool selected);
  void EnablePair(const char16_t* name, bool enabled);

  void OnStart();
  void ExportToOneTiff();
  void ExportEachToTiff();
  void OnWriteFinished();
  void OnShareDone(WPARAM share);
  void FinishEachExport();
  void ShowFailure(const QString& text);

  IExportWindowOwner* m_pOwner;
  ExportWindowHooks m_hooks;
  std::thread m_writeThread;
  std::atomic<bool> m_bStop{false};
  int m_nFileCount = 0;
  int m_nProgress = 0;
  std::u16string m_sOutputPath;
  bool m_bSizeExceeded = false;
  int m_nLayoutMode = 1;
  uint64_t m_nSizeLimit = kTiffSizeLimit;
  std::vector<std::u16string> m_sources;
  // The multi-page writer's result, written by its thread before it reports the end.
  TiffExportResult m_writeResult;
  PoolExportRun m_run;
};
