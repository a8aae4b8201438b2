// The scan window's controls: notifications by control name, one short handler per control.
#include <dui/find_control.h>

#include <chrono>
#include <thread>

#include "foundation/conctrl_ini.h"
#include "foundation/controls/preview_strip.h"
#include "foundation/file_dialogs.h"
#include "foundation/file_functions.h"
#include "foundation/file_problems.h"
#include "foundation/message_box.h"
#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "foundation/program_messages.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "online/naming_rule_window.h"
#include "online/settings_dialog.h"
#include "scanning/camera_firmware.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window.h"
#include "scanning/synthesis_window.h"

namespace {

// Turns the scan window's notifications into actions. A click is matched by control name, first
// against the colour options, the setting buttons and the aspect buttons, then against a table of
// handlers; selection changes go through a chain of their own. The style handlers keep three
// things in step: the shared CurrentScanStyle and SynthesisSide, the options and setting buttons
// in the skin, and the camera control. The camera control and the controls looked up in the skin
// may be null, so they are checked before use.
constexpr int kPreviewPauseMs = 200;
constexpr UINT kDialogStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;
constexpr int kAngleLeft = 270;
constexpr int kAngleRight = 90;
constexpr char kFrontPrompt[] = "请放置正面，进行扫描";

// One control's click: the control's name and its handler, checked in this order.
struct ClickRow {
  const char16_t* name;
  // The handler takes no argument, so a control whose action needs the sender cannot have a row;
  // OnClickControl matches those by hand before it walks the table.
  void (ScanPreviewWindow::*handler)();
};

// A null control answers false, so the result of a failed lookup can be passed straight in. The
// comparison is exact and case-sensitive, unlike the one in ColorModeOfOption.
bool has_name(const dui::CControlUI* control, const char16_t* name) {
  return control && control->GetName() == QStringView(name);
}

// Searching backwards from position 0 can only match at the start, so this is a prefix test:
// "YHW2" passes and "AYHW" does not. Without a camera control the answer is false, which sends
// callers down their path for other firmware.
bool is_yhw_firmware(const PreviewCameraControl* control) {
  return control && control->FirmwareVersion().rfind("YHW", 0) == 0;
}

}  // namespace

// The click table; colour options, setting buttons and aspect buttons are matched before it.
struct ScanWindowClicks {
  // A style's option and its BK tile are two rows with one handler, so either starts the same
  // change. Each name appears once, so the order of the rows does not decide which handler runs; a
  // second row for a name would never be reached.
  static constexpr ClickRow kRows[] = {
      {u"SettingBtn", &ScanPreviewWindow::OnSettingBtn},
      {u"GetPhotoOption", &ScanPreviewWindow::OnGetPhotoOption},
      {u"HelpBtn", &ScanPreviewWindow::OnHelp},
      {u"btnTrainingIcon", &ScanPreviewWindow::OnTraining},
      {u"closebtn", &ScanPreviewWindow::OnCloseBtn},
      {u"GetPhoto", &ScanPreviewWindow::OnGetPhoto},
      {u"NameSetting", &ScanPreviewWindow::OnNameSetting},
      {u"StartRecording", &ScanPreviewWindow::OnStartRecording},
      {u"StopRecording", &ScanPreviewWindow::OnStopRecordingClick},
      {u"setpath_btn", &ScanPreviewWindow::OnSetPath},
      {u"setlistmenu_btn", &ScanPreviewWindow::OnOpenStorage},
      {u"ExpLabelOptionBtn", &ScanPreviewWindow::OnExposure},
      {u"SinglePage", &ScanPreviewWindow::OnStyleSinglePage},
      {u"SinglePageBK", &ScanPreviewWindow::OnStyleSinglePage},
      {u"MulPage", &ScanPreviewWindow::OnStyleMulPage},
      {u"MulPageBK", &ScanPreviewWindow::OnStyleMulPage},
      {u"SynthesisPage", &ScanPreviewWindow::OnStyleSynthesis},
      {u"SynthesisPageBK", &ScanPreviewWindow::OnStyleSynthesis},
      {u"AreaScansPage", &ScanPreviewWindow::OnStyleAreaScans},
      {u"AreaScansPageBK", &ScanPreviewWindow::OnStyleAreaScans},
      {u"SrcPage", &ScanPreviewWindow::OnStyleSrcPage},
      {u"TopArrow", &ScanPreviewWindow::OnStripStart},
      {u"BottomArrow", &ScanPreviewWindow::OnStripEnd},
      {u"LastPageArrow", &ScanPreviewWindow::OnStripPageUp},
      {u"NextPageArrow", &ScanPreviewWindow::OnStripPageDown},
      {u"BuzzerSwitch", &ScanPreviewWindow::OnBuzzerSwitch},
      {u"BtnAutoFocus", &ScanPreviewWindow::OnAutoFocus},
  };
};

