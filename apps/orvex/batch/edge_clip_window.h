// CBatchEdgeClipping: trims the edges of book pages split into "L" and "R" files. The pairs are
// shown one at a time beside the spine; margins set with the edits, the two-thumb sliders or the
// frame over each page apply to every pair unless a page's frame was moved on its own, and the
// run cuts every file of every pair in place.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_dialog.h"
#include "batch/edge_clip_cut.h"
#include "batch/edge_clip_geometry.h"
#include "batch/pro_cut_page.h"
#include "batch/pro_cut_window.h"

namespace dui {
class CContainerUI;
}
class CSliderExUI;
class ImageControlEx2;
class RubberBandControl;

// The working context of one page of the pair shown: its sliders, preview and frame, its margin
// edits (outer, spine, top, bottom) and its baseline rectangle, the cut the margins gave when last
// committed.
struct ClipSide {
  bool right = false;
  CSliderExUI* hor = nullptr;
  CSliderExUI* ver = nullptr;
  ImageControlEx2* preview = nullptr;
  RubberBandControl* band = nullptr;
  dui::CContainerUI* panel = nullptr;
  std::vector<const char16_t*> edits;
  RECT baseline{0, 0, 0, 0};
};

class CBatchEdgeClipping : public CBatchDialog {
 public:
  // skinFile: "BatchEdgeClipping.xml" in the plain skin folder.
  CBatchEdgeClipping(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {}, ProCutHooks questions = {});

  dui::CControlUI* CreateControl(const QString& className) override;

  const std::vector<BookPage>& Pairs() const { return m_pairs; }
  int CurrentPair() const { return m_nCurrent; }
  const __cutDatas& CutData(int pair) const { return m_cuts.at(pair); }
  float DisplayScale() const { return m_fDisplayScale; }
  const ClipSide& Side(bool right) const { return right ? m_right : m_left; }
  // The side's margins as the sliders hold them, in slider coordinates.
  RECT SliderRect(bool right) const;
  // The displayed image of the side in slider coordinates.
  RECT ImageSliderRect(bool right) const;
  // True from a change of pair until both previews have shown it.
  bool NavigationBusy() const { return m_bNavigationBusy; }
  // True once both previews have laid out the first pair.
  bool Ready() const { return m_bLaidOut[0] && m_bLaidOut[1]; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  bool FindControls();
  void CreatePreview(ClipSide& side);

  // The margins and the geometry of the controls.
  std::vector<MarginField> Margins(const ClipSide& side) const;
  // Writes the side's edits so that they give cut.
  void WriteMargins(const ClipSide& side, const RECT& cut);
  RECT ImageRect(const ClipSide& side) const;
  RECT SliderRectOf(const ClipSide& side) const;
  RECT ImageSliderRectOf(const ClipSide& side) const;
  void SetMarginSliders(const RECT& rect, const ClipSide& side);
  RECT MarginsToSliderRectOf(const ClipSide& side) const;
  RECT BandPosFromSliders(const ClipSide& side) const;
  // The side's page of the current pair.
  __cutData& PairData(const ClipSide& side);
  void PlaceSideBand(const ClipSide& side);
  void RecordFrame(const ClipSide& side);
  void SaveCurrentFrames();
  void StoreBaselines();
  bool IsTooSmall(const RECT& cut) const;
  bool IsChecked(const char16_t* name) const;

  // Showing a pair.
  void ShowBookPage(const BookPage& pair);
  void LayoutPreviews();
  void ShowPageNumber(int number, int count);
  RECT PredictedCut(const ClipSide& side);
  void UpdateSizeInfo();
  void SetNavigationEnabled(bool enabled);
  void ChangePair(int pair);
  void Navigate(const QString& name);
  void GoToTypedPair();
  void OnPreviewShown(ClipSide& side);
  void OnPreviewLaidOut(ClipSide& side);

  // The linked edits.
  bool ConfirmBaseline();
  void ApplySliderChange(const ClipSide& side);
  void ApplySideChange(const ClipSide& changed, const ClipSide& other);
  void OnSliderChanged(const ClipSide& side, const ClipSide& other, bool released);
  void ApplyMarginEdit(const ClipSide& side, bool& asked);
  void OnFrameReleased(const ClipSide& side);

  // The cut options.
  void ApplyCutOptionGroups();
  void UpdateCutOptionStates();
  void ResetDisabledThumbs();
  void ResetMarginEdit(const char16_t* name);
  void SwitchCutOption(const QString& name);

  void StartCut();

  ProCutHooks m_questions;
  std::vector<BookPage> m_pairs;
  std::map<int, __cutDatas> m_cuts;
  int m_nCurrent = 0;
  float m_fDisplayScale = 1.0f;
  int m_nMinCutSize = 100;
  bool m_bNavigationBusy = false;
  bool m_bLaidOut[2] = {false, false};
  bool m_bDontConfirmBaseline = false;
  ClipSide m_left;
  ClipSide m_right;
  std::shared_ptr<EmptyCutDecision> m_emptyCut;
};
