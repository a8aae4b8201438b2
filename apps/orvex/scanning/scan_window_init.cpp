// The scan window's start: bound controls, the camera control, the last colour mode and scan
// style, the scan parameters, and the camera open with its wait popup.
#include <dui/animation.h>
#include <dui/find_control.h>

#include "foundation/conctrl_ini.h"
#include "foundation/controls/preview_strip.h"
#include "foundation/device_files.h"
#include "foundation/page_list.h"
#include "foundation/program_globals.h"
#include "scanning/preview_camera_control.h"
#include "scanning/preview_strip_view.h"
#include "scanning/scan_state.h"
#include "scanning/scan_toolbar_texts.h"
#include "scanning/scan_window.h"

namespace {

// Brings the scan window up and keeps its choices between runs. OnWindowInit binds the skin's
// controls, creates the camera control, settles the save folder, and takes the scan style either
// from the page being replaced or from the settings; it then applies colour mode, style and
// parameters and leaves the opening of the camera to a timer. Two tables tie the names used in the
// settings and the skin to the numeric modes and styles, and loading, saving and the click
// handlers share them. SaveScanSettings writes the choices back when the window is closed by its
// button.
constexpr int kAnimationEffect = 45;
constexpr UINT kCameraOpenDelayMs = 200;

// A scan style and the names that stand for it in the settings and the skin.
struct ScanStyleRow {
  const char16_t* setting;
  int style;
  const char16_t* option;
  const char16_t* tile;            // null: no style tile is selected
  const char16_t* setting_button;  // null: none enabled at start
};

// The first row is the fallback of both lookups, so whichever style stands first is the default
// for unknown names and numbers. The style numbers must match those the OnStyle handlers compare
// and set.
constexpr ScanStyleRow kScanStyles[] = {
    {u"style_singlePage", 2, u"SinglePage", u"SinglePageBK", u"SinglePageSetting"},
    {u"style_mulPage", 1, u"MulPage", u"MulPageBK", u"MulPageSetting"},
    {u"style_areaScansPage", 5, u"AreaScansPage", u"AreaScansPageBK", nullptr},
    {u"style_srcPage", 3, u"SrcPage", nullptr, nullptr},
    {u"style_Synthesis", 4, u"SynthesisPage", u"SynthesisPageBK", nullptr},
};

// An unknown name gives the single page row and no error, so a caller that must tell the two apart
// compares row.setting with the name, as ApplyScanStyleName does.
const ScanStyleRow& style_row_of_name(const std::u16string& name) {
  for (const ScanStyleRow& row : kScanStyles) {
    if (name == row.setting) return row;
  }
  return kScanStyles[0];
}

// An unlisted number falls back as well: ScanStyleName(0) gives "style_singlePage".
const ScanStyleRow& style_row_of_value(int style) {
  for (const ScanStyleRow& row : kScanStyles) {
    if (row.style == style) return row;
  }
  return kScanStyles[0];
}

// The colour options in the order the window keeps them, with their colour modes.
struct ColorOptionRow {
  const char16_t* name;
  int mode;
};

// A mode is not its row's position: model_auto stands sixth but is mode 7, and model_unchanged
// stands last but is mode 0.
constexpr ColorOptionRow kColorOptions[] = {
    {u"model_color", 1},  {u"model_shading", 2}, {u"model_seal", 3},      {u"model_gray", 4},
    {u"model_throld", 5}, {u"model_auto", 7},    {u"model_unchanged", 0},
};

}  // namespace

// Case is ignored, so "Model_Gray" also gives 4. No match gives -1, because 0 is already taken by
// a real mode.
int ColorModeOfOption(const QString& name) {
  for (const ColorOptionRow& row : kColorOptions) {
    if (name.compare(QStringView(row.name), Qt::CaseInsensitive) == 0) return row.mode;
  }
  return -1;
}

std::u16string ScanStyleName(int style) { return style_row_of_value(style).setting; }

