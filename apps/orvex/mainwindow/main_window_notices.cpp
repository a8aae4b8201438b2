// The main window's notices: the tray balloon, the "copied" tip and the OCR options dialog.
#include "main_window.h"

#include <dui/runtime.h>
#include <flash_popup.h>

#include <QImage>
#include <QWidget>

#include "program_messages.h"

// Shows the window's notices and opens the OCR dialog. Both notice methods hand over to
// m_subjects.prompts when it is set and return before creating any widget of their own; the OCR
// dialog has no such fallback and does nothing without m_subjects.task_window. The tray icon and
// the tip are held in members, so they outlive the call that shows them.
int MainWindow::ShowTrayNotice(const QString& text, const QString& title, int timeoutMs) {
  if (m_subjects.prompts) {
    m_subjects.prompts->ShowTrayNotice(text, title, timeoutMs);
    m_byTrayIconAdded = 1;
    return 0;
  }
  // The first notice adds the icon; later ones only show their balloon on it.
  if (!m_trayIcon) m_trayIcon = std::make_unique<dui::CTrayIcon>();
  if (!m_byTrayIconAdded) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(0xFFFFA302);
    // A failed Add leaves the flag at 0, so the next notice tries again.
    m_byTrayIconAdded = m_trayIcon->Add(GetHWND(), kMsgTrayIcon, icon, QStringLiteral("TAVO")) ? 1 : 0;
  }
  m_trayIcon->ShowBalloon(title.left(63), text.left(255), timeoutMs);
  return 0;
}

void MainWindow::ShowCopyTip() {
  POINT at{0, 0};
  if (dui::CControlUI* frame = CopyTipAnchor()) at = POINT{frame->GetPos().left, frame->GetPos().top};
  if (m_subjects.prompts) {
    m_subjects.prompts->ShowCopyTip(GetHWND(), at);
    return;
  }
  m_copyTip = std::make_unique<CFlashPopup>();
  m_copyTip->SetContent(2, 23, QStringLiteral("../FlashTip.png"), QStringLiteral("复制成功"));
  if (!m_copyTip->Create(GetHWND(), QStringLiteral("Copying"), dui::UI_WNDSTYLE_DIALOG, 0)) return;
  // The anchor is relative to the window, the popup is placed on the screen. Without an anchor the
  // tip lands on the window's top left corner.
  const QPoint origin = GetWidget()->mapToGlobal(QPoint(at.x, at.y));
  m_copyTip->SetWindowPos(origin.x(), origin.y(), 200, 24);
  m_copyTip->ShowWindow(true, false);
}

void MainWindow::ShowOcrPromptDialog() {
  HideViewSelection();
  if (!m_subjects.task_window) return;
  // The callback captures this, so it must not run once the window is gone.
  m_subjects.task_window->ShowOcrPrompt(
      GetHWND(), m_ocrOption, m_exportKinds,
      [this](int width, int height, int quick, int ordered) { StartOcrTask(width, height, quick != 0, ordered != 0); });
}
