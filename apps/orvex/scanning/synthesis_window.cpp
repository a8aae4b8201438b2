// The scan-mode options window: its pages by scan style and what each control changes.
#include "scanning/synthesis_window.h"

#include <dui/basic_controls.h>

#include "foundation/device_files.h"
#include "foundation/message_box.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window_link.h"

namespace {

constexpr UINT kClassStyleDoubleClicks = 0x0008;

void AskFingerHint(HWND owner, int* optionChecked) {
  DuiMessageBoxEx(owner, TranslateText(QStringLiteral("无指套去手指提示")), QString(),
                  TranslateText(QStringLiteral("下次不再提示")), optionChecked, 0, 0);
}

QString Name(const char16_t* name) { return QString::fromUtf16(name); }

}  // namespace

CSynthesisWindow::CSynthesisWindow(const QString& skinFile, ScanWindowLink* owner)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile),
      m_pOwner(owner),
      m_fingerHintPrompt(AskFingerHint) {}

QString CSynthesisWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }
UINT CSynthesisWindow::GetClassStyle() const { return kClassStyleDoubleClicks; }
// The empty body leaves the object alone when its window goes. RunSynthesisWindow holds the object
// on the stack, so deleting it here would free memory that was never allocated on the heap.
void CSynthesisWindow::OnFinalMessage(HWND) {}

// A name the skin lacks is skipped, so a page can be set up from a skin without some of its
// controls. Enable does the same.
void CSynthesisWindow::Show(const char16_t* name, bool visible) {
  if (dui::CControlUI* control = m_pm.FindControl(Name(name))) control->SetVisible(visible);
}

void CSynthesisWindow::Enable(const char16_t* name, bool enabled) {
  if (dui::CControlUI* control = m_pm.FindControl(Name(name))) control->SetEnabled(enabled);
}

// The cast also skips a control that exists but is not a COptionUI.
void CSynthesisWindow::Select(const char16_t* name, bool selected) {
  if (auto* option = dynamic_cast<dui::COptionUI*>(m_pm.FindControl(Name(name)))) option->Selected(selected, false);
}

// A missing control reads as not selected, which OnPageBreak relies on when it looks for an
// existing choice.
bool CSynthesisWindow::IsSelected(const char16_t* name) const {
  auto* option = dynamic_cast<dui::COptionUI*>(m_pm.FindControl(Name(name)));
  return option && option->IsSelected();
}

void CSynthesisWindow::Notify(dui::TNotifyUI& msg) {
  // Initialisation is handled before the sender check, so it runs even when the message carries no
  // sender.
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
    return;
  }
  if (!msg.pSender) return;
  auto* option = dynamic_cast<dui::COptionUI*>(msg.pSender);
  // A click from something other than an option, such as a plain button, is passed on with false
  // as its state.
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK))
    OnClick(msg.pSender->GetName(), option && option->IsSelected());
  else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && option)
    OnSelectChanged(msg.pSender->GetName(), option->IsSelected());
}

void CSynthesisWindow::OnWindowInit() {
  switch (CurrentScanStyle) {
    case 2: InitSinglePage(); break;
    case 1: InitMultiPage(); break;
    case 4: InitSynthesisPage(); break;
    default: break;
  }
  // The device limits are applied after the page is set up, so the Show, Enable and Select calls
  // of the init methods cannot overwrite them. This also runs for a style without a page here,
  // such as 3.
  CPublicData::ApplyDeviceUILimit(SkinFile().toStdU16String(), &m_pm, &g_vecDeviceUILimit);
}

void CSynthesisWindow::InitSinglePage() {
  Show(u"SinglePageSetLayout", true);
  Show(u"MulPageSetLayout", false);
  Show(u"SynthPageSetLayout", false);
  Select(u"SingleCredentialsRounded", SCAN_OPTIONS.bRoundedCorner != 0);
  Select(u"SingleMultiTarget", SCAN_OPTIONS.bMultiTarget != 0);
  // Re-scanning replaces one page, and barcode naming needs one document per capture.
  if (ScanMode == 1 || m_nMultiTargetAllowed == 0) {
    Select(u"SingleMultiTarget", false);
    Enable(u"SingleMultiTarget", false);
  }
  Select(u"SingleAutoRotate", SCAN_OPTIONS.bAutoRotate != 0);
  Select(u"SinglePageEdgeOptimization", SCAN_OPTIONS.bEdgeOptimize != 0);
  Select(u"SinglePageFilling", SCAN_OPTIONS.bPageFilling != 0);
}

