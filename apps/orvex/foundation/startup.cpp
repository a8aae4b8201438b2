// The start-up sequence and teardown of the main program.
#include "startup.h"

#include "font_resource_loader.h"
#include "single_instance.h"
#include "startup_splash.h"

#include <dui/animation.h>
#include <dui/paint_manager.h>
#include <dui/window.h>
#include <win/folders.h>
#include <win/text.h>

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>

HWND g_hMainWnd = nullptr;

namespace {

const QString kAppDisplayName = QStringLiteral("Tavo Orvex");

void LoadPrivateFonts(CFontResourceLoader& fonts, const QString& programFolder) {
  if (!fonts.LoadRegular(programFolder + QStringLiteral("Fonts/msyh.ttf"))) std::puts("字体--msyh.ttf--加载失败！");
  if (!fonts.LoadBold(programFolder + QStringLiteral("Fonts/msyhbd.ttf"))) std::puts("字体--msyhbd.ttf--加载失败！");
}

void RunSplash(const std::u16string& languageCode) {
  CSetupWindowLibary splash(languageCode);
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
  g_hMainWnd = nullptr;
}

}  // namespace

void BringWindowToFront(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() != title || !(widget->isVisible() || widget->isMinimized())) continue;
    widget->showNormal();
    widget->raise();
    widget->activateWindow();
    return;
  }
}

int WinMain(const MainWindowFactory& makeMainWindow) {
  SingleInstance instance(win::utf16_to_utf8(kAppDisplayName.toStdU16String()), [] {
    QMetaObject::invokeMethod(
        qApp, [] { BringWindowToFront(kAppDisplayName); }, Qt::QueuedConnection);
  });
  if (!instance.is_first()) {
    instance.ask_first_to_raise();
    return 0;
  }

  const QString programFolder = QString::fromStdString(win::program_folder().string()) + u'/';
  CFontResourceLoader fonts;
  LoadPrivateFonts(fonts, programFolder);
  dui::CPaintManagerUI::SetInstance(programFolder);

  RunSplash(u"");
  RunMainWindow(makeMainWindow);
  return 0;
}
