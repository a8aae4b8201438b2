// The options dialog: construction, its private messages, the window start and the opener.
#include "settings_dialog.h"

#include "foundation/device_files.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "online_messages.h"
#include "settings_service_requests.h"
#include "settings_update.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>

namespace {

// Popup, visible, clipping siblings and children, caption and system menu; topmost.
constexpr DWORD kDialogStyle = 0x96C80000;
// Extended style that OpenSettingDialog hands to Create together with kDialogStyle.
constexpr DWORD kDialogExStyle = 264;
// Both ends count as valid: ShowResolution and StoreResolution accept 72 and 600 themselves, while
// 71 or 601 falls back to the model's default.
constexpr int kLowestCustomResolution = 72;
constexpr int kHighestCustomResolution = 600;
constexpr int kFullCaptureWidth = 3264;

}  // namespace

// Both handles are only kept, not owned. A non-null scanWindow makes InitWindow hide the system
// selectors, while ownerMainWindow is just passed on to the software download.
CSettingDialogUnfinished::CSettingDialogUnfinished(const QString& skinFile, HWND ownerMainWindow, HWND scanWindow)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile),
      m_ownerMainWindow(ownerMainWindow),
      m_scanWindow(scanWindow) {}

CSettingDialogUnfinished::~CSettingDialogUnfinished() { StopDownload(); }

QString CSettingDialogUnfinished::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

// The leading :: picks the free function. Without it the name would resolve to this static member,
// and the call would recurse without end.
bool CSettingDialogUnfinished::UpdateTrainningEMail(int part) { return ::UpdateTrainningEMail(part); }

// Looks the option up by its skin name on each call. The result is null when the skin has no such
// option, so callers test it before use.
dui::COptionUI* CSettingDialogUnfinished::Option(const char16_t* name) const {
  return dui::FindControlAs<dui::COptionUI>(m_pm, name);
}

void CSettingDialogUnfinished::ShowControl(dui::CControlUI* control, bool shown) {
  if (control) control->SetVisible(shown);
}

void CSettingDialogUnfinished::ShowControl(const QString& name, bool shown) {
  ShowControl(m_pm.FindControl(name), shown);
}

// Progress and results of the update work arrive here as window messages, so the controls are
// touched in the dialog's own message handling. Only an unknown message changes bHandled; the four
// known ones leave it as the caller passed it in.
LRESULT CSettingDialogUnfinished::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case kMsgUpdateDownloadProgress: OnDownloadProgress(wParam, lParam); break;
    case kMsgFirmwareUpdateProgress: OnFirmwareProgress(wParam, lParam); break;
    case kMsgUpdateCheckDone: OnUpdateCheckDone(); break;
    case kMsgUpdateDownloadEnded: OnDownloadEnded(wParam); break;
    default: bHandled = false; break;
  }
  return 0;
}

// One message carries two things: with kind 4 the value is the expected length, with another kind
// it is the bytes so far. The length has to come first. With a length of 5000000, a report of
// 1250000 sets the bar to 25.
void CSettingDialogUnfinished::OnDownloadProgress(WPARAM bytes, LPARAM kind) {
  if (kind == 4) {
    m_totalSize = static_cast<float>(bytes);
    return;
  }
  // A download without a length reports no total: the bar then stays where it is.
  if (m_totalSize > 0.0f && m_downloadProgress)
    m_downloadProgress->SetValue(static_cast<int>(static_cast<float>(bytes) / m_totalSize * 100.0f));
}

// Three stages share one bar, a third each. Stage 1 measures value against m_totalSize and fills 0
// to 33; stages 2 and 3 take value as a percentage and start from 33 and 66. A value of 50 gives
// 50 * 33 / 100 = 16, so stage 2 shows 49 and stage 3 shows 82. A full stage 3 ends at 99.
void CSettingDialogUnfinished::OnFirmwareProgress(WPARAM value, LPARAM stage) {
  const auto third = static_cast<unsigned>(value) * 33u / 100u;
  switch (stage) {
    case 1:
      if (m_totalSize > 0.0f && m_firmwareProgress)
        m_firmwareProgress->SetValue(static_cast<int>(static_cast<float>(value) / m_totalSize * 33.0f));
      break;
    case 2:
      if (m_firmwareProgress) m_firmwareProgress->SetValue(static_cast<int>(third + 33u));
      break;
    case 3:
      if (m_firmwareProgress) m_firmwareProgress->SetValue(static_cast<int>(third + 66u));
      break;
    // A stage outside 1 to 3 brings the length that stage 1 divides by. It shares m_totalSize with
    // the software download.
    default: m_totalSize = static_cast<float>(value); break;
  }
}

// The message carries no text: the version line is read from the shared shown-version text.
// Clearing m_isChecking makes CheckUpdate do nothing until the software page is entered again.
void CSettingDialogUnfinished::OnUpdateCheckDone() {
  if (m_versionText) m_versionText->SetText(QString::fromStdU16String(GetShownVersionText()));
  m_isChecking = false;
}

