// The options dialog's clicks: one short handler per control, and closing with the choices stored.
#include "foundation/file_dialogs.h"
#include "foundation/file_functions.h"
#include "foundation/http_connect.h"
#include "foundation/message_box.h"
#include "foundation/program_globals.h"
#include "foundation/program_settings.h"
#include "foundation/startup.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "settings_dialog.h"
#include "settings_update.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <shell/open.h>

// Turns a click into an action: OnClick looks the control's name up in a table and calls the
// handler of the first matching row. Frequency, storage folder and e-mail address take effect at
// the click, while picture quality, page options and resolution wait until SaveAndClose reads them
// from the controls. OnSoftwareUpdate starts a download and keeps its shared control object,
// through which StopDownload later asks the worker to end. Closing by SaveAndClose or by breaking
// off the update both go through StopDownload first.
struct CSettingDialogUnfinished::ClickRow {
  const char16_t* name;
  void (CSettingDialogUnfinished::*handler)();
};

// Rows are checked in this order.
const CSettingDialogUnfinished::ClickRow CSettingDialogUnfinished::kClickRows[] = {
    {u"closebtn", &CSettingDialogUnfinished::SaveAndClose},
    {u"TechnicalSupportBtn", &CSettingDialogUnfinished::OnTechnicalSupport},
    {u"Frequency_50HZ", &CSettingDialogUnfinished::OnFrequency50},
    {u"Frequency_60HZ", &CSettingDialogUnfinished::OnFrequency60},
    {u"Frequency_50HZ2", &CSettingDialogUnfinished::OnFrequency50Text},
    {u"Frequency_60HZ2", &CSettingDialogUnfinished::OnFrequency60Text},
    {u"SoftwareVersionUpdate", &CSettingDialogUnfinished::OnSoftwareUpdate},
    {u"SoftwareVersionUpdateBreak", &CSettingDialogUnfinished::OnSoftwareUpdateBreak},
    {u"OnlineDetectionUpdateConfirmBtn", &CSettingDialogUnfinished::OnFirmwareUpdateConfirm},
    {u"LanguageSetBtn", &CSettingDialogUnfinished::OnLanguageSet},
    {u"SelectPath", &CSettingDialogUnfinished::OnSelectPath},
    {u"PrivacyStatement", &CSettingDialogUnfinished::OnPrivacyStatement},
    {u"btnUpdataEMail", &CSettingDialogUnfinished::OnUpdateEMail},
};

// A name without a row is ignored, so a new button needs both its skin name and a row in the
// table.
void CSettingDialogUnfinished::OnClick(const QString& name) {
  for (const ClickRow& row : kClickRows) {
    if (name == row.name) {
      (this->*row.handler)();
      return;
    }
  }
}

void CSettingDialogUnfinished::OnTechnicalSupport() {
  OpenOnlineHelpOrSay(GetHWND(), 3);
  OpenFolder(CPublicData::GetInfoPath());
  // Written to the settings file, so the value outlasts this dialog.
  g_conctrlIni.SetInt(u"Extend", u"FRE_OCR_LOG", 1);
}

// The values are 1 for 50 Hz and 2 for 60 Hz, as SelectFrequencyOption reads them. Only the global
// changes here.
void CSettingDialogUnfinished::OnFrequency50() { g_nPowerLineFrequency = 1; }
void CSettingDialogUnfinished::OnFrequency60() { g_nPowerLineFrequency = 2; }

// The click landed on a separate control, not on the option itself, so the selection has to be
// moved by hand along with the value.
void CSettingDialogUnfinished::OnFrequency50Text() {
  if (auto* option = Option(u"Frequency_50HZ")) option->Selected(true, false);
  if (auto* option = Option(u"Frequency_60HZ")) option->Selected(false, false);
  g_nPowerLineFrequency = 1;
}

void CSettingDialogUnfinished::OnFrequency60Text() {
  if (auto* option = Option(u"Frequency_60HZ")) option->Selected(true, false);
  if (auto* option = Option(u"Frequency_50HZ")) option->Selected(false, false);
  g_nPowerLineFrequency = 2;
}

void CSettingDialogUnfinished::OnSoftwareUpdate() {
  ShowUpdatePanels(true);
  m_isUpdating = true;
  // Drops the length of an earlier download, so that the new byte counts are not measured against
  // it.
  m_totalSize = 0.0f;
  if (m_downloadProgress) m_downloadProgress->SetValue(0);
  // StopDownload leaves this flag at 0, so it has to be raised again before the worker starts.
  g_bAllowDownload = 1;
  m_downloadThread = StartSoftVerUpdate(GetHWND(), m_ownerMainWindow);
}

// Tells a running download to stop after its current block; the thread ends on its own.
void CSettingDialogUnfinished::StopDownload() {
  g_bAllowDownload = 0;
  // The pointer is null when no download was started or it was already stopped, so this method can
  // be called again, as the destructor does after SaveAndClose.
  if (m_downloadThread) m_downloadThread->isStopped = true;
  // Gives up only the dialog's share of the control object; it lives on for as long as another
  // holder keeps a share.
  m_downloadThread.reset();
}

