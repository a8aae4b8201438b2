// The options dialog: software version and update, interface language, notice e-mail, privacy
// and network use, power-line frequency, picture quality, storage folder and scan resolution.
#pragma once

#include "foundation/plain_dialog.h"

#include <memory>

namespace dui {
class CButtonUI;
class CComboUI;
class CEditUI;
class CLabelUI;
class COptionUI;
class CProgressUI;
}  // namespace dui

struct UpdateDownloadControl;
class WorkerCompletion;

class CSettingDialogUnfinished : public CPlainDialog {
 public:
  // skinFile: "SettingNew.xml". ownerMainWindow: the main window when it opens the dialog;
  // scanWindow: the scan window when that opens it (the system pages are then hidden).
  CSettingDialogUnfinished(const QString& skinFile, HWND ownerMainWindow, HWND scanWindow);
  ~CSettingDialogUnfinished() override;

  void Notify(dui::TNotifyUI& msg) override;

  // The "save_type.do" report of the notice address; true when the service accepted it.
  static bool UpdateTrainningEMail(int part);

  // Stores the picture, page and resolution choices and closes with 1.
  void SaveAndClose();
  // Writes the chosen language, lets go of the program and starts a new copy of it.
  void RestartForLanguage();
  void CheckUpdate();

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct PageRow;
  struct ClickRow;
  static const PageRow kPageRows[];
  static const ClickRow kClickRows[];

  void InitWindow();
  void InitControls();
  void ShowStorageFolder(const std::u16string& folder);
  void FillLanguageCombo();
  void SelectQualityOption();
  void SelectFrequencyOption();
  void ShowResolution();

  void OnSelectChanged(const QString& name);
  void ShowPage(const PageRow& row);
  void EnterSoftwarePage();
  void EnterLanguagePage();
  void EnterEMailPage();
  void OnAllowNetRequest();
  void OnEMailTextChanged();
  void OnEMailFocus(bool hasFocus);

  void OnClick(const QString& name);
  void OnTechnicalSupport();
  void OnFrequency50();
  void OnFrequency60();
  void OnFrequency50Text();
  void OnFrequency60Text();
  void OnSoftwareUpdate();
  void OnSoftwareUpdateBreak();
  void OnFirmwareUpdateConfirm();
  void OnLanguageSet();
  void OnSelectPath();
  void OnPrivacyStatement();
  void OnUpdateEMail();

  void OnDownloadProgress(WPARAM bytes, LPARAM kind);
  void OnFirmwareProgress(WPARAM value, LPARAM stage);
  void OnUpdateCheckDone();
  void OnDownloadEnded(WPARAM what);
  void ShowUpdatePanels(bool isDownloading);
  void StopDownload();
  void StoreResolution();

  dui::COptionUI* Option(const char16_t* name) const;
  // Either does nothing for a control the skin lacks.
  static void ShowControl(dui::CControlUI* control, bool shown);
  void ShowControl(const QString& name, bool shown);

  HWND m_ownerMainWindow;
  HWND m_scanWindow;

  dui::CLabelUI* m_versionText = nullptr;
  dui::CButtonUI* m_updateButton = nullptr;
  dui::CControlUI* m_idlePanel = nullptr;
  dui::CControlUI* m_downloadPanel = nullptr;
  dui::CProgressUI* m_downloadProgress = nullptr;
  dui::CProgressUI* m_firmwareProgress = nullptr;
  dui::CComboUI* m_languageCombo = nullptr;
  dui::CEditUI* m_eMailEdit = nullptr;
  dui::CButtonUI* m_eMailButton = nullptr;
  dui::CLabelUI* m_pathLabel = nullptr;
  dui::CEditUI* m_resolutionEdit = nullptr;
  dui::CControlUI* m_resolutionSelector = nullptr;

  bool m_isUpdating = false;
  bool m_isChecking = false;
  // The download's expected length; whether it all arrived is the HTTP layer's to say.
  float m_totalSize = 0.0f;
  std::shared_ptr<WorkerCompletion> m_checkThread;
  std::shared_ptr<UpdateDownloadControl> m_downloadThread;
};

// Opens the dialog modally and returns its result. The main window passes itself as the owner;
// the scan window passes no owner, itself, and the camera control's window as the parent.
int OpenSettingDialog(HWND ownerMainWindow, HWND scanWindow = nullptr, HWND parent = nullptr);
