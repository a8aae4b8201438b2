// What the settings dialog's tests share: a settings file and folders of their own, the program
// values the dialog reads, and a dialog that tells when it has started.
#pragma once

#include "foundation/conctrl_ini.h"
#include "foundation/device_files.h"
#include "foundation/http_connect.h"
#include "foundation/languages.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "online/settings_dialog.h"
#include "online/settings_update.h"
#include "message_box_answer.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <test_support/temporary_folder.h>
#include <win/text.h>

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace settings_test {

using message_box_answer::AnswerNextMessageBox;
using message_box_answer::OpenMessageBox;
using startup_test::WaitUntil;

// Modeless for the tests; the openers use the dialog's own styles and ShowModal.
constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// The program's path globals hold UTF-16 strings, so the narrow path is read as UTF-8 and
// converted.
inline std::u16string Wide(const std::filesystem::path& path) { return win::utf8_to_utf16(path.string()); }

// Records the notifications it handles, in order.
class ObservedSettingDialog : public CSettingDialogUnfinished {
 public:
  ObservedSettingDialog(HWND owner = nullptr, HWND scanWindow = nullptr)
      : CSettingDialogUnfinished(QStringLiteral("SettingNew.xml"), owner, scanWindow) {}
  // An entry is the notification type, a space and the sender's name, as in "selectchanged
  // Settings_System_SoftwareVersion"; without a sender it ends in the space. It is stored before
  // the base class handles the message, so notifications raised during that handling come after
  // it. Timer messages are left out.
  void Notify(dui::TNotifyUI& msg) override {
    const QString sender = msg.pSender ? msg.pSender->GetName() : QString();
    if (msg.sType != QLatin1String("timer")) seen.push_back(msg.sType + u' ' + sender);
    CSettingDialogUnfinished::Notify(msg);
  }
  // Compares whole entries over the dialog's entire life. Since the list is never emptied, a
  // second occurrence of the same entry cannot be waited for with this.
  bool HasSeen(const QString& entry) const { return std::find(seen.begin(), seen.end(), entry) != seen.end(); }
  std::vector<QString> seen;
};

// The dialog reads its state from process-wide globals, so SetUp gives each of them a fixed value
// before every test. A test that needs another value sets it afterwards, in its own body.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_folder / "info");
    std::filesystem::create_directories(m_folder / "temp");
    std::filesystem::create_directories(m_folder / "scans");
    g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), Wide(m_folder / "info") + u"/", u"config.ini");
    g_appPaths.scanSaveFolder = Wide(m_folder / "scans");
    g_appPaths.tempFolder = Wide(m_folder / "temp") + u"/";
    g_strProgramFolder = startup_test::ProgramFolder().toStdU16String();
    // Emptied before the enumeration so that nothing found for an earlier test can remain in the
    // lists.
    g_strLanguageCode.clear();
    g_vecLanguageCodes.clear();
    g_vecLanguageNames.clear();
    EnumLanguages(g_strProgramFolder + u"skin/Language/translate_*.xml");
    g_deviceId = u"VC00000000000001";
    g_deviceName = u"C0000";
    g_bOverseasDevice = 0;
    // Network use starts switched off; a test that wants the version check sets this to 1 before
    // it opens the dialog.
    g_nAllowNetwork = 0;
    g_nStorageQuality = 3;
    g_nPowerLineFrequency = 1;
    g_nCustomResolution = -1;
    g_maxCaptureWidth = 3264;
    g_maxCaptureHeight = 2448;
    g_strTrainingEMail.clear();
    g_nUpdateTrainning = 0;
    g_nPurchaseChannel = 0;
    // A download that was broken off leaves this flag at 0, so it has to be raised again for the
    // next test.
    g_bAllowDownload = 1;
    SetShownVersionText(u"");
    dui::CPaintManagerUI::SetTranslateMap(nullptr);
  }

  // Opens the dialog modeless and waits until its queued page switches have run.
  void Open(ObservedSettingDialog& dialog,
            const QString& lastPage = QStringLiteral("Settings_System_SoftwareVersion")) {
    ASSERT_NE(dialog.Create(nullptr, QStringLiteral("选项设置"), kModelessStyle, 264), nullptr)
        << dialog.GetSkinError().toStdString();
    dialog.CenterWindow();
    // The selectchanged entry of the last queued page marks the end of the switches; a test that
    // clicked earlier could have its page replaced by one still in the queue.
    ASSERT_TRUE(WaitUntil([&] { return dialog.HasSeen(QStringLiteral("selectchanged ") + lastPage); }));
  }

  template <typename T = dui::CControlUI>
  static T* Find(ObservedSettingDialog& dialog, const char16_t* name) {
    return dui::FindControlAs<T>(dialog.GetPaintManager(), name);
  }
  // A name that is not found counts as hidden, so a negative check also holds for a control that
  // does not exist.
  static bool IsShown(ObservedSettingDialog& dialog, const char16_t* name) {
    dui::CControlUI* control = Find(dialog, name);
    return control && control->IsVisible();
  }
  static bool IsSelected(ObservedSettingDialog& dialog, const char16_t* name) {
    auto* option = Find<dui::COptionUI>(dialog, name);
    return option && option->IsSelected();
  }
  // A click as the user makes it: the control's own activation, with its notifications.
  static void Click(ObservedSettingDialog& dialog, const char16_t* name) {
    dui::CControlUI* control = Find(dialog, name);
    ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
    control->Activate();
  }
  // The default "unset" tells a key that was never written from one written as empty or "0".
  std::u16string Setting(const char16_t* section, const char16_t* key) {
    return g_conctrlIni.GetString(section, key, u"unset");
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with new info, temp
  // and scans folders.
  test_support::TemporaryFolder m_folder;
};

}  // namespace settings_test