// Other notification types are dropped here without effect.
void ScanPreviewWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClickControl(msg);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    OnSelectChanged(msg);
  }
}

// The stages return as soon as one matches, so a click leads to one action at most, and a click on
// a control with an unlisted name does nothing.
void ScanPreviewWindow::OnClickControl(dui::TNotifyUI& msg) {
  dui::CControlUI* sender = msg.pSender;
  if (!sender) return;
  // Zero is a real colour mode (model_unchanged) and -1 means no match, so the test has to be >= 0
  // rather than non-zero.
  if (ColorModeOfOption(sender->GetName()) >= 0) {
    CurrentColorMode = ColorModeOfOption(sender->GetName());
    return;
  }
  if (has_name(sender, u"SynthSetting") || has_name(sender, u"SinglePageSetting") ||
      has_name(sender, u"MulPageSetting")) {
    OnStyleSetting(sender);
    return;
  }
  if (has_name(sender, u"4to3") || has_name(sender, u"16to9")) {
    OnAspectButton(sender);
    return;
  }
  for (const ClickRow& row : ScanWindowClicks::kRows) {
    if (has_name(sender, row.name)) {
      (this->*row.handler)();
      return;
    }
  }
}

// Holds the preview still while the modal settings dialog is up. The wait blocks this thread for
// 200 ms between the pause request and the building of the dialog.
void ScanPreviewWindow::OnSettingBtn() {
  if (m_pCameraControl) m_pCameraControl->PausePreview(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(kPreviewPauseMs));
  CSettingDialogUnfinished dialog(QStringLiteral("SettingNew.xml"), m_pOwner ? m_pOwner->HostWindowHandle() : nullptr,
                                  GetHWND());
  if (dialog.Create(m_pCameraControl ? m_pCameraControl->GetHWND() : GetHWND(), QStringLiteral("选项设置"),
                    dui::UI_WNDSTYLE_DIALOG, dui::WS_EX_TOOLWINDOW)) {
    dialog.CenterWindow();
    // The dialog lives on this function's stack, so the member may point to it only while
    // ShowModal runs. It is cleared before the dialog is destroyed; otherwise later code would
    // reach a dead object.
    m_pSettingDialog = &dialog;
    dialog.ShowModal();
    m_pSettingDialog = nullptr;
  }
  m_strStorageAtOpen = g_appPaths.scanSaveFolder;
  // Reached whether or not the dialog could be created, so a failed Create does not leave the
  // preview paused.
  if (m_pCameraControl) m_pCameraControl->PausePreview(false);
}

// The click comes before the option changes, so a selected option is being turned off.
void ScanPreviewWindow::OnGetPhotoOption() {
  auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"GetPhotoOption");
  if (m_pCameraControl && option) m_pCameraControl->SetPageTurnDetect(option->IsSelected() ? 0 : 1);
}

void ScanPreviewWindow::OnHelp() { OpenOnlineHelpOrSay(GetHWND(), 3); }
void ScanPreviewWindow::OnTraining() { OpenOnlineHelpOrSay(GetHWND(), 2); }

// Refuses to close while the camera control is busy. SaveScanSettings reads the colour options'
// selected state from the live controls, so it has to come before Close, which stays the last
// step.
void ScanPreviewWindow::OnCloseBtn() {
  if (m_pCameraControl && !m_pCameraControl->IsIdle()) {
    BusyMessage();
    return;
  }
  if (m_pCameraControl) m_pCameraControl->CloseCamera();
  CloseWaitDialog();
  SaveScanSettings();
  Close(1);
}