// Fills the pointers and lists the other methods work on. A control missing from the skin leaves a
// null pointer but is not added to a list, so loops over the lists may use their entries
// unchecked. The lists are only appended to, so a second run would enter each control twice.
void ScanPreviewWindow::BindControls() {
  for (const ColorOptionRow& row : kColorOptions) {
    if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, row.name)) {
      m_colorOptions.push_back(option);
    }
  }
  m_pSinglePage = dui::FindControlAs<dui::COptionUI>(m_pm, u"SinglePage");
  m_pAreaScansPage = dui::FindControlAs<dui::COptionUI>(m_pm, u"AreaScansPage");
  m_pSrcPage = dui::FindControlAs<dui::COptionUI>(m_pm, u"SrcPage");
  m_pPicList = dui::FindControlAs<dui::CLabelUI>(m_pm, u"pic_list");
  m_pCountHandle = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Label_count_handle");
  m_pCountScan = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Label_count_scan");
  m_pGetPhoto = dui::FindControlAs<dui::CButtonUI>(m_pm, u"GetPhoto");
  m_pSetPath = dui::FindControlAs<dui::CButtonUI>(m_pm, u"setpath_btn");
  m_pNameSetting = m_pm.FindControl(QStringLiteral("NameSetting"));
  m_pSynthesisPage = dui::FindControlAs<dui::COptionUI>(m_pm, u"SynthesisPage");
  m_pSynthesisPageBK = dui::FindControlAs<dui::COptionUI>(m_pm, u"SynthesisPageBK");
  m_pRotateLeft = dui::FindControlAs<dui::COptionUI>(m_pm, u"RotateLeft");
  m_pRotateRight = dui::FindControlAs<dui::COptionUI>(m_pm, u"RotateRight");
  m_pMulPage = dui::FindControlAs<dui::COptionUI>(m_pm, u"MulPage");
  m_pPreviewList = dui::FindControlAs<CMyDuiPreviewListUI>(m_pm, u"preview_list");
  m_stripView->Attach(m_pPreviewList);
  if (m_pPreviewList) {
    m_pPreviewList->SetScrollButtons(QStringLiteral("TopArrow"), QStringLiteral("LastPageArrow"),
                                     QStringLiteral("NextPageArrow"), QStringLiteral("BottomArrow"));
  }
  for (const char16_t* name : {u"SinglePageSetting", u"MulPageSetting", u"SynthSetting"}) {
    if (dui::CControlUI* button = m_pm.FindControl(QString::fromUtf16(name))) m_settingButtons.push_back(button);
  }
  for (const char16_t* name : {u"SinglePageBK", u"MulPageBK", u"SynthesisPageBK", u"AreaScansPageBK"}) {
    if (dui::CControlUI* tile = m_pm.FindControl(QString::fromUtf16(name))) m_styleButtons.push_back(tile);
  }
  // BtnBarcodeSelect has to stay first: OnBarcodeOption takes the front of this list as the plain
  // option.
  for (const char16_t* name : {u"BtnBarcodeSelect", u"BtnBarcodeSelectNameFile", u"BtnBarcodeSelectScan"}) {
    if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, name)) m_barcodeOptions.push_back(option);
  }
  if (m_pGetPhoto) m_pGetPhoto->SetEnabled(false);
  if (m_pCountHandle) m_pCountHandle->SetText(QStringLiteral("0"));
  if (m_pCountScan) m_pCountScan->SetText(QStringLiteral("0"));
}

