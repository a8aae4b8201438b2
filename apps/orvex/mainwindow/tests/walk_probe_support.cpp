// The helpers the walk probes share.
#include "walk_probe_support.h"

#include "main_window.h"
#include "plain_dialog.h"
#include "skin_frame.h"

#include <dui/basic_controls.h>

#include <QDir>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Finds the program's shown windows and their controls by name and notes what a walk saw in marker
// files. Each lookup starts at FindShownWindow and ends in a cast, so a window that is not shown
// and one of another kind both give null; the helpers turn that into null, false or no action.
// ORVEX_PROBE_FOLDER must be set before the first marker, as a path cannot be built from a null
// string.
std::filesystem::path MarkerFolder() { return std::getenv("ORVEX_PROBE_FOLDER"); }

// The controls of the shown window of the class: a skin window, a plain dialog or a popup panel.
dui::CPaintManagerUI* ShownControls(const QString& className) {
  dui::CWindowWnd* window = dui::FindShownWindow(className);
  if (auto* skin = dynamic_cast<dui::WindowImplBase*>(window)) return &skin->GetPaintManager();
  if (auto* dialog = dynamic_cast<CPlainDialog*>(window)) return &dialog->GetPaintManager();
  if (auto* popup = dynamic_cast<CSkinFrame*>(window)) return &popup->GetPaintManager();
  return nullptr;
}

}  // namespace

// Opened in append mode and closed again for each line, so lines gather in call order and are
// written out even if the program ends abruptly later.
void AppendMarker(const char* file, const std::string& line) {
  std::ofstream(MarkerFolder() / file, std::ios::app) << line << '\n';
}

dui::WindowImplBase* Shown(const char* className) {
  return dynamic_cast<dui::WindowImplBase*>(dui::FindShownWindow(QString::fromLatin1(className)));
}

dui::CControlUI* Control(dui::WindowImplBase* window, const char16_t* name) {
  return window ? window->GetPaintManager().FindControl(QString::fromUtf16(name)) : nullptr;
}

bool Usable(dui::WindowImplBase* window, const char16_t* name) {
  dui::CControlUI* control = Control(window, name);
  return control && control->IsVisible() && control->IsEnabled();
}

void Press(const char* className, const char16_t* name) {
  const QString window = QString::fromLatin1(className);
  const QString control = QString::fromUtf16(name);
  // Captures the names, not the pointers: the window is looked up when the timer fires, and if it
  // or the control has gone by then, nothing is pressed.
  QTimer::singleShot(0, [window, control] {
    if (dui::CPaintManagerUI* shown = ShownControls(window))
      if (dui::CControlUI* target = shown->FindControl(control)) target->Activate();
  });
}

void Screenshot(const char* className, const char* name) {
  if (dui::CPaintManagerUI* shown = ShownControls(QString::fromLatin1(className))) {
    // Relative to the working directory; a later shot of the same name replaces the earlier one.
    QDir().mkpath(QStringLiteral("screenshots/walk"));
    shown->RenderToImage().save(QStringLiteral("screenshots/walk/%1.png").arg(QLatin1String(name)));
  }
}

MainWindow* ShownMainWindow() { return dynamic_cast<MainWindow*>(dui::FindShownWindow(QStringLiteral("MainWindow"))); }

bool MainWindowReady() {
  MainWindow* window = ShownMainWindow();
  return window && window->IsKeyboardReady() == 1;
}
