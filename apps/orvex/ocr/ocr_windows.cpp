// The OCR area's windows as the main window opens them.
#include "ocr/ocr_windows.h"

#include <memory>

#include "ocr/main_task_window.h"

namespace {

// Holds the single task window that the functions below create, hand out and destroy, and runs the
// options window as a local object that lives only for its modal loop.
std::unique_ptr<CMainTaskWindow> g_taskWindow;

}  // namespace

HWND CreateMainTaskWindow(HWND mainWindow) {
  if (g_taskWindow) return g_taskWindow->GetHWND();
  auto window = std::make_unique<CMainTaskWindow>(QStringLiteral("MainTaskDialog.xml"), mainWindow);
  if (!window->Create(mainWindow, QStringLiteral("后台任务"), dui::UI_WNDSTYLE_DIALOG, 0)) return nullptr;
  window->CenterWindow();
  window->ShowWindow(false);
  // Stored only after creation succeeded, so a failed attempt leaves the pointer empty and a later
  // call tries again.
  g_taskWindow = std::move(window);
  return g_taskWindow->GetHWND();
}

CMainTaskWindow* MainTaskWindow() { return g_taskWindow.get(); }

bool AddOcrTask(const MainTask_INFO& task) { return g_taskWindow && g_taskWindow->AddOcrTask(task); }

void DestroyMainTaskWindow() { g_taskWindow.reset(); }

int ShowOcrPromptWindow(HWND owner, int bQuick, std::vector<OCR_Export_Type> types, OcrPromptHost host) {
  COcrPromptWindowBefore window(QStringLiteral("OcrPrompt.xml"), std::move(host), bQuick);
  // The types must be set before Create, because window init reads them.
  window.SetExportTypes(std::move(types));
  if (!window.Create(owner, QStringLiteral("提示"), dui::UI_WNDSTYLE_DIALOG, 0)) return 2;
  window.CenterWindow();
  return static_cast<int>(window.ShowModal());
}