// On YHW firmware a capture goes ahead only when the focus state reads 1. The state starts at 0,
// so a query that leaves it untouched refuses the capture too. Other firmware captures at once.
void ScanPreviewWindow::OnGetPhoto() {
  if (is_yhw_firmware(m_pCameraControl)) {
    int type = 0;
    int position = 0;
    int state = 0;
    GetDeviceFocusInfo(&type, &position, &state);
    if (state != 1) {
      g_logger.LogError("[%s]---[%d] Can Not Take Pic,Device Is Focusing,m_nStateAF = %d", __FUNCTION__, __LINE__,
                        state);
      return;
    }
  }
  CapturePage();
}

void ScanPreviewWindow::OnNameSetting() {
  CNamingRuleWindow dialog(QStringLiteral("ScanRenameDialog.xml"));
  // The camera control's window is the preferred parent; this window stands in when there is no
  // control. The dialog is a local object, so it has to be run modally before the function
  // returns.
  const HWND parent = m_pCameraControl ? m_pCameraControl->GetHWND() : GetHWND();
  if (!dialog.Create(parent, QStringLiteral("命名规则设置"), kDialogStyle, dui::WS_EX_TOOLWINDOW)) {
    g_logger.LogError("[%s--%d]The naming rule dialog did not open", __FUNCTION__, __LINE__);
    return;
  }
  dialog.CenterWindow();
  dialog.ShowModal();
}

void ScanPreviewWindow::OnSetPath() {
  const HWND owner = m_pOwner ? m_pOwner->HostWindowHandle() : nullptr;
  // Sent, not posted: the owner has dealt with the hook's removal before the folder dialog opens.
  // The reinstall below is posted, so it waits in the owner's queue and does not hold up this
  // handler. Both need the same owner check, or the hook could be removed and not put back.
  if (owner) dui::SendMessage(owner, kMsgRemoveKeyboardHook);
  std::u16string folder;
  const int chosen = SelectStorageFolder(folder, m_pCameraControl ? m_pCameraControl->GetHWND() : GetHWND(), 0);
  if (owner) dui::PostMessage(owner, kMsgInstallKeyboardHook);
  // The folder changes only on result 1 with a non-empty path; any other outcome keeps the folder
  // in force.
  if (chosen == 1 && !folder.empty()) g_appPaths.scanSaveFolder = folder;
}

void ScanPreviewWindow::OnOpenStorage() {
  if (!OpenFolder(g_appPaths.scanSaveFolder)) {
    DuiMessageBox(GetHWND(), NothingOpenedText(g_appPaths.scanSaveFolder), QString(), 0, 0, 0);
  }
}

void ScanPreviewWindow::OnExposure() {
  if (m_pOwner) m_pOwner->ShowExposureOptions(GetHWND(), m_pm.FindControl(QStringLiteral("ExpLabelOptionBtn")));
}

void ScanPreviewWindow::OnStripStart() {
  if (m_pPreviewList) m_pPreviewList->ScrollToStart();
}
void ScanPreviewWindow::OnStripEnd() {
  if (m_pPreviewList) m_pPreviewList->ScrollToEnd();
}
void ScanPreviewWindow::OnStripPageUp() {
  if (m_pPreviewList) m_pPreviewList->ScrollPageUp();
}
void ScanPreviewWindow::OnStripPageDown() {
  if (m_pPreviewList) m_pPreviewList->ScrollPageDown();
}

// Any non-zero value counts as on, so a stored 5 turns to 0 on the first click and to 1 on the
// next. The value is written at once because SaveScanSettings does not include it.
void ScanPreviewWindow::OnBuzzerSwitch() {
  m_nBuzzer = m_nBuzzer ? 0 : 1;
  g_conctrlIni.SetInt(u"ScanParam", u"BuzzerSwitch", m_nBuzzer);
}

// On YHW firmware the wait popup goes up before focusing is requested, and OnTimer takes it down
// once the focus state reads 1. Other cameras focus through the control, with no popup.
void ScanPreviewWindow::OnAutoFocus() {
  if (is_yhw_firmware(m_pCameraControl)) {
    ShowFocusWait();
    SetDeviceFocusMode(2, 0);
  } else if (m_pCameraControl) {
    m_pCameraControl->AutoFocus();
  }
}

// Scan styles. Choosing the style in force changes nothing, not even the camera's style.

void ScanPreviewWindow::BeginStyleChange(int style) {
  // Posted, so the control's window sees it from its queue and not in the middle of the style
  // change. Callers must compare the old style before calling this, because the next line
  // overwrites the value they compare.
  if (m_pCameraControl) dui::PostMessage(m_pCameraControl->GetHWND(), dui::WM_RBUTTONUP);
  CurrentScanStyle = style;
}