void CSynthesisWindow::InitMultiPage() {
  Show(u"MulPageSetLayout", true);
  Show(u"SinglePageSetLayout", false);
  Show(u"SynthPageSetLayout", false);
  // One number holds both the switch and the choice: 0 is off, 1 selects RemoveFinger, and another
  // value such as 3 selects RemoveNoFinger. While it is 0 both choices are disabled and neither is
  // selected here.
  const bool fingers = SCAN_OPTIONS.nFingerRemove != 0;
  Select(u"MulRemoveFinger", fingers);
  Enable(u"RemoveFinger", fingers);
  Enable(u"RemoveNoFinger", fingers);
  if (fingers) Select(SCAN_OPTIONS.nFingerRemove == 1 ? u"RemoveFinger" : u"RemoveNoFinger", true);
  // The split is stored in the same way: 0 unticks the box, 1 selects the positive cut and 2 the
  // reverse one.
  const bool split = SCAN_OPTIONS.nPageSplit != 0;
  Select(u"MulPageBreak", split);
  Enable(u"MulPageSmartCutPositive1", split);
  Enable(u"MulPageSmartCutReverse1", split);
  if (split) Select(SCAN_OPTIONS.nPageSplit == 1 ? u"MulPageSmartCutPositive1" : u"MulPageSmartCutReverse1", true);
  Select(u"MulPageEdgeOptimization", SCAN_OPTIONS.bEdgeOptimize != 0);
  Select(u"MulPageFilling", SCAN_OPTIONS.bPageFilling != 0);
}

void CSynthesisWindow::InitSynthesisPage() {
  Show(u"SinglePageSetLayout", false);
  Show(u"MulPageSetLayout", false);
  Show(u"SynthPageSetLayout", true);
  Select(u"SynCredentialsRounded", SCAN_OPTIONS.bRoundedCorner != 0);
  Select(u"SynAutoRotate", SCAN_OPTIONS.bAutoRotate != 0);
  // Testing both options against 1 means exactly one of them is selected, even for a stored value
  // that is neither 0 nor 1.
  Select(u"PaperTypeA3", SCAN_OPTIONS.nPaperType == 1);
  Select(u"PaperTypeA4", SCAN_OPTIONS.nPaperType != 1);
  // The skin names two controls for each orientation, so both of a pair are set together. A value
  // other than 1 counts as vertical.
  const bool horizontal = SCAN_OPTIONS.nSynthOrientation == 1;
  for (const char16_t* name : {u"SynOrienHor1", u"SynOrienHor3"}) Select(name, horizontal);
  for (const char16_t* name : {u"SynOrienVer1", u"SynOrienVer3"}) Select(name, !horizontal);
}

// Check boxes report the state before the click.
void CSynthesisWindow::OnClick(const QString& name, bool wasChecked) {
  if (name == u"PaperTypeA4") {
    ChoosePaper(0);
  } else if (name == u"PaperTypeA3") {
    ChoosePaper(1);
  } else if (name == u"SynOrienVer1" || name == u"SynOrienVer3") {
    ChooseOrientation(0);
  } else if (name == u"SynOrienHor1" || name == u"SynOrienHor3") {
    ChooseOrientation(1);
  } else if (name == u"closebtn") {
    // Both closing buttons keep the changes, because the handlers have already written them to
    // SCAN_OPTIONS; IDCANCEL undoes nothing.
    Close(dui::IDCANCEL);
  } else if (name == u"SynsetOKbtn") {
    Close(dui::IDOK);
  } else if (name == u"MulRemoveFinger") {
    // The state from before the click is inverted to get the new one: unticking a ticked box
    // arrives as true and calls OnFingerRemoval(false).
    OnFingerRemoval(!wasChecked);
  } else if (name == u"MulPageBreak") {
    OnPageBreak(!wasChecked);
  } else if (name == u"SingleMultiTarget") {
    SCAN_OPTIONS.bMultiTarget = wasChecked ? 0 : 1;
    // The camera learns of the change at once, while the window is still open. Either pointer may
    // be null, and then only the option is stored.
    if (m_pOwner && m_pOwner->CameraControl()) m_pOwner->CameraControl()->SetMultiPage(SCAN_OPTIONS.bMultiTarget);
  } else if (name == u"RemoveFinger") {
    SCAN_OPTIONS.nFingerRemove = 1;
  } else if (name == u"RemoveNoFinger") {
    OnBareFingers();
  }
}

