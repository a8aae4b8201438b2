// The main window's start: "windowinit" binds controls, reads the scan settings, checks the
// folders, installs the key filter, starts the image server and applies the device's limits.
#include "main_window.h"

#include <app_paths.h>
#include "foundation/video_engines.h"
#include <conctrl_ini.h>
#include <device_files.h>
#include <dui/find_control.h>
#include <dui/runtime.h>
#include <page_list.h>
#include <languages.h>
#include <logger.h>
#include <program_globals.h>
#include <public_data.h>
#include <start_mode_chooser.h>
#include <startup.h>
#include <text_lookup.h>
#include <win/text.h>

#include <QPainter>
#include <QPixmap>

#include <filesystem>
#include <system_error>

#include "main_window_init_values.h"
#include "main_window_layout.h"

namespace layout = main_window_layout;

// Brings the main window from loaded skin to working state and holds the globals that scan
// settings and window state are kept in. OnWindowInit runs the steps in order: controls are bound
// first, since the later steps work through the stored pointers, and then settings, views, panels,
// folders, key filter and image server follow. Panel placing goes through PlaceFloat, which the
// other layout code uses too. The start mode layout and the key filter's removal can also be
// called apart from the start.
win::KeyboardFilterId g_hKeyboardHook = 0;
int g_nListReady = 1;
int g_nImportNotice = 0;
int g_nToolState = 0;
int g_nImported = 0;
int g_nAccountRequestOrigin = 0;
int g_nScanColorMode = 1;
std::uint8_t g_bySplitOrder = 1;
int g_nFingerMode = 1;
int g_nMultiTarget = 0;

