// The start-up sequence and teardown of the main program.
#include "startup.h"

#include "app_paths.h"
#include "conctrl_ini.h"
#include "crash_hook.h"
#include "device_files.h"
#include "end_signals.h"
#include "file_functions.h"
#include "font_resource_loader.h"
#include "languages.h"
#include "logger.h"
#include "program_globals.h"
#include "public_data.h"
#include "single_instance.h"
#include "startup_splash.h"
#include "startup_steps.h"
#include "system_functions.h"
#include "translate_xml.h"

#include <camvex/image_process_client.h>

#include <dui/animation.h>
#include <dui/paint_manager.h>
#include <dui/window.h>
#include <win/text.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>

// Takes the main program from its one-copy check to its exit code. WinMain holds the lock,
// RunFirstCopy prepares the info folder and the log, and RunWithSettings reads the settings and
// the device identity, loads fonts and translation, and runs the splash and then the main window.
// A step that cannot go on yields a StartupStop, which Stop turns into a message and an exit code.
// The order matters: the settings are initialised before they are read, and the device tables are
// read before a device is chosen from them.
HWND g_hMainWnd = nullptr;
int g_bOverseasDevice = 0;
std::uint8_t g_nPurchaseChannel = 0;
int g_nUpdateTrainning = 0;
int g_nShowProCutDetail = 1;
int g_nShowEdgeClippingDetail = 1;

namespace {

const QString kAppDisplayName = QStringLiteral("Tavo Orvex");
// The running program's lock while WinMain holds it.
SingleInstance* g_singleInstance = nullptr;

void ShowPlainMessageBox(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kAppDisplayName, text, QMessageBox::Ok);
  box.exec();
}

// An empty message ends the start-up silently; otherwise the box is modal, and the exit code is
// returned after the user has closed it.
int Stop(const StartupStop& stop) {
  if (!stop.message.isEmpty()) ShowPlainMessageBox(stop.message);
  return stop.exitCode;
}

void LoadRegularFont(CFontResourceLoader& fonts, const QString& programFolder) {
  if (!fonts.LoadRegular(programFolder + QStringLiteral("Fonts/msyh.ttf"))) std::puts("字体--msyh.ttf--加载失败！");
}

void LoadBoldFont(CFontResourceLoader& fonts, const QString& programFolder) {
  if (!fonts.LoadBold(programFolder + QStringLiteral("Fonts/msyhbd.ttf"))) std::puts("字体--msyhbd.ttf--加载失败！");
}

void RecordSoftVersion() {
  const std::u16string version = win::utf8_to_utf16(g_strSoftVersion);
  const std::u16string recorded = g_conctrlIni.GetString(u"SoftVersion", u"CurrentSoftVersion", u"");
  // Settings without a recorded version give the empty default, which differs from a non-empty
  // version, so a first run writes it too.
  if (recorded == version) return;
  g_logger.LogDebug("[%s--%d]Need To Upgrade Soft csCurrentSoftVersion= %s", __func__, __LINE__,
                    win::utf16_to_utf8(recorded).c_str());
  g_conctrlIni.SetString(u"SoftVersion", u"CurrentSoftVersion", version);
}

// A result below 1 is logged and the start-up goes on. With no entries in g_vecDeviceParam,
// SelectCurrentDevice finds no match later, and that is what ends the start-up.
void ReadDeviceTables(const std::u16string& infoFolder) {
  if (CPublicData::ReadDeviceParam((infoFolder + u"DeviceSetting.xec").c_str(), g_vecDeviceParam) < 1)
    g_logger.LogError("[%s--%d]ReadDeviceParam Failed!, GLE = %d", __func__, __LINE__, errno);
  if (CPublicData::ReadDeviceUILimit((infoFolder + u"DeviceUILimit.xec").c_str(), g_vecDeviceUILimit) < 1)
    g_logger.LogError("[%s--%d]ReadDeviceUILimit Failed!, GLE = %d", __func__, __LINE__, errno);
}