void ScanPreviewWindow::OnWindowInit() {
  if (m_pOwner) m_pOwner->SetCaptureWindowKind(1);
  // Must precede everything below that uses the bound pointers and lists; the camera control is
  // created next because the style and multi-page settings are passed to it.
  BindControls();
  CreateCameraControl();
  m_pStartRecording = dui::FindControlAs<dui::CButtonUI>(m_pm, u"StartRecording");
  m_pStopRecording = dui::FindControlAs<dui::CButtonUI>(m_pm, u"StopRecording");
  for (dui::CButtonUI* button : {m_pStartRecording, m_pStopRecording}) {
    if (button) button->SetEnabled(false);
  }
  // The default storage folder is taken over only while the flag is 0. A window opened later in
  // the same run then keeps the folder chosen with setpath_btn.
  if (StoragePathChecked == 0) {
    m_strStorageAtOpen = g_appPaths.storageFolder;
    g_appPaths.scanSaveFolder = g_appPaths.storageFolder;
    StoragePathChecked = 1;
  }
  const int mode = g_nScanMode.load();
  // Outside an append scan the folder is fixed. EnableSetPathWhenIdle tests the same mode, so the
  // button is not enabled again later.
  if (mode != kScanAppend && m_pSetPath) m_pSetPath->SetEnabled(false);
  std::u16string style_name;
  if (mode == kScanReplaceCurrent) {
    // Single page stands unless the current page supplies its own style, so a negative page index,
    // or a visit that does not call the function, still gives a valid style.
    int style = 2;
    if (const int current = g_nCurrentPage.load(); current >= 0) {
      g_vecImageUnits.visit(static_cast<std::size_t>(current),
                            [&](const ImageUnitCells& page) { style = page.scanStyle; });
    }
    style_name = ScanStyleName(style);
    for (const char16_t* name : {u"StartRecording", u"StopRecording", u"4to3", u"16to9", u"labRecordingTime"}) {
      if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(false);
    }
    // Has to come before ApplyScanStyleName, which sends this option to the camera again when the
    // style is single page.
    SCAN_OPTIONS.bMultiTarget = 0;
    if (m_pCameraControl) m_pCameraControl->SetMultiPage(0);
    m_strRescan.assign(1, u'1');
  } else {
    style_name = g_conctrlIni.GetString(u"ScanStyle", u"ScanStyle_Name", u"style_singlePage");
  }
  ApplyColorModeSetting();
  // All setting buttons go off first and ApplyScanStyleName then enables the one of the chosen
  // style; the other way round, that button would end up disabled.
  for (dui::CControlUI* button : m_settingButtons) button->SetEnabled(false);
  ApplyScanStyleName(style_name);
  LoadScanParameters();
  if (m_pPreviewList) m_pPreviewList->SetItemArea(m_pPreviewList->GetPos());
  FitScanToolbarTexts(m_pm);
  m_nBuzzer = g_conctrlIni.GetInt(u"ScanParam", u"BuzzerSwitch", 0);
  if (auto* buzzer = dui::FindControlAs<dui::COptionUI>(m_pm, u"BuzzerSwitch")) buzzer->Selected(m_nBuzzer != 0, false);
  dui::CControlUI* setting = m_pm.FindControl(QStringLiteral("SettingBtn"));
  if (setting) setting->SetVisible(false);
  m_pAnimLayout = m_pm.FindControl(QStringLiteral("AnimLayoutBk"));
  if (auto* anim = dynamic_cast<dui::CAnimLayoutUI*>(m_pAnimLayout)) anim->StartEffect(kAnimationEffect);
  if (setting) setting->SetVisible(true);
  // The timer belongs to the camera control's window, not to this one. The 200 ms delay lets this
  // handler finish and the wait popup appear before the camera is opened.
  if (m_pCameraControl) dui::SetTimer(m_pCameraControl->GetHWND(), kTimerCameraOpen, kCameraOpenDelayMs);
  ShowWaitDialog();
  CPublicData::ApplyDeviceUILimit(u"PreviewDialogHigh.xml", &m_pm, &g_vecDeviceUILimit);
  // Replacing one page cannot use the two-page style, so its controls are hidden. This comes after
  // ApplyDeviceUILimit so that the hiding has the last word on them.
  if (mode == kScanReplaceCurrent) {
    for (const char16_t* name : {u"MulPage", u"horMulPage"}) {
      if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetVisible(false);
    }
  }
  // A selection change from optA4 reaches OnSelectChanged, which sets image quality level 1 on the
  // camera control.
  if (auto* a4 = dui::FindControlAs<dui::COptionUI>(m_pm, u"optA4")) a4->Selected(true);
}

// A colour-mode name that matches no option leaves the mode as it was.
void ScanPreviewWindow::ApplyColorModeSetting() {
  const QString name =
      QString::fromStdU16String(g_conctrlIni.GetString(u"ScanModel", u"ScanModel_Name", u"model_color"));
  // Only options found in the skin are searched, so a valid mode name whose option is absent also
  // changes nothing.
  for (dui::COptionUI* option : m_colorOptions) {
    if (option->GetName().compare(name, Qt::CaseInsensitive) != 0) continue;
    option->Selected(true, false);
    CurrentColorMode = ColorModeOfOption(option->GetName());
    return;
  }
}