namespace {

bool IsFolder(const std::u16string& path) {
  std::error_code error;
  // The overload with an error code does not throw, so an unreadable path simply counts as no
  // folder. The empty path is refused before that.
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

bool Exists(const std::u16string& path) {
  std::error_code error;
  // Unlike IsFolder this also accepts a plain file.
  return !path.empty() && std::filesystem::exists(std::filesystem::path(win::utf16_to_utf8(path)), error);
}

}  // namespace

void MainWindow::OnWindowInit() {
  FindToolbarControls();
  BindControls();
  // Done before the panels are laid out and the image server starts, so the later steps find the
  // stored settings in the globals.
  ReadScanSettings();
  ShowScannerListTip(true);
  if (!m_pImagePanel) return;  // not our skin; nothing below has controls to work on

  // Both views are put into the picture panel, which is why they come after the check above.
  CreatePageView();
  CreateEdgeView();
  if (m_pFileList) m_pFileList->SetVisibleFolderBtn(true);
  // The version label: the translated prefix, then the program's version.
  if (auto* version = dui::FindControlAs<dui::CLabelUI>(m_pm, u"MainVersion")) {
    version->SetText(main_window_init::VersionLabel(TranslateText(QStringLiteral("主程序版本："))));
  }
  const std::u16string scanPath =
      g_conctrlIni.GetString(u"InitStoredInformation", u"StoredInfo_SavePath_ScanPath", u"");
  // A stored path that no longer exists, for instance on a removed drive, is ignored and the
  // folder set before stays in use.
  if (Exists(scanPath)) g_appPaths.storageFolder = scanPath;

  LayoutMainPanels();
  CreateTaskWindow();
  CheckFolders();
  // Only a warning: the start goes on after the user closes it.
  if (storageFolderReady.load() == 0) {
    AskUser(main_window_init::StorageFolderWarning(g_strLanguageCode), 0, false);
  }
  InstallKeyboardHook();
  ShowScannerListTip(true);
  SetEditToolsEnabled(false);
  CPublicData::ApplyDeviceUILimit(u"skin2.xml", &m_pm, &g_vecDeviceUILimit);
  for (const char16_t* name : {u"SelectPICFile", u"SelectVideoFile", u"UserQuit", u"UserLogin", u"UserRegistration"}) {
    SetVisible(name, false);
  }
  // A server left by an earlier run is ended first; the video module is loaded here, while the
  // splash shows, not before it.
  const VideoEngines* engines = VideoEnginesLoaded();
  if (engines) engines->stop_image_server(1);
  // If the video module did not load, engines is null; nothing is started and the failure branch
  // logs it.
  if (engines && engines->start_image_server(1)) {
    g_logger.LogInfo("[%s--%d]Pipe of [%s] Start Successful", "MainWindow::Notify", __LINE__,
                     "TavoScanImgPro_ORVEX01.exe");
  } else {
    g_logger.LogError("[%s--%d]Pipe of [%s] Start Failed", "MainWindow::Notify", __LINE__,
                      "TavoScanImgPro_ORVEX01.exe");
  }
  for (const char16_t* name : {u"batch_BMP", u"batch_PNG", u"hor_batch_png", u"hor_batch_bmp"}) SetVisible(name, false);
  UpdateFormulaToolVisibility();
  g_nAccountRequestOrigin = 0;
  m_byTrayIconAdded = 0;
  m_nKeyboardReady = 1;
  StartMessagePush();
}

void MainWindow::ReadScanSettings() {
  // With no stored entry the mode is the one named model_color.
  g_nScanColorMode =
      main_window_init::ScanColorModeFromName(g_conctrlIni.GetString(u"ScanModel", u"ScanModel_Name", u"model_color"));
  const std::u16string quality = g_conctrlIni.GetString(u"PicStorageQuality", u"Set_System_PicStorageQuality", u"2");
  // This setting is stored as text and parsed here, with "2" taken when the entry is missing.
  g_nStorageQuality = ParseProfileInt(win::utf16_to_utf8(quality));
  // The defaults of 1, 1 and 0 in these last three reads match the globals' initial values, so a
  // missing entry changes nothing.
  g_bySplitOrder = static_cast<std::uint8_t>(
      g_conctrlIni.GetInt(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse", 1));
  g_nFingerMode = g_conctrlIni.GetInt(u"ScanParam", u"ScanParam_MulRemoveOrWearFinger", 1);
  g_nMultiTarget = g_conctrlIni.GetInt(u"ScanParam", u"ScanParam_MultiTarget", 0);
}

void MainWindow::BindControls() {
  m_pImagePanel = dui::FindControlAs<dui::CVerticalLayoutUI>(m_pm, u"imgpanel");
  m_pFileList = dui::FindControlAs<CMyDuiListviewUI>(m_pm, u"pic_list");
  PageSelection::Hooks hooks;
  // The hooks let the selection ask, read keys and show pages without knowing the window. Two of
  // them capture this, so they may be called only while the window exists.
  hooks.messageBox = [this](const QString& text) { return AskUser(text, 0, false); };
  hooks.isKeyDown = [](WPARAM key) { return dui::IsKeyDown(key); };
  hooks.showPage = [this](int index, int previous, CMyDuiListviewUI*) { ShowPage(index, previous); };
  m_selection = std::make_unique<PageSelection>(m_pm, g_vecImageUnits, m_vecPageFiles, std::move(hooks));
  m_pToolBar1row = Find(u"ToolBar1row");
  m_pToolBar1rowTemp = Find(u"ToolBar1rowTemp");
  m_pToolTab = Find(u"ToolTab");
  // Emptied first, so binding again does not list the panes twice. A pane the skin lacks is stored
  // as null, and users of the list must allow for that.
  m_toolPanes.clear();
  for (const char16_t* name : {u"ToolPane_AuxProcess", u"ToolPane_AuxProcess2", u"ToolPane_FrameSelect",
                               u"ToolPane_Cut", u"ToolPane_Rotate", u"ToolPane_Parameter", u"ToolPane_Formula"}) {
    m_toolPanes.push_back(Find(name));
  }
  // These are the options KeepMovePointWithBookClip tests; one added to the group must be listed
  // here, or optMovePt would be deselected while it is chosen.
  m_edgeLineOptions = {u"optLineTopLeft",    u"optLineTopRight",    u"optLineleft",  u"optLineright",
                       u"optLineBottomLeft", u"optLineBottomright", u"optLinemiddle"};
  m_pSliderPlay = dynamic_cast<dui::CSliderUI*>(Find(u"sliderPlay"));
  // Fixes the play position's scale: SeekVideo receives the slider's value, at most 100.
  if (m_pSliderPlay) m_pSliderPlay->SetMaxValue(100);
  m_pPlayTime1 = dynamic_cast<dui::CLabelUI*>(Find(u"labelPlayTime1"));
  m_pPlayTime2 = dynamic_cast<dui::CLabelUI*>(Find(u"labelPlayTime2"));
  SetVisible(u"btnLogin", false);
  SetVisible(u"btnUserInfo", false);
  // Starts the three picture adjustments at their neutral level.
  SetAdjustLevels(0, 0, 0);
}

void MainWindow::CheckFolders() {
  const std::u16string info = CPublicData::GetInfoPath();
  // Both folders have to exist. If either is missing, the user is told and the window is asked to
  // close with code 1.
  if (IsFolder(info) && IsFolder(g_appPaths.tempFolder)) {
    g_logger.LogInfo("[%s--%d]InfoPath = %s,TempPath = %s", "MainWindow::Notify", __LINE__,
                     win::utf16_to_narrow(info).c_str(), win::utf16_to_narrow(g_appPaths.tempFolder).c_str());
    return;
  }
  AskUser(QStringLiteral("Windows系统路径不可用，请确认系统设置或联系售后！"), 0, false);
  Close(1);
}

void MainWindow::InstallKeyboardHook() {
  // Removing the old filter first leaves at most one installed by this window, even after repeated
  // calls.
  RemoveKeyboardHook();
  // The callback captures this, so the filter has to be removed before the window is destroyed.
  m_keyboardHook = win::install_keyboard_filter(
      [this](UINT message, WPARAM key, LPARAM flags) { return OnKeyFilter(message, key, flags); });
  g_hKeyboardHook = m_keyboardHook;
}

void MainWindow::RemoveKeyboardHook() {
  if (m_keyboardHook) win::remove_keyboard_filter(m_keyboardHook);
  // The global is a copy of the window's id. It is cleared only while it still holds this window's
  // id, so that another window's filter is not forgotten.
  if (g_hKeyboardHook == m_keyboardHook) g_hKeyboardHook = 0;
  m_keyboardHook = 0;
}

// Every key passes on unchanged: the shortcuts live in the window procedure, and the hook's
// own sends reached no handler.
bool MainWindow::OnKeyFilter(UINT, WPARAM, LPARAM) { return false; }

void MainWindow::LayoutMainPanels() {
  // Label widths in the interface's face.
  const QString face = m_languageCode == u"jpn" ? QStringLiteral("MS Gothic") : QStringLiteral("微软雅黑");
  // Nothing is drawn on this pixmap. Measuring text needs a painter, and a painter needs a device
  // to work on.
  QPixmap canvas(1, 1);
  QPainter painter(&canvas);
  if (auto* label = dynamic_cast<dui::CLabelUI*>(Find(u"ListSelectAllLabel"))) {
    // The width follows the text the label really shows, so a longer translation is not cut off.
    label->SetFixedWidth(GetTextWidth(&painter, label->GetText(), face, 16, false, false, false));
  }
  for (const char16_t* name : {u"BatchProcessLabel", u"FileOutputLabel"}) {
    if (auto* label = dynamic_cast<dui::CLabelUI*>(Find(name))) {
      label->SetFixedWidth(GetTextWidth(&painter, label->GetText(), face, 16, false, false, false) + 4);
    }
  }
  // The stored width is read as text, and the start mode goes in with it because StoredPanelWidth
  // takes both into account.
  const int stored = layout::StoredPanelWidth(g_conctrlIni.GetString(u"TelescopicMenu", u"TelescopicMenuWidth", u""),
                                              g_nVideoStartMode != 0);
  dui::CControlUI* background = Find(u"background");
  // The label widths above are set even without a background; only the panels need its size.
  if (!background) return;
  const layout::SidePanelRects rects = layout::StartPanels(stored, background->GetWidth(), background->GetHeight());
  PlaceSidePanel(rects.menu, rects.mask, rects.grip);
  PlaceFloat(Find(u"FileListShadowVer"), rects.shadow);
}

void MainWindow::PlaceFloat(dui::CControlUI* control, const RECT& rect) {
  if (!control) return;
  RECT origin{0, 0, 0, 0};
  if (dui::CControlUI* parent = control->GetParent()) origin = parent->GetPos();
  // The rectangle is in window coordinates, but the fixed position is relative to the parent. With
  // a parent at (10, 20), a rectangle at (110, 70) is stored as (100, 50).
  control->SetFixedXY(SIZE{rect.left - origin.left, rect.top - origin.top});
  control->SetFixedWidth(rect.right - rect.left);
  control->SetFixedHeight(rect.bottom - rect.top);
  // The fixed values serve later layout passes, while this moves the control at once.
  control->SetPos(rect);
}

// The side panel, its mask and grip, and the pad that keeps the picture panel beside it.
void MainWindow::PlaceSidePanel(const RECT& menu, const RECT& mask, const RECT& grip) {
  PlaceFloat(Find(u"TelescopicMenu"), menu);
  PlaceFloat(Find(u"TelescopicMenuMask"), mask);
  PlaceFloat(Find(u"MouseArea"), grip);
  // The grip is the outermost part of the side panel, so a pad as wide as its right edge keeps the
  // picture clear of all of it.
  if (dui::CControlUI* pad = Find(u"ctrl_pad_imgpanel")) pad->SetFixedWidth(grip.right);
  if (dui::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

void MainWindow::ApplyStartModeLayout(bool video) {
  // Video mode hides the side panel and also its pad, so the picture panel can use the freed
  // width.
  if (video) {
    for (const char16_t* name :
         {u"MouseArea", u"TelescopicMenuMask", u"TelescopicMenu", u"ImageToolPanel", u"horScan"}) {
      SetVisible(name, false);
    }
    SetVisible(u"horVideo", true);
    SetVisible(u"ctrl_pad_imgpanel", false);
  } else {
    for (const char16_t* name : {u"MouseArea", u"TelescopicMenuMask", u"TelescopicMenu"}) SetVisible(name, true);
    SetVisible(u"horVideo", false);
    SetVisible(u"horScan", true);
    SetVisible(u"ctrl_pad_imgpanel", true);
  }
  if (dui::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  // Applies to both modes: a video still playing is stopped whichever layout has been chosen.
  if (m_nPlayState != 0) StopVideoPlayback();
}

void MainWindow::CreateTaskWindow() {
  // A second call keeps the existing task window. Without a task_window subject none is created
  // and the handle stays empty.
  if (m_hTaskWindow || !m_subjects.task_window) return;
  m_hTaskWindow = m_subjects.task_window->CreateTaskWindow(GetHWND());
}