void CSettingDialogUnfinished::OnDownloadEnded(WPARAM what) {
  // Saving closes the dialog, so the return skips the switch back to the idle panel.
  if (what == kUpdateSaveAndClose) {
    SaveAndClose();
    return;
  }
  m_isUpdating = false;
  ShowUpdatePanels(false);
  if (m_versionText) m_versionText->SetText(QString::fromStdU16String(GetShownVersionText()));
}

// The idle and download panels take turns in the same page: showing one hides the other. ShowPage
// may hide both.
void CSettingDialogUnfinished::ShowUpdatePanels(bool isDownloading) {
  if (m_idlePanel) m_idlePanel->SetVisible(!isDownloading);
  if (m_downloadPanel) m_downloadPanel->SetVisible(isDownloading);
}

// Runs first in InitWindow, because the later steps use the pointers cached here. A pointer stays
// null when the skin lacks the control, so each use tests it.
void CSettingDialogUnfinished::InitControls() {
  m_versionText = dui::FindControlAs<dui::CLabelUI>(m_pm, u"SoftwareVerNum");
  m_updateButton = dui::FindControlAs<dui::CButtonUI>(m_pm, u"SoftwareVersionUpdate");
  m_idlePanel = m_pm.FindControl(QStringLiteral("Update1"));
  m_downloadPanel = m_pm.FindControl(QStringLiteral("Update2"));
  m_downloadProgress = dui::FindControlAs<dui::CProgressUI>(m_pm, u"Set_System_HelpUpdate2_Slider");
  m_firmwareProgress = dui::FindControlAs<dui::CProgressUI>(m_pm, u"OnlineDetectionUpdateSlider");
  m_languageCombo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Language_Combo");
  m_eMailEdit = dui::FindControlAs<dui::CEditUI>(m_pm, u"edtEmail");
  m_eMailButton = dui::FindControlAs<dui::CButtonUI>(m_pm, u"btnUpdataEMail");
  m_pathLabel = dui::FindControlAs<dui::CLabelUI>(m_pm, u"lab_Path");
  m_resolutionEdit = dui::FindControlAs<dui::CEditUI>(m_pm, u"Set_Scanner_DPI_Other_Edit");
  m_resolutionSelector = m_pm.FindControl(QStringLiteral("Settings_Scanner_DPI"));
  ShowStorageFolder(g_appPaths.scanSaveFolder);
  if (m_updateButton) m_updateButton->SetVisible(false);
  if (auto* allow = Option(u"AllowNetRequest")) allow->Selected(g_nAllowNetwork != 0, false);
}

// A long path ends in an ellipsis; the tooltip shows it whole.
void CSettingDialogUnfinished::ShowStorageFolder(const std::u16string& folder) {
  if (!m_pathLabel) return;
  m_pathLabel->SetText(QString::fromStdU16String(folder));
  m_pathLabel->SetToolTip(QString::fromStdU16String(folder));
}

// Items go in by the order of g_vecLanguageNames, so an item's index is also its index in
// g_vecLanguageCodes. EnterLanguagePage relies on that match when it selects by code index.
void CSettingDialogUnfinished::FillLanguageCombo() {
  if (!m_languageCombo) return;
  for (std::size_t i = 0; i < g_vecLanguageNames.size(); ++i) {
    auto* element = new dui::CListLabelElementUI();
    element->SetText(QString::fromStdU16String(g_vecLanguageNames[i]));
    element->SetPadding({10, 0, 0, 0});
    m_languageCombo->Add(element);
    // The code list may be shorter than the name list, hence the size test; such a name is still
    // listed but cannot be preselected. The item is added before this point because SelectItem
    // needs it to exist.
    if (i < g_vecLanguageCodes.size() && g_vecLanguageCodes[i] == g_strLanguageCode) {
      m_languageCombo->SelectItem(static_cast<int>(i), false, false);
      m_languageCombo->SetAttribute(QStringLiteral("textpadding"), QStringLiteral("10,0,0,0"));
    }
  }
}

void CSettingDialogUnfinished::SelectQualityOption() {
  const char16_t* names[] = {u"Set_System_PicStorageQuality_low", u"Set_System_PicStorageQuality_Middle",
                             u"Set_System_PicStorageQuality_high"};
  for (const char16_t* name : names)
    if (auto* option = Option(name)) option->Selected(false, false);
  // 1 is low and 3 is high; any other value, such as 0 from an unset choice, falls to middle.
  const char16_t* chosen = g_nStorageQuality == 1 ? names[0] : g_nStorageQuality == 3 ? names[2] : names[1];
  if (auto* option = Option(chosen)) option->Selected(true, false);
}

void CSettingDialogUnfinished::SelectFrequencyOption() {
  for (const char16_t* name : {u"Frequency_50HZ", u"Frequency_60HZ"})
    if (auto* option = Option(name)) option->Selected(false, false);
  if (auto* option = Option(g_nPowerLineFrequency == 2 ? u"Frequency_60HZ" : u"Frequency_50HZ"))
    option->Selected(true, false);
}

