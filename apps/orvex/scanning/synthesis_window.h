// The scan-mode options window: the single-page, book or front-and-back options of the current
// scan style, each change written at once into SCAN_OPTIONS.
#pragma once

#include <functional>

#include "foundation/plain_dialog.h"

class ScanWindowLink;

class CSynthesisWindow : public CPlainDialog {
 public:
  // Asks whether to show the bare-finger hint again; optionChecked gets whether "do not show again"
  // was ticked. A message box by default; tests answer it themselves.
  using FingerHintPrompt = std::function<void(HWND owner, int* optionChecked)>;

  CSynthesisWindow(const QString& skinFile, ScanWindowLink* owner);

  // 0 keeps "SingleMultiTarget" unchecked and disabled (the scan window names files by barcode).
  void SetMultiTargetAllowed(int allowed) { m_nMultiTargetAllowed = allowed; }
  void SetFingerHintPrompt(FingerHintPrompt prompt) { m_fingerHintPrompt = std::move(prompt); }
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  // The scan window deletes the window.
  void OnFinalMessage(HWND hWnd) override;

 private:
  void OnWindowInit();
  void InitSinglePage();
  void InitMultiPage();
  void InitSynthesisPage();
  void OnClick(const QString& name, bool wasChecked);
  void OnSelectChanged(const QString& name, bool checked);
  void ChoosePaper(int paperType);
  void ChooseOrientation(int orientation);
  void OnFingerRemoval(bool on);
  void OnPageBreak(bool on);
  void OnBareFingers();

  void Show(const char16_t* name, bool visible);
  void Enable(const char16_t* name, bool enabled);
  void Select(const char16_t* name, bool selected);
  bool IsSelected(const char16_t* name) const;

  ScanWindowLink* m_pOwner;
  int m_nMultiTargetAllowed = 1;
  FingerHintPrompt m_fingerHintPrompt;
};

// Runs the options window modally over the camera control's window, as the scan window opens it;
// current names the open window meanwhile, for closing it from outside. Afterwards the single-page
// style hands the multi-target option to the camera.
void RunSynthesisWindow(ScanWindowLink& owner, int multiTargetAllowed, CSynthesisWindow*& current);
