// CTiffWindow: the ticked JPEG pages as TIFF, all as the pages of one file or one file per
// image, in colour or grey with the chosen compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_window.h"
#include "export/tiff_export.h"

class IExportWindowOwner;

class CTiffWindow : public CExportWindow {
 public:
  // skinFile: "TiffDialog.xml". Resets the program-wide colour mode and compression. Hooks left
  // empty use the program's choosers and message box.
  CTiffWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks = {});

  void Notify(dui::TNotifyUI& msg) override;
  // 1: the choices work; 0: exporting, the progress shows.
  void EnableInput(int flag);
  void SetProgress(int value) override;

  // Set when the multi-page file stopped at the size limit (the opener then says so).
  bool IsSizeExceeded() const { return m_bSizeExceeded; }
  // 1: one multi-page file; 0: one file per image.
  int GetLayoutMode() const { return m_nLayoutMode; }
  // The multi-page file's size limit (4 GB; tests give a small one).
  void SetSizeLimit(uint64_t bytes) { m_nSizeLimit = bytes; }

 protected:
  QString GetWindowClassName() const override;
  void OnWriterDone(const ExportOutcome& outcome) override;
  void OnItemDone(WPARAM item) override;
  void ShowFailure(const QString& text) override;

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

  int m_nFileCount = 0;
  int m_nProgress = 0;
  bool m_bSizeExceeded = false;
  int m_nLayoutMode = 1;
  uint64_t m_nSizeLimit = kTiffSizeLimit;
  std::vector<std::u16string> m_sources;
};
