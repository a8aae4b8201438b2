// The main window's shell: construction, skin, window procedure, close path, maximised sizing,
// caption dragging, wheel zoom and the side panel's splitter.
#include "main_window.h"

#include <camvex/image_process_client.h>
#include <flash_popup.h>
#include <conctrl_ini.h>
#include <dui/runtime.h>
#include <logger.h>
#include <message_box.h>
#include <skin_folder.h>
#include <start_mode_chooser.h>
#include <window_frame.h>

#include <program_globals.h>

#include <QWidget>

#include <chrono>
#include <thread>

#include "controls/file_list.h"
#include "controls/shared_controls.h"
#include "imageviews/dlg_aux_process_save.h"
#include "main_window_layout.h"

namespace layout = main_window_layout;

MainWindow::MainWindow(std::u16string languageCode, MainWindowSubjects subjects)
    : m_languageCode(std::move(languageCode)),
      m_subjects(subjects),
      m_importThread(std::make_unique<CFileListLoadThread>(g_appPaths.base4impFolder)) {}

MainWindow::~MainWindow() {
  RemoveKeyboardHook();
  delete m_pProgressDlg;
  delete m_pProgressDlg2;
  if (m_subjects.video && m_nPlayState != 0) m_subjects.video->Stop();
}

QString MainWindow::GetWindowClassName() const { return QStringLiteral("MainWindow"); }
QString MainWindow::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString MainWindow::GetSkinFile() { return QStringLiteral("skin2.xml"); }

dui::CControlUI* MainWindow::CreateControl(const QString& className) {
  if (className.compare(QLatin1String(kFileListTag), Qt::CaseInsensitive) == 0) return new CMyDuiListviewUI;
  return CreateSharedControl(className);
}

// The window opens maximised over the work area the desktop leaves to windows; restored, it is a
// window of its skin's size in the middle of the screen.
LRESULT MainWindow::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = WindowImplBase::OnCreate(uMsg, wParam, lParam, bHandled);
  if (m_pm.GetRoot()) ApplyStartModeLayout(g_nVideoStartMode != 0);
  CenterWindow();
  Maximize();
  return result;
}

LRESULT MainWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    // Right clicks never reach the controls of the main window.
    case dui::WM_RBUTTONDOWN:
    case dui::WM_RBUTTONUP: return 0;
    case dui::WM_CLOSE: {
      // The push worker logs and may still want the UI thread: it ends first.
      m_messagePush.reset();
      if (m_subjects.task_window) m_subjects.task_window->DestroyTaskWindow();
      m_hTaskWindow = nullptr;
      if (m_pProgressDlg && dui::IsWindow(m_pProgressDlg->GetHWND())) m_pProgressDlg->SendMessage(dui::WM_CLOSE);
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
    case dui::WM_KEYDOWN:
      if (m_nKeyboardReady && OnKeyDown(wParam)) return 1;
      break;
    default: break;
  }
  FollowControlKey();
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT MainWindow::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  if (m_subjects.scan_window && m_subjects.scan_window->IsOpen()) {
    m_subjects.scan_window->Close();
    bHandled = true;
    return 1;
  }
  bHandled = false;
  return 0;
}

LRESULT MainWindow::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
  if (!m_pm.GetRoot()) return dui::HTCLIENT;
  return CaptionHitTest(GetWidget(), m_pm, lParam, false);
}

// Escape closes as the close button does, asking first: a window's default would end the program at
// once and lose every page in the list (pressed to leave a menu, say), even with tasks still running.
LRESULT MainWindow::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam != dui::VK_ESCAPE) return WindowImplBase::ResponseDefaultKeyEvent(wParam);
  OnCloseClick();
  return 1;
}

// The caption offers to restore a maximised window and to maximise any other; the deferred layout
// follows every size change.
LRESULT MainWindow::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  m_nMinimized = wParam == dui::SIZE_MINIMIZED ? 1 : 0;
  if (wParam != dui::SIZE_MINIMIZED) {
    SetVisible(u"maxbtn", wParam != dui::SIZE_MAXIMIZED);
    SetVisible(u"restorebtn", wParam == dui::SIZE_MAXIMIZED);
  }
  dui::SetTimer(GetHWND(), kLayoutTimer, kLayoutDelayMs);
  return WindowImplBase::OnSize(uMsg, wParam, lParam, bHandled);
}