void ReadStartSwitches() {
  // The cast keeps the low eight bits: a stored 257 becomes 1.
  g_nPurchaseChannel = static_cast<std::uint8_t>(g_conctrlIni.GetInt(u"SettingInfo", u"PurchaseChannel", 0));
  g_nUpdateTrainning = g_conctrlIni.GetInt(u"SettingInfo", u"UpdateTrainning", 0);
  g_strTrainingEMail = g_conctrlIni.GetString(u"SettingInfo", u"TrainningEMail", u"");
  g_nShowProCutDetail = g_conctrlIni.GetInt(u"SettingInfo", u"ShowProCutDetail", 1);
  g_nShowEdgeClippingDetail = g_conctrlIni.GetInt(u"SettingInfo", u"ShowEdgeClippingDetail", 1);
}

void RunSplash(std::function<void()> workWhileShown) {
  CSetupWindowLibary splash(g_strLanguageCode);
  splash.SetWorkWhileShown(std::move(workWhileShown));
  // The work is not run when the window cannot be created; RunWithSettings therefore calls
  // loadBold once more after the splash.
  if (!splash.Create(nullptr, kAppDisplayName, dui::UI_WNDSTYLE_FRAME, 0)) return;
  splash.CenterWindow();
  splash.ShowModal();
}

void RunMainWindow(const MainWindowFactory& makeMainWindow) {
  if (!makeMainWindow) return;
  std::unique_ptr<IMainWindowStart> mainWindow = makeMainWindow();
  if (!mainWindow) return;
  g_hMainWnd = mainWindow->CreateMainWindow(kAppDisplayName);
  if (!g_hMainWnd) return;
  mainWindow->RunModal();
  // A request to end ended every loop with the window still there: its close path is finished here,
  // without asking, as the close button's finishes it.
  if (EndSignal() != 0 && dui::IsWindow(g_hMainWnd)) {
    DeleteFolderTree(g_appPaths.tempFolder);
    dui::SendMessage(g_hMainWnd, dui::WM_CLOSE, 0, 0);
  }
  // Cleared while mainWindow still exists, so the global handle is null by the time the window
  // object is destroyed on return.
  g_hMainWnd = nullptr;
}

// Steps that need the settings: the device identity and the program-wide switches.
int RunWithSettings(const std::u16string& infoFolder, const MainWindowFactory& makeMainWindow,
                    const PurchaseSurvey& runSurvey) {
  const std::u16string& programFolder = g_strProgramFolder;
  g_conctrlIni.Init(programFolder, infoFolder, u"config.ini");
  // Comes before ReadDeviceTables, which reads the copies in infoFolder and not the files of the
  // program folder.
  if (auto stop = CopyDeviceFiles(programFolder, infoFolder)) return Stop(*stop);

  g_deviceId = ReadDeviceId();
  g_bOverseasDevice = IsOverseasDevice(g_deviceId);
  // g_deviceName holds the model code for a moment only: SelectCurrentDevice looks it up and
  // replaces it with the name of the entry it finds.
  g_deviceName = ModelCodeOfDeviceId(g_deviceId);
  ReadDeviceTables(infoFolder);
  // A matching entry with an empty pid stops the start-up as well. The exit code is 0 here, so
  // only the message and the log tell of the failure.
  if (!SelectCurrentDevice(g_deviceName) || g_devicePid.empty()) {
    g_logger.LogError("[%s--%d]Not found device in config file! ", __func__, __LINE__);
    return Stop({0, QStringLiteral("Current Device Not Define In Config file")});
  }
  StopImageProcessServer(1);

  g_nAllowNetwork = g_conctrlIni.GetInt(u"SettingInfo", u"AllowNetwork", 1);
  EnumLanguages(programFolder + u"skin/Language/translate_*" + u".xml");
  RecordSoftVersion();

  const QString programFolderText = QString::fromStdU16String(programFolder);
  CFontResourceLoader fonts;
  // The splash draws with the regular face only; the bold one, a second collection of about 20 MB
  // that takes tens of milliseconds to read, is read while the splash shows its minimum time.
  LoadRegularFont(fonts, programFolderText);
  dui::CAnimLayoutUI::SetAnimationEnabled(g_conctrlIni.GetInt(u"SettingInfo", u"ShowAnimLayout", 1) != 0);
  const std::unique_ptr<dui::TranslateMap> translation = CTranslateXml::GetInstance()->ReadTranslateMap(
      programFolder + u"skin/Language/translate_" + g_strLanguageCode + u".xml");
  dui::CPaintManagerUI::SetTranslateMap(translation.get());
  InstallToolkitTranslation(g_strLanguageCode);
  dui::CPaintManagerUI::SetInstance(programFolderText);

  ReadStartSwitches();
  // The survey is optional and runs for an overseas device while UpdateTrainning is 0, which is
  // why ReadStartSwitches comes first.
  if (runSurvey && g_bOverseasDevice && g_nUpdateTrainning == 0) runSurvey();
  if (EndSignal() != 0) return 0;
  bool boldLoaded = false;
  const auto loadBold = [&] {
    // The exchange returns the old value and leaves true behind, so the first call loads the font
    // and a later one does nothing, whether the splash made that first call or not.
    if (!std::exchange(boldLoaded, true)) LoadBoldFont(fonts, programFolderText);
  };
  RunSplash(loadBold);
  // Asked to end during the splash: its worker has made the working folders, which go again.
  if (EndSignal() != 0) {
    DeleteFolderTree(g_appPaths.tempFolder);
    return 0;
  }
  loadBold();  // the splash ended before its minimum time, or never showed
  g_conctrlIni.SetInt(u"Extend", u"FRE_OCR_LOG", 0);
  RunMainWindow(makeMainWindow);
  // translation frees the map when this function returns, so the paint manager's plain pointer to
  // it is cleared first.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
  return 0;
}

}  // namespace

