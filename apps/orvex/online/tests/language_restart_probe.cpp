// The main program's start-up with a stand-in main window that changes the interface language
// in the options dialog as a user does, for the language restart test. Its folder for markers is
// ORVEX_PROBE_FOLDER; the language chosen is ORVEX_PROBE_LANGUAGE.
#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "message_box_answer.h"
#include "online/settings_dialog.h"

#include <dui/basic_controls.h>
#include <dui/dui.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <dui/runtime.h>
#include <win/text.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path MarkerFolder() { return std::getenv("ORVEX_PROBE_FOLDER"); }

class StandInWindow : public dui::WindowImplBase {
 protected:
  QString GetWindowClassName() const override { return QStringLiteral("StandInMainWindow"); }
  QString GetSkinFolder() override { return QString(); }
  QString GetSkinFile() override { return QStringLiteral("<Window size=\"400,300\"><VerticalLayout/></Window>"); }
};

void ChangeLanguage(HWND mainWindow) {
  std::ofstream(MarkerFolder() / "ready") << "ready";
  // The test starts an image server first, which the change must stop.
  dui::WaitWhilePumping([] { return std::filesystem::exists(MarkerFolder() / "go"); }, 60000);
  CSettingDialogUnfinished dialog(QStringLiteral("SettingNew.xml"), mainWindow, nullptr);
  if (!dialog.Create(nullptr, QStringLiteral("选项设置"), dui::WS_POPUP | dui::WS_VISIBLE, 264)) return;
  dui::CPaintManagerUI& pm = dialog.GetPaintManager();
  dui::WaitWhilePumping(
      [&pm] {
        dui::CControlUI* page = pm.FindControl(QStringLiteral("Set_System_SoftwareVersion"));
        return page && page->IsVisible();
      },
      30000);
  QTimer::singleShot(0, [&pm] {
    pm.FindControl(QStringLiteral("Settings_System_LanguageSet"))->Activate();
    const std::u16string wanted = win::utf8_to_utf16(std::getenv("ORVEX_PROBE_LANGUAGE"));
    const auto code = std::find(g_vecLanguageCodes.begin(), g_vecLanguageCodes.end(), wanted);
    if (code != g_vecLanguageCodes.end())
      dui::FindControlAs<dui::CComboUI>(pm, u"Language_Combo")
          ->SelectItem(static_cast<int>(code - g_vecLanguageCodes.begin()));
    message_box_answer::AnswerNextMessageBox(true);
    pm.FindControl(QStringLiteral("LanguageSetBtn"))->Activate();
  });
  dialog.ShowModal();
  // The log is closed by now: this line must not reach it.
  g_logger.LogInfo("[%s]written after the restart", "probe");
}

class StandInMainWindow : public IMainWindowStart {
 public:
  HWND CreateMainWindow(const QString& title) override {
    HWND window = m_window.Create(nullptr, title, dui::UI_WNDSTYLE_FRAME, 0);
    if (window) m_window.CenterWindow();
    return window;
  }
  void RunModal() override {
    QTimer::singleShot(0, [this] { ChangeLanguage(m_window.GetHWND()); });
    m_window.ShowModal();
  }

 private:
  StandInWindow m_window;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  dui::InstallMessageBackend();
  // The real program's folder: its skins, device files and the program the restart starts.
  g_appPaths.programFolder = win::utf8_to_utf16(ORVEX_PROGRAM_DIR) + u"/";
  return WinMain([] { return std::make_unique<StandInMainWindow>(); });
}
