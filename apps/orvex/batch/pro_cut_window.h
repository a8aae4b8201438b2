// CProCutWindow: cuts every ticked page to four base lines, or to the page's own band for pages
// adjusted by hand, the outside cut away or painted white, set on a preview with two two-thumb
// sliders, the line edits and the band.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_dialog.h"
#include "batch/cut_geometry.h"
#include "batch/pro_cut_page.h"

namespace dui {
class CContainerUI;
}
class CSliderExUI;
class ImageControlEx2;
class RubberBandControl;

// The questions of the window; tests give their own. Each answers 2 for cancel or "跳过" and
// reports the "下次不再提示" box in dontAskAgain.
struct ProCutHooks {
  // "基准线的调整，会对所有页面生效（单独调整页面除外）请确认？"
  std::function<int(bool& dontAskAgain)> confirmBaseLines;
  // The empty cut of a page, asked on the UI thread while the worker waits.
  std::function<int(const std::u16string& fileName, bool& dontAskAgain)> askEmptyCut;
};

class CProCutWindow : public CBatchDialog {
 public:
  static constexpr int kScopeAllPages = 2;
  static constexpr int kScopeSinglePages = 0;

  // skinFile: "BatchProCut.xml" in the plain skin folder.
  CProCutWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {}, ProCutHooks proCutHooks = {});

  dui::CControlUI* CreateControl(const QString& className) override;

  int CurrentPage() const { return m_nCurrent; }
  int PageScope() const { return m_nScope; }
  const std::vector<int>& SinglePages() const { return m_singlePages; }
  const __cutData& CutData(int page) const { return m_cutData.at(page); }
  RECT BaseCutRect() const { return m_rcBase; }
  RubberBandControl* Band() const { return m_pBand; }
  ImageControlEx2* Preview() const { return m_pPreview1; }
  // The lines as the sliders hold them, in slider coordinates.
  RECT SliderRect() const;
  CutLineMode LineMode() const;
  // True once the preview has shown the current page and the sliders follow it.
  bool PreviewReady() const { return m_bPreviewReady; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  std::vector<std::u16string> Lines() const;
  void SetLines(const std::vector<std::u16string>& lines);
  RECT ImageRect() const;
  RECT PreviewImageRect() const;
  void SetSliderRect(const RECT& rect);
  RECT SliderRectToWindowRect(const RECT& slider) const;
  RECT CutRectToPreviewRect() const;
  void PlaceBand();
  void PlaceBandUnlessAdjusted();
  bool ConfirmBaseLines();

  void ApplySliderLines(bool dragEnded);
  void ApplyEditedLines();
  void ChangeLineMode(CutLineMode mode);
  void OnPreviewPrepared();
  void SaveCurrentAdjustment();
  void UpdateSizeLabels();
  void SetOutside(ProCutOutside outside);

  void Navigate(const QString& name);
  void GoToTypedPage();
  void SetPageScope(int scope);
  void ShowPagePosition(int position, int count);
  void ShowPage(int page);
  void LoadPreviewPage(const std::u16string& path);
  void LayoutPreview();
  void SetNavigationEnabled(bool enabled);
  // The pages the current scope walks through, as page-file indexes.
  std::vector<int> ScopePages() const;

  void StartCut();

  ProCutHooks m_proCutHooks;
  std::vector<std::u16string> m_files;
  std::vector<int> m_listIndexes;
  std::vector<int> m_singlePages;
  std::vector<int> m_bookHalves;
  std::map<int, __cutData> m_cutData;
  int m_nCurrent = 0;
  int m_nScope = kScopeSinglePages;
  ProCutOutside m_outside = ProCutOutside::kClear;
  RECT m_rcBase{0, 0, 0, 0};
  mutable RECT m_rcPreviewImage{0, 0, 0, 0};
  bool m_bDontConfirmBaseLines = false;
  bool m_bPreviewReady = false;
  std::shared_ptr<EmptyCutDecision> m_emptyCut;

  ImageControlEx2* m_pPreview1 = nullptr;
  ImageControlEx2* m_pPreview2 = nullptr;
  RubberBandControl* m_pBand = nullptr;
  CSliderExUI* m_pHor = nullptr;
  CSliderExUI* m_pVer = nullptr;
  dui::CContainerUI* m_pPanel = nullptr;
};
