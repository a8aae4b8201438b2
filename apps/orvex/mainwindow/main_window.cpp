// The main window's shell: skin, close path, full-screen sizing, caption dragging.
#include "main_window.h"

#include <camvex/image_process_client.h>
#include <logger.h>
#include <skin_folder.h>
#include <window_frame.h>

#include <chrono>
#include <thread>

MainWindow::MainWindow(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

QString MainWindow::GetWindowClassName() const { return QStringLiteral("MainWindow"); }
QString MainWindow::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString MainWindow::GetSkinFile() { return QStringLiteral("skin2.xml"); }

LRESULT MainWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    // Right clicks never reach the controls of the main window.
    case dui::WM_RBUTTONDOWN:
    case dui::WM_RBUTTONUP: return 0;
    case dui::WM_CLOSE: {
      // Give the image-processing server a moment before it is asked to end.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ReleaseImageProcessing();
      g_logger.LogInfo("[%s-Close_MainProgram-%d]PostQuitMessage", "MainWindow::HandleMessage", __LINE__);
      g_logger.Close();
      bool handled = false;
      OnClose(uMsg, wParam, lParam, handled);
      dui::PostQuitMessage(0);
      break;
    }
    default: break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT MainWindow::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
  if (!m_pm.GetRoot()) return dui::HTCLIENT;
  return CaptionHitTest(GetWidget(), m_pm, lParam, false);
}

// Restored or resized, the window covers the whole screen again; the deferred layout follows.
LRESULT MainWindow::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (wParam != dui::SIZE_MINIMIZED) {
    ShowWindow(true, true);
    FullScreen();
    m_nMinimized = 0;
  } else {
    m_nMinimized = 1;
  }
  dui::SetTimer(GetHWND(), kLayoutTimer, kLayoutDelayMs);
  return WindowImplBase::OnSize(uMsg, wParam, lParam, bHandled);
}