void ScanPreviewWindow::ApplyScanStyleName(const std::u16string& styleName) {
  const ScanStyleRow& row = style_row_of_name(styleName);
  CurrentScanStyle = row.style;
  // False when the lookup fell back. A stored "style_x", for example, gives style 2 with its
  // option and tile selected, but the setting button stays disabled and the multi-target option is
  // not sent.
  const bool known = row.setting == styleName;
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, row.option)) option->Selected(true, false);
  if (row.tile) {
    if (auto* tile = dui::FindControlAs<dui::COptionUI>(m_pm, row.tile)) tile->Selected(true, false);
  } else {
    // A row without a tile, such as SrcPage, clears the tiles so that none suggests another style.
    for (dui::CControlUI* control : m_styleButtons) {
      if (auto* tile = dynamic_cast<dui::COptionUI*>(control)) tile->Selected(false, false);
    }
  }
  if (known && row.setting_button) {
    if (dui::CControlUI* button = m_pm.FindControl(QString::fromUtf16(row.setting_button))) button->SetEnabled(true);
  }
  if (known && row.style == 2 && m_pCameraControl) m_pCameraControl->SetMultiPage(SCAN_OPTIONS.bMultiTarget);
  // Same rule as in OnStyleMulPage; for the other styles the rotation buttons keep the visibility
  // the skin gave them.
  if (row.style == 1) SetRotationShown(false);
}

void ScanPreviewWindow::LoadScanParameters() {
  // The setting is narrowed to eight bits, so a stored value outside 0 to 255 wraps: 257 would
  // load as 1.
  SCAN_OPTIONS.nPageSplit = static_cast<std::uint8_t>(
      g_conctrlIni.GetInt(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", 1));
  SCAN_OPTIONS.nFingerRemove = g_conctrlIni.GetInt(u"ScanParam", u"ScanParam_MulRemoveOrWearFinger", 1);
  SCAN_OPTIONS.bRoundedCorner = g_conctrlIni.GetInt(u"ScanParam", u"ScanParam_ConnerMode", 0);
  SCAN_OPTIONS.bEdgeOptimize = g_conctrlIni.GetInt(u"ScanParam", u"PageEdgeOptimization", 1);
  SCAN_OPTIONS.bAutoRotate = g_conctrlIni.GetInt(u"ScanParam", u"ScanParam_RotateByOrientation", 0);
}

// Stores what the window shows at this moment, so the controls must still exist. With no colour
// option selected, the stored colour mode is left as it was.
void ScanPreviewWindow::SaveScanSettings() {
  for (dui::COptionUI* option : m_colorOptions) {
    if (option->IsSelected())
      g_conctrlIni.SetString(u"ScanModel", u"ScanModel_Name", option->GetName().toStdU16String());
  }
  // The style is stored by name, turned back from its number through the same table that
  // OnWindowInit reads it with.
  g_conctrlIni.SetString(u"ScanStyle", u"ScanStyle_Name", ScanStyleName(CurrentScanStyle));
  g_conctrlIni.SetInt(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse",
                      SCAN_OPTIONS.nPageSplit);
  g_conctrlIni.SetInt(u"ScanParam", u"ScanParam_MulRemoveOrWearFinger", SCAN_OPTIONS.nFingerRemove);
  g_conctrlIni.SetInt(u"ScanParam", u"PageEdgeOptimization", SCAN_OPTIONS.bEdgeOptimize);
  g_conctrlIni.SetInt(u"ScanParam", u"ScanParam_ConnerMode", SCAN_OPTIONS.bRoundedCorner);
  g_conctrlIni.SetInt(u"ScanParam", u"ScanParam_MultiTarget", SCAN_OPTIONS.bMultiTarget);
  g_conctrlIni.SetInt(u"ScanParam", u"ScanParam_RotateByOrientation", SCAN_OPTIONS.bAutoRotate);
}
