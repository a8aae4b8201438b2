// Plain dialog windows: skin, frame message routing, caption hit test.
#include "plain_dialog.h"

#include "window_frame.h"

#include <dui/dialog_builder.h>

#include <QDir>
#include <QWidget>

// Runs a skinned window by sending each message through one switch whose handlers share the
// bHandled flag. The flag starts true; a handler that clears it passes the message on to the paint
// manager and then to the base class. The skin folder and file are only stored at construction and
// are read when WM_CREATE arrives.
CPlainDialog::CPlainDialog(QString skinFolder, QString skinFile)
    : m_skinFolder(std::move(skinFolder)), m_skinFile(std::move(skinFile)) {}

dui::CPaintManagerUI& CPlainDialog::GetPaintManager() { return m_pm; }
QString CPlainDialog::GetSkinError() const { return m_skinError; }
const QString& CPlainDialog::SkinFile() const { return m_skinFile; }

LRESULT CPlainDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool bHandled = true;
  LRESULT lRes = 0;
  switch (uMsg) {
    case dui::WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case dui::WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case dui::WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(GetWidget(), lParam, bHandled); break;
    case dui::WM_NCCALCSIZE:
    // Both messages get a plain 0, so no frame is reserved and none is painted.
    case dui::WM_NCPAINT: lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled); break;
    case dui::WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case dui::WM_NCACTIVATE: lRes = OnNcActivate(uMsg, wParam, lParam, bHandled); break;
    case dui::WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    default: lRes = HandleDialogMessage(uMsg, wParam, lParam, bHandled); break;
  }
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

dui::CControlUI* CPlainDialog::CreateControl(const QString&) { return nullptr; }

LRESULT CPlainDialog::HandleDialogMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT CPlainDialog::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_pm.Init(GetHWND());
  // Slashes are unified before the absolute path test: skins\login becomes skins/login, which is
  // relative and is appended to the instance path.
  const QString folder = QString(m_skinFolder).replace(u'\\', u'/');
  m_pm.SetResourcePath(QDir::isAbsolutePath(folder) ? folder : dui::CPaintManagerUI::GetInstancePath() + folder);
  dui::CDialogBuilder builder;
  dui::CControlUI* root = builder.Create(m_skinFile, this, &m_pm);
  if (!root) {
    // The builder is local, so its message is copied out before the return destroys it.
    m_skinError = builder.GetLastErrorMessage();
    return -1;
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  const SIZE size = m_pm.GetInitSize();
  // A skin that gives no positive width and height keeps the size the window was created with.
  if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  return 0;
}

LRESULT CPlainDialog::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
  return CaptionHitTest(GetWidget(), m_pm, lParam, true);
}

// No system frame: the client area is the whole window.
LRESULT CPlainDialog::OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT CPlainDialog::OnSize(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  if (wParam != dui::SIZE_MINIMIZED) SetWindowRegion(m_pm.GetRoundCorner());
  // Cleared so that the paint manager also receives the new size.
  bHandled = false;
  return 0;
}

LRESULT CPlainDialog::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // The low four bits of a system command are reserved for the system, so they are masked off:
  // 0xF063 still compares as 0xF060, SC_CLOSE.
  if ((wParam & 0xFFF0) == dui::SC_CLOSE) {
    bHandled = true;
    SendMessage(dui::WM_CLOSE, DesktopCloseCode(), 0);
    return 0;
  }
  // bHandled stays true here, so other system commands reach the base class directly and skip the
  // paint manager.
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

UINT CPlainDialog::DesktopCloseCode() const { return 0; }

LRESULT CPlainDialog::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  // For a minimized window the value returned below is dropped and the later handlers decide.
  if (GetWidget() && GetWidget()->isMinimized()) bHandled = false;
  return wParam == 0 ? 1 : 0;
}
