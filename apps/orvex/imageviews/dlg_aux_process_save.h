// The preview and save progress dialogs of auxiliary processing, imports and batch previews.
#pragma once

#include "imageviews/aux_progress_dialog.h"

// Edge previews (modes 1, 2) and, in mode 3, the busy window of work its owner does itself
// (imports, the hand-over of scanned pages): progress arrives as 1367 (total, done).
class CDlgAuxProcessPreview : public AuxProgressDialog {
 public:
  static constexpr int kOwnerWorksMode = 3;

  CDlgAuxProcessPreview(QString skinFile, IAuxProcessOwner* owner);
  // Before ShowModal, or before the window is shown in mode 3.
  void SetProcessMode(int mode) { m_mode = mode; }
  int GetProcessMode() const { return m_mode; }
  // False hides the busy ring (a quiet hand-over of scanned pages).
  void SetRingVisible(bool visible) { m_ringVisible = visible; }

 protected:
  Step StepOfMode() override;
  void OnWindowInit() override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void ShowWaitTip();
  void ShowProgress(unsigned total, unsigned done);

  int m_mode = 0;
  bool m_ringVisible = true;
  dui::CGifAnimUI* m_ring = nullptr;
};

// Edge saves, colour-mode conversions and the previews of the batch colour, hole-fill and
// handwriting-erase windows; closes itself 500 ms after any step but the edge ones.
class CDlgAuxProcessSave : public AuxProgressDialog {
 public:
  CDlgAuxProcessSave(QString skinFile, IAuxProcessOwner* owner);
  void SetProcessMode(int mode) { m_mode = mode; }
  int GetProcessMode() const { return m_mode; }

 protected:
  Step StepOfMode() override;

 private:
  int m_mode = 0;
};