void ReleaseSingleInstance() {
  // The pointer is null before WinMain has taken the lock, in a second copy and after the run; the
  // call then does nothing.
  if (g_singleInstance) g_singleInstance->release();
}

void BringWindowToFront(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The title must match exactly. Hidden windows are passed over, but a minimized one counts,
    // and the first match ends the search.
    if (widget->windowTitle() != title || !(widget->isVisible() || widget->isMinimized())) continue;
    // Restores a minimized window before it is raised; a maximized one goes back to its normal
    // size too.
    widget->showNormal();
    widget->raise();
    widget->activateWindow();
    return;
  }
}

namespace {

// Everything after the one-copy check.
int RunFirstCopy(const MainWindowFactory& makeMainWindow, const PurchaseSurvey& runSurvey) {
  std::u16string infoFolder;
  if (auto stop = PrepareInfoFolder(infoFolder)) return Stop(*stop);
  g_logger.Open((CPublicData::WideToAnsi(infoFolder) + "QJ_log/").c_str());
  InstallCrashDump(infoFolder);
  std::string systemName;
  GetWindowsVersionName(systemName);
  g_logger.LogInfo("[%s--%d]MainVer(FRE11):%s, OS version:%s", __func__, __LINE__, g_strSoftVersion.c_str(),
                   systemName.c_str());
  g_appPaths.tempFolder = CPublicData::GetTavoTempPath();
  // Set before RunWithSettings, which takes its paths for settings, device files, fonts and skins
  // from this global.
  g_strProgramFolder = CPublicData::GetModulePath();

  const int exitCode = RunWithSettings(infoFolder, makeMainWindow, runSurvey);
  g_logger.Close();
  return exitCode;
}

}  // namespace

int WinMain(const MainWindowFactory& makeMainWindow, const PurchaseSurvey& runSurvey) {
  SingleInstance instance(win::utf16_to_utf8(kAppDisplayName.toStdU16String()), [] {
    // Queued on qApp, so that BringWindowToFront runs in the UI thread's event loop whatever
    // thread the request comes in on.
    QMetaObject::invokeMethod(
        qApp, [] { BringWindowToFront(kAppDisplayName); }, Qt::QueuedConnection);
  });
  // A second copy leaves before any folder, log or settings file is touched, and reports success.
  if (!instance.is_first()) {
    instance.ask_first_to_raise();
    return 0;
  }
  g_singleInstance = &instance;
  const int exitCode = RunFirstCopy(makeMainWindow, runSurvey);
  // Cleared before instance is destroyed at the end of this function, so ReleaseSingleInstance
  // cannot reach a dead object.
  g_singleInstance = nullptr;
  return exitCode;
}