LRESULT MainWindow::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (IsCursorOverImagePanel() && layout::WheelZoomAllowed(m_nEditTool)) {
    // The wheel carries a screen point; the view zooms around a point of the window.
    const QPoint at = GetWidget()->mapFromGlobal(QPoint(dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)));
    const int x = at.x();
    const int y = at.y();
    if (dui::GET_WHEEL_DELTA_WPARAM(wParam) < 0) {
      ZoomOutAt(x, y);
    } else {
      ZoomInAt(x, y);
    }
  }
  return WindowImplBase::OnMouseWheel(uMsg, wParam, lParam, bHandled);
}

bool MainWindow::IsCursorOverImagePanel() {
  if (!m_pImagePanel) return false;
  return layout::Contains(m_pImagePanel->GetPos(), m_pm.GetMousePos());
}

namespace {

POINT PointOf(LPARAM lParam) { return POINT{dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)}; }

}  // namespace

LRESULT MainWindow::OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const POINT pt = PointOf(lParam);
  dui::CControlUI* grip = Find(u"MouseArea");
  if (grip && layout::Contains(grip->GetPos(), pt)) m_pm.SetCursor(dui::UiCursor::SizeWE);
  dui::CControlUI* title = Find(u"horTitle");
  dui::CControlUI* background = Find(u"background");
  if (m_nPanelDrag && title && background) {
    const layout::SplitterRects rects =
        layout::DragSplitter(m_nDragStartWidth, m_nDragStartX, pt.x, title->GetHeight(), background->GetHeight());
    PlaceSidePanel(rects.menu, rects.mask, rects.grip);
  }
  return WindowImplBase::OnMouseMove(uMsg, wParam, lParam, bHandled);
}

LRESULT MainWindow::OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  dui::CControlUI* grip = Find(u"MouseArea");
  dui::CControlUI* menu = Find(u"TelescopicMenu");
  const POINT pt = PointOf(lParam);
  if (grip && menu && layout::Contains(grip->GetPos(), pt)) {
    m_nPanelDrag = 1;
    m_nDragStartX = pt.x;
    m_nDragStartWidth = menu->GetWidth();
  }
  return WindowImplBase::OnLButtonDown(uMsg, wParam, lParam, bHandled);
}

LRESULT MainWindow::OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const POINT pt = PointOf(lParam);
  dui::CControlUI* grip = Find(u"MouseArea");
  if (grip && layout::Contains(grip->GetPos(), pt)) {
    m_nPanelDrag = 0;
    StorePanelWidth();
  }
  if (m_nPanelDrag) {
    m_nPanelDrag = 0;
    m_pm.SetCursor(dui::UiCursor::Arrow);
    StorePanelWidth();
  }
  dui::CControlUI* menu = Find(u"TelescopicMenu");
  if (m_nPlayState != 0 && m_pImagePanel && menu) {
    const RECT area = layout::VideoArea(m_pImagePanel->GetPos(), menu->GetPos().right, g_nVideoStartMode != 0);
    // Clicks on a playing video are not passed to the controls.
    if (layout::Contains(area, pt)) return 0;
  }
  return WindowImplBase::OnLButtonUp(uMsg, wParam, lParam, bHandled);
}

void MainWindow::StorePanelWidth() {
  if (dui::CControlUI* menu = Find(u"TelescopicMenu")) {
    g_conctrlIni.SetInt(u"TelescopicMenu", u"TelescopicMenuWidth", menu->GetWidth());
  }
}

dui::CControlUI* MainWindow::Find(const char16_t* name) const { return m_pm.FindControl(QString::fromUtf16(name)); }

void MainWindow::SetEnabled(const char16_t* name, bool enable) {
  if (dui::CControlUI* control = Find(name)) control->SetEnabled(enable);
}

void MainWindow::SetVisible(const char16_t* name, bool visible) {
  if (dui::CControlUI* control = Find(name)) control->SetVisible(visible);
}

void MainWindow::Select(const char16_t* name, bool selected) {
  if (auto* option = dynamic_cast<dui::COptionUI*>(Find(name))) option->Selected(selected);
}

bool MainWindow::IsSelected(const char16_t* name) const {
  const auto* option = dynamic_cast<dui::COptionUI*>(Find(name));
  return option && option->IsSelected();
}

bool MainWindow::IsVisible(const char16_t* name) const {
  const dui::CControlUI* control = Find(name);
  return control && control->IsVisible();
}

int MainWindow::AskUser(const QString& text, int iconKind, bool withCancel) {
  if (m_subjects.prompts) return m_subjects.prompts->Ask(GetHWND(), text, iconKind, withCancel);
  return DuiMessageBox(GetHWND(), text, QString(), iconKind, withCancel ? 1 : 0, 0);
}

void MainWindow::SetControlsVisible(std::vector<dui::CControlUI*> controls, bool visible) {
  for (dui::CControlUI* control : controls) {
    if (control) control->SetVisible(visible);
  }
}