void CSynthesisWindow::OnSelectChanged(const QString& name, bool checked) {
  // Unlike in OnClick, the state here is the one after the change and is stored without inverting
  // it.
  const int value = checked ? 1 : 0;
  if (name == u"SingleCredentialsRounded" || name == u"SynCredentialsRounded") {
    SCAN_OPTIONS.bRoundedCorner = value;
  } else if (name == u"MulPageSmartCutPositive1") {
    // Only the option that becomes selected writes. The one losing its selection may report as
    // well, and ignoring it keeps the result independent of the order of the two reports.
    if (checked) SCAN_OPTIONS.nPageSplit = 1;
  } else if (name == u"MulPageSmartCutReverse1") {
    if (checked) SCAN_OPTIONS.nPageSplit = 2;
  } else if (name == u"SingleAutoRotate" || name == u"SynAutoRotate") {
    SCAN_OPTIONS.bAutoRotate = value;
  } else if (name == u"SinglePageEdgeOptimization" || name == u"MulPageEdgeOptimization") {
    SCAN_OPTIONS.bEdgeOptimize = value;
  } else if (name == u"SinglePageFilling" || name == u"MulPageFilling") {
    SCAN_OPTIONS.bPageFilling = value;
  }
}

// A new paper or orientation starts the front and back pair again.
void CSynthesisWindow::ChoosePaper(int paperType) {
  SCAN_OPTIONS.nPaperType = paperType;
  // The side counter goes back to 0 even when the same paper is clicked again, since the old value
  // is not compared.
  SynthesisSide = 0;
  Select(u"PaperTypeA4", paperType == 0);
  Select(u"PaperTypeA3", paperType == 1);
}

void CSynthesisWindow::ChooseOrientation(int orientation) {
  SCAN_OPTIONS.nSynthOrientation = orientation;
  SynthesisSide = 0;
  for (const char16_t* name : {u"SynOrienVer1", u"SynOrienVer3"}) Select(name, orientation == 0);
  for (const char16_t* name : {u"SynOrienHor1", u"SynOrienHor3"}) Select(name, orientation == 1);
}

void CSynthesisWindow::OnFingerRemoval(bool on) {
  // Switching on starts at 1 with RemoveFinger selected, even if 3 was in force before;
  // RemoveNoFinger has to be chosen again. Switching off stores 0 and clears both choices.
  SCAN_OPTIONS.nFingerRemove = on ? 1 : 0;
  Enable(u"RemoveFinger", on);
  Enable(u"RemoveNoFinger", on);
  Select(u"RemoveFinger", on);
  Select(u"RemoveNoFinger", false);
}

void CSynthesisWindow::OnPageBreak(bool on) {
  // The two cuts are disabled but not deselected when splitting goes off, so the direction
  // survives. With the reverse cut selected, off stores 0 and on again stores 2.
  Enable(u"MulPageSmartCutPositive1", on);
  Enable(u"MulPageSmartCutReverse1", on);
  if (!on) {
    SCAN_OPTIONS.nPageSplit = 0;
    return;
  }
  // With neither cut selected, as when the window opened with a split of 0, the positive one is
  // the default. It has to be selected before the next statement, which derives the stored value
  // from the controls.
  if (!IsSelected(u"MulPageSmartCutPositive1") && !IsSelected(u"MulPageSmartCutReverse1"))
    Select(u"MulPageSmartCutPositive1", true);
  SCAN_OPTIONS.nPageSplit = IsSelected(u"MulPageSmartCutPositive1") ? 1 : 2;
}

void CSynthesisWindow::OnBareFingers() {
  // The mode is stored before the hint is shown, so the answer to the hint cannot affect it. The
  // hint appears only while bFingerHint is 1, and ticking the box sets that to 0 for later
  // choices.
  SCAN_OPTIONS.nFingerRemove = 3;
  if (SCAN_OPTIONS.bFingerHint != 1) return;
  int dontShowAgain = 0;
  m_fingerHintPrompt(GetHWND(), &dontShowAgain);
  if (dontShowAgain) SCAN_OPTIONS.bFingerHint = 0;
}

// ShowModal blocks until the window closes, so the object can live on this function's stack. The
// caller may use current to close the window but must not delete it.
void RunSynthesisWindow(ScanWindowLink& owner, int multiTargetAllowed, CSynthesisWindow*& current) {
  PreviewCameraControl* camera = owner.CameraControl();
  CSynthesisWindow window(QStringLiteral("SynthesisDialog.xml"), &owner);
  window.SetMultiTargetAllowed(multiTargetAllowed);
  // Without a camera control the scan window becomes the parent. If creation fails, current is
  // left untouched and the camera gets no new setting.
  if (!window.Create(camera ? camera->GetHWND() : owner.ScanWindowHandle(),
                     TranslateText(QStringLiteral("合成格式选择")), dui::UI_WNDSTYLE_DIALOG, dui::WS_EX_TOPMOST))
    return;
  window.CenterWindow();
  current = &window;
  window.ShowModal();
  // The pointer is cleared before the function returns, because it would otherwise refer to a
  // destroyed stack object.
  current = nullptr;
  if (CurrentScanStyle == 2 && camera) camera->SetMultiPage(SCAN_OPTIONS.bMultiTarget);
}