// Marks the small option and the large tile of one style together; whichever of them the skin
// lacks is skipped.
void ScanPreviewWindow::SelectStyleOptions(const char16_t* option, const char16_t* tile) {
  for (const char16_t* name : {option, tile}) {
    if (auto* control = dui::FindControlAs<dui::COptionUI>(m_pm, name)) control->Selected(true, false);
  }
}

// Passing u"MulPageSetting" enables that button and disables the others in the list; passing null
// disables all of them. The null test comes first so that has_name is not called with a null name.
void ScanPreviewWindow::EnableOnlySetting(const char16_t* setting) {
  for (dui::CControlUI* button : m_settingButtons) button->SetEnabled(setting && has_name(button, setting));
}

// The caption goes with the buttons, so that a style without rotation shows no empty heading.
void ScanPreviewWindow::SetRotationShown(bool shown) {
  for (dui::COptionUI* rotation : {m_pRotateLeft, m_pRotateRight}) {
    if (!rotation) continue;
    // A button is deselected before it is hidden, so no rotation reads as chosen while the user
    // cannot see it.
    if (!shown) rotation->Selected(false, false);
    rotation->SetVisible(shown);
  }
  for (const char16_t* name : {u"RotateCaption", u"horRotate"}) {
    if (dui::CControlUI* part = m_pm.FindControl(QString::fromUtf16(name))) part->SetVisible(shown);
  }
}

void ScanPreviewWindow::ShowFrontPrompt() {
  if (m_pCameraControl) {
    // The converted string is a temporary that dies at the end of this statement, so the pointer
    // is good only during the call.
    m_pCameraControl->ShowOverlayText(TranslateText(QString::fromUtf8(kFrontPrompt)).toStdU16String().c_str());
  }
}

void ScanPreviewWindow::OnStyleSinglePage() {
  if (CurrentScanStyle == 2) return;
  BeginStyleChange(2);
  EnableOnlySetting(u"SinglePageSetting");
  SelectStyleOptions(u"SinglePage", u"SinglePageBK");
  UpdateCounters();
  if (m_pCameraControl) m_pCameraControl->SetScanStyle(2);
  SynthesisSide = 0;
  // Single page is the one style handler that passes the multi-target option on. The multi-page,
  // synthesis and area handlers send 0, and the SrcPage handler sends nothing.
  if (m_pCameraControl) m_pCameraControl->SetMultiPage(SCAN_OPTIONS.bMultiTarget);
  SetRotationShown(true);
}

void ScanPreviewWindow::OnStyleMulPage() {
  if (CurrentScanStyle == 1) return;
  BeginStyleChange(1);
  // Style 1 is the one style that hides the rotation buttons; the other style handlers show them
  // again, and ApplyScanStyleName does the same hiding at start.
  SetRotationShown(false);
  EnableOnlySetting(u"MulPageSetting");
  SelectStyleOptions(u"MulPage", u"MulPageBK");
  UpdateCounters();
  if (m_pCameraControl) {
    m_pCameraControl->SetScanStyle(1);
    m_pCameraControl->SetMultiPage(0);
  }
  SynthesisSide = 0;
}

void ScanPreviewWindow::OnStyleSynthesis() {
  if (CurrentScanStyle == 4) return;
  BeginStyleChange(4);
  SetRotationShown(true);
  EnableOnlySetting(u"SynthSetting");
  SelectStyleOptions(u"SynthesisPage", u"SynthesisPageBK");
  if (m_pCameraControl) m_pCameraControl->SetScanStyle(4);
  UpdateCounters();
  // Goes back to 0 together with the prompt for the front side, so the stored side and what the
  // user is told agree.
  SynthesisSide = 0;
  ShowFrontPrompt();
  if (m_pCameraControl) m_pCameraControl->SetMultiPage(0);
}

void ScanPreviewWindow::OnStyleAreaScans() {
  if (CurrentScanStyle == 5) return;
  BeginStyleChange(5);
  SetRotationShown(true);
  SelectStyleOptions(u"AreaScansPage", u"AreaScansPageBK");
  // Area scans have no setting button, so null turns off the one the previous style had enabled.
  EnableOnlySetting(nullptr);
  if (m_pCameraControl) {
    m_pCameraControl->SetMultiPage(0);
    m_pCameraControl->SetScanStyle(5);
  }
  UpdateCounters();
  SynthesisSide = 0;
}