// Closes with 1 as SaveAndClose does, but stores none of the choices made in the dialog.
void CSettingDialogUnfinished::OnSoftwareUpdateBreak() {
  m_isUpdating = false;
  StopDownload();
  ShowUpdatePanels(false);
  Close(1);
}

void CSettingDialogUnfinished::OnFirmwareUpdateConfirm() {
  ShowControl(QStringLiteral("OnlineDetectionUpdate"), true);
  ShowControl(QStringLiteral("OnlineDetectionUpdateTemp"), false);
  if (dui::CControlUI* prompt = m_pm.FindControl(QStringLiteral("OnlineDetectionUpdatePromptInfo"))) {
    prompt->SetVisible(true);
    prompt->SetText(
        TranslateText(QStringLiteral("固件升级中请勿断开网络、USB线和设备电源 ，否则将造成不可预知故障！")));
  }
  ShowControl(m_firmwareProgress, false);
  ShowControl(QStringLiteral("OnlineDetectionUpdateConfirmBtnOK"), true);
  ShowControl(QStringLiteral("OnlineDetectionUpdateRetryBtn"), false);
}

void CSettingDialogUnfinished::OnSelectPath() {
  std::u16string folder;
  // Anything but a result of 1 with a folder name keeps the present folder. An accepted one goes
  // to the global, the settings file and the label at once, without waiting for the dialog to
  // close.
  if (SelectStorageFolder(folder, GetHWND(), 0) != 1 || folder.empty()) return;
  g_appPaths.scanSaveFolder = folder;
  g_conctrlIni.SetString(u"SettingInfo", u"SavePath", folder);
  ShowStorageFolder(folder);
}

void CSettingDialogUnfinished::OnPrivacyStatement() {
  shell::OpenWithDefaultApplication(
      program_settings::wide_text(program_settings::kServices, program_settings::kPrivacyPage));
}

// The address is not checked here: OnEMailTextChanged enables the button only while the text is a
// valid address.
void CSettingDialogUnfinished::OnUpdateEMail() {
  if (!m_eMailEdit) return;
  const std::u16string address = m_eMailEdit->GetText().toStdU16String();
  // Compared before the global is overwritten; afterwards the two would always be equal.
  const bool isChanged = address != g_strTrainingEMail;
  if (isChanged) {
    g_strTrainingEMail = address;
    g_conctrlIni.SetString(u"SettingInfo", u"TrainningEMail", address);
  }
  // An unchanged address is sent only while g_nUpdateTrainning is still 0; a changed one is sent
  // in either case.
  if (g_nUpdateTrainning != 0 && !isChanged) return;
  if (UpdateTrainningEMail(2)) {
    DuiMessageBox(GetHWND(), TranslateText(QStringLiteral("已完成")), QString(), 0, 0, 0);
  } else {
    DuiMessageBox(GetHWND(), TranslateText(QStringLiteral("网络异常，请确保网络正常运行后再试！")), QString(), 0, 0, 0);
  }
}

// Reached from the close button and from OnDownloadEnded. Everything is read from the controls
// before Close.
void CSettingDialogUnfinished::SaveAndClose() {
  const struct {
    const char16_t* option;
    int quality;
  } qualities[] = {{u"Set_System_PicStorageQuality_low", 1},
                   {u"Set_System_PicStorageQuality_Middle", 2},
                   {u"Set_System_PicStorageQuality_high", 3}};
  for (const auto& one : qualities) {
    const auto* option = Option(one.option);
    if (!option || !option->IsSelected()) continue;
    // The digit is built from the number, 2 giving "2", which works only for values of one digit.
    g_conctrlIni.SetString(u"PicStorageQuality", u"Set_System_PicStorageQuality",
                           std::u16string(1, static_cast<char16_t>(u'0' + one.quality)));
    g_nStorageQuality = one.quality;
  }
  const auto* pageBreak = Option(u"Auto_Page_Break");
  // A skin without this option stores "0", the same as an option left clear.
  g_conctrlIni.SetString(u"AutoPageBreak", u"Auto_Page_Break", pageBreak && pageBreak->IsSelected() ? u"1" : u"0");
  const auto* positive = Option(u"Set_Page_Smart_Cut_Positive");
  const auto* reverse = Option(u"Set_Page_Smart_Cut_Reverse");
  // Positive is tested first and wins if both are selected. With neither selected, the stored
  // direction stays as it was.
  if (positive && positive->IsSelected()) {
    g_conctrlIni.SetString(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", u"1");
  } else if (reverse && reverse->IsSelected()) {
    g_conctrlIni.SetString(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", u"2");
  }
  StopDownload();
  StoreResolution();
  Close(1);
}