// Fills the edit only when the resolution selector is visible.
void CSettingDialogUnfinished::ShowResolution() {
  if (!m_resolutionSelector || !m_resolutionSelector->IsVisible() || !m_resolutionEdit) return;
  if (g_maxCaptureWidth == kFullCaptureWidth) CPublicData::SetMaxResolutionByModel(g_deviceName);
  const int custom = g_nCustomResolution;
  // StoreResolution keeps -1 for "use the model's default". It lies below 72, so the default is
  // worked out here; a stored 200 is shown as it is.
  const int shown = custom >= kLowestCustomResolution && custom <= kHighestCustomResolution
                        ? custom
                        : CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  m_resolutionEdit->SetText(QString::number(shown));
}

// Brings the dialog to its starting state when the window-init notification arrives. The order
// matters: cached controls first, then state and choices, then hiding by caller and device, and
// the resolution last.
void CSettingDialogUnfinished::InitWindow() {
  InitControls();
  if (auto* group = Option(u"Settings_Scanner")) group->Selected(true, false);
  // In DuiLib the last argument queues the notification, so the software page opens after this
  // method has finished. Handled at once, its m_isChecking would be cleared again a few lines
  // below.
  if (dui::CControlUI* software = m_pm.FindControl(QStringLiteral("Settings_System_SoftwareVersion")))
    m_pm.SendNotify(software, QString::fromLatin1(dui::DUI_MSGTYPE_SELECTCHANGED), 0, 0, true);
  // Zero stands for an unknown length: the progress handlers leave their bars alone until a length
  // arrives.
  m_totalSize = 0.0f;
  m_isUpdating = m_isChecking = false;
  FillLanguageCombo();
  SelectQualityOption();
  SelectFrequencyOption();
  if (auto* pageBreak = Option(u"Auto_Page_Break")) pageBreak->Selected(false, false);
  // Hidden but selected on purpose of the stored value: SaveAndClose reads this option and writes
  // "1" while it stays selected.
  if (auto* positive = Option(u"Set_Page_Smart_Cut_Positive")) {
    positive->SetVisible(false);
    positive->Selected(true, false);
  }
  if (auto* reverse = Option(u"Set_Page_Smart_Cut_Reverse")) {
    reverse->SetVisible(false);
    reverse->Selected(false, false);
  }
  if (m_scanWindow) {
    for (const char* name : {"Settings_System", "Settings_System_SoftwareVersion", "Settings_System_LanguageSet",
                             "Settings_System_HelpUpdate", "Settings_System_Privacy"}) {
      if (dui::CControlUI* control = m_pm.FindControl(QString::fromLatin1(name))) control->SetVisible(false);
    }
    // Queued after the software page's notification, so the picture quality page is the one left
    // showing.
    if (dui::CControlUI* pictures = m_pm.FindControl(QStringLiteral("Settings_System_PicStorageType")))
      m_pm.SendNotify(pictures, QString::fromLatin1(dui::DUI_MSGTYPE_SELECTCHANGED), 0, 0, true);
  }
  if (!g_bOverseasDevice) {
    if (dui::CControlUI* eMail = m_pm.FindControl(QStringLiteral("verEmailSetting"))) eMail->SetVisible(false);
  }
  // Placed after the visibility changes above and before ShowResolution, which decides by the
  // selector's visibility.
  CPublicData::ApplyDeviceUILimit(SkinFile().toStdU16String(), &m_pm, &g_vecDeviceUILimit);
  ShowResolution();
}

void CSettingDialogUnfinished::StoreResolution() {
  // With the selector hidden, the edit was not filled, so the earlier custom value is left
  // untouched.
  if (!m_resolutionSelector || !m_resolutionSelector->IsVisible() || !m_resolutionEdit) return;
  bool isNumber = false;
  int resolution = m_resolutionEdit->GetText().toInt(&isNumber, 10);
  const int modelDefault = CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  if (!isNumber || resolution < kLowestCustomResolution || resolution > kHighestCustomResolution)
    resolution = modelDefault;
  // With a model default of 300, typing 200 stores 200, while 300, 50 or "abc" all store -1. The
  // choice then follows the default of whichever model is in use.
  g_nCustomResolution = resolution == modelDefault ? -1 : resolution;
}

// Returns 0 when the window cannot be created, otherwise the value given to Close. The dialog
// object lives until the modal loop ends, and its destructor then stops a running download.
int OpenSettingDialog(HWND ownerMainWindow, HWND scanWindow, HWND parent) {
  auto dialog =
      std::make_unique<CSettingDialogUnfinished>(QStringLiteral("SettingNew.xml"), ownerMainWindow, scanWindow);
  if (!dialog->Create(scanWindow ? parent : nullptr, QStringLiteral("选项设置"), kDialogStyle, kDialogExStyle))
    return 0;
  dialog->CenterWindow();
  return static_cast<int>(dialog->ShowModal());
}