void ScanPreviewWindow::OnStyleSrcPage() {
  if (CurrentScanStyle == 3) return;
  BeginStyleChange(3);
  SetRotationShown(true);
  // This style has an option but no tile, so the option and tile pair of SelectStyleOptions does
  // not fit and the selection is made by hand.
  if (m_pSrcPage) m_pSrcPage->Selected(true, false);
  for (const char16_t* name : {u"SinglePageBK", u"AreaScansPageBK", u"SynthesisPageBK"}) {
    if (auto* tile = dui::FindControlAs<dui::COptionUI>(m_pm, name)) tile->Selected(false, false);
  }
  EnableOnlySetting(nullptr);
  UpdateCounters();
  if (m_pCameraControl) m_pCameraControl->SetScanStyle(3);
  SynthesisSide = 0;
}

// The options of the current style; naming by barcode keeps multi-target saving off.
void ScanPreviewWindow::OnStyleSetting(dui::CControlUI* sender) {
  // While one options window is open a second click returns here, before the prompt is shown or
  // the side is reset.
  if (m_pSynthesisWindow) return;
  const dui::CControlUI* by_barcode = m_pm.FindControl(QStringLiteral("BtnBarcodeSelectNameFile"));
  // The second argument is 0 while the naming-by-barcode option is visible, and 1 when it is
  // hidden or missing from the skin. KeepBarcodeOption decides that visibility.
  RunSynthesisWindow(*this, by_barcode && by_barcode->IsVisible() ? 0 : 1, m_pSynthesisWindow);
  if (has_name(sender, u"SynthSetting")) ShowFrontPrompt();
  SynthesisSide = 0;
}

// Selection changes.

void ScanPreviewWindow::OnSelectChanged(dui::TNotifyUI& msg) {
  // The cast gives null for a null sender and for a control that is not an option, and both are
  // ignored.
  auto* option = dynamic_cast<dui::COptionUI*>(msg.pSender);
  if (!option) return;
  if (std::find(m_barcodeOptions.begin(), m_barcodeOptions.end(), option) != m_barcodeOptions.end()) {
    OnBarcodeOption(option);
  } else if (has_name(option, u"BtnBarcodeNameFile")) {
    OnBarcodeNameFile(option);
  } else if (has_name(option, u"BtnBarcode")) {
    OnBarcodeScan(option);
  } else if (has_name(option, u"optA3")) {
    if (m_pCameraControl) m_pCameraControl->SetImageQualityLevel(0);
  } else if (has_name(option, u"optA4")) {
    if (m_pCameraControl) m_pCameraControl->SetImageQualityLevel(1);
  } else if (option == m_pRotateLeft || option == m_pRotateRight) {
    // Left is passed as 270 degrees and right as 90, so both angles count in the same direction.
    OnRotate(option, option == m_pRotateLeft ? kAngleLeft : kAngleRight);
  }
}

void ScanPreviewWindow::ShowBarcodeChoices(bool shown) {
  for (const char16_t* name : {u"Pt2Right", u"BtnBarcodeNameFile", u"BtnBarcode"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(shown);
  }
}

// Keeps only the barcode option of the chosen use, selected and shown.
void ScanPreviewWindow::KeepBarcodeOption(const char16_t* kept) {
  // After the loop at most one barcode option is visible, the kept one, so the visible option
  // tells which use is in force; OnStyleSetting relies on this.
  for (dui::COptionUI* option : m_barcodeOptions) {
    const bool keep = has_name(option, kept);
    option->Selected(keep, false);
    option->SetVisible(keep);
  }
}

// Selecting only opens the choices; the camera is not told until one of them is picked.
// Deselecting goes back to the start: choices hidden and cleared, the plain option shown,
// recognition off.
void ScanPreviewWindow::OnBarcodeOption(dui::COptionUI* option) {
  if (option->IsSelected()) {
    ShowBarcodeChoices(true);
    return;
  }
  ShowBarcodeChoices(false);
  for (const char16_t* name : {u"BtnBarcodeNameFile", u"BtnBarcode"}) {
    if (auto* choice = dui::FindControlAs<dui::COptionUI>(m_pm, name)) choice->Selected(false, false);
  }
  KeepBarcodeOption(u"BtnBarcodeSelect");
  // KeepBarcodeOption has just selected the option it kept, but barcodes are now off, so the
  // selection is taken back. The front entry is BtnBarcodeSelect when the skin has it, because
  // BindControls adds it first.
  if (!m_barcodeOptions.empty()) m_barcodeOptions.front()->Selected(false, false);
  if (m_pCameraControl) m_pCameraControl->EnableBarcode(0);
}

void ScanPreviewWindow::OnBarcodeNameFile(dui::COptionUI* option) {
  // Being deselected needs no action here, since OnBarcodeOption does the clearing when barcodes
  // are turned off.
  if (!option->IsSelected()) return;
  KeepBarcodeOption(u"BtnBarcodeSelectNameFile");
  ShowBarcodeChoices(false);
  if (m_pCameraControl) m_pCameraControl->EnableBarcode(1);
  // The shared option is cleared as well as the camera's setting, because OnStyleSinglePage sends
  // the option again; clearing the camera alone would last only until the next change to single
  // page.
  if (SCAN_OPTIONS.bMultiTarget) {
    SCAN_OPTIONS.bMultiTarget = 0;
    if (m_pCameraControl) m_pCameraControl->SetMultiPage(0);
  }
}

// Turns recognition on as OnBarcodeNameFile does, but leaves multi-target saving as it is.
void ScanPreviewWindow::OnBarcodeScan(dui::COptionUI* option) {
  if (!option->IsSelected()) return;
  KeepBarcodeOption(u"BtnBarcodeSelectScan");
  ShowBarcodeChoices(false);
  if (m_pCameraControl) m_pCameraControl->EnableBarcode(1);
}

// Keeps the two buttons exclusive by hand. Choosing left sends 270; choosing right then deselects
// left and sends 90; turning right off sends 0, the unrotated picture.
void ScanPreviewWindow::OnRotate(dui::COptionUI* option, int angle) {
  if (!m_pCameraControl) return;
  if (option->IsSelected()) {
    dui::COptionUI* other = option == m_pRotateLeft ? m_pRotateRight : m_pRotateLeft;
    if (other) other->Selected(false, false);
    m_pCameraControl->SetRotateAngle(angle);
  } else {
    m_pCameraControl->SetRotateAngle(0);
  }
}

// The scan controls together: off while the camera opens and for a second after each capture.
void ScanPreviewWindow::EnableRadioBtn(bool enable) {
  const auto apply = [enable](dui::CControlUI* control) {
    if (control) control->SetEnabled(enable);
  };
  apply(m_pSinglePage);
  apply(m_pMulPage);
  for (dui::COptionUI* option : m_colorOptions) apply(option);
  for (dui::CControlUI* tile : m_styleButtons) {
    apply(tile);
    tile->NeedUpdate();
  }
  for (const char16_t* name : {u"SinglePageBK", u"MulPageBK", u"SynthesisPageBK"})
    apply(m_pm.FindControl(QString::fromUtf16(name)));
  apply(m_pSynthesisPage);
  // The area hint follows the enabled state only while area scans are the selected style; in other
  // styles it is not touched.
  if (m_pAreaScansPage && m_pAreaScansPage->IsSelected() && m_pCameraControl) m_pCameraControl->ShowAreaHint(enable);
  apply(m_pAreaScansPage);
  apply(m_pm.FindControl(QStringLiteral("AreaScansPageBK")));
  // Only the selected style's setting button is switched. The buttons of the other styles stay
  // disabled as EnableOnlySetting left them, and area scans and SrcPage give null because they
  // have none.
  const char16_t* setting = m_pSinglePage && m_pSinglePage->IsSelected()         ? u"SinglePageSetting"
                            : m_pSynthesisPage && m_pSynthesisPage->IsSelected() ? u"SynthSetting"
                            : m_pMulPage && m_pMulPage->IsSelected()             ? u"MulPageSetting"
                                                                                 : nullptr;
  if (setting) apply(m_pm.FindControl(QString::fromUtf16(setting)));
  for (const char16_t* name : {u"SrcPage", u"GetPhoto", u"GetPhotoOption", u"RotateLeft", u"RotateRight"}) {
    apply(m_pm.FindControl(QString::fromUtf16(name)));
  }
  // The trigger follows the buttons, so disabling GetPhoto does not leave the control's own way of
  // starting a capture active.
  if (m_pCameraControl) m_pCameraControl->EnableCaptureTrigger(enable ? 1 : 0);
}
