// The effect preview window.
#include "imageviews/aux_preview_window.h"

#include <win/messages.h>

#include <cstdio>

#include "imageviews/image_control_ex3.h"

// Shows one image in a skinned window. The window-init notification builds the image view inside
// the skin's panel, hands it the stored preview and places it centred, shrunk when it is too
// large. The preview has to be stored before that notification, because only there is it passed to
// the view. Layout calls reuse the view and panel pointers, which stay null when the skin has no
// such panel.
CAuxPreviewWindow::CAuxPreviewWindow(QString skinFile) : m_skinFile(std::move(skinFile)) {}

QString CAuxPreviewWindow::GetWindowClassName() const { return QStringLiteral("UIAuxPreviewDialog"); }

QString CAuxPreviewWindow::GetSkinFolder() { return QStringLiteral("skin/"); }

QString CAuxPreviewWindow::GetSkinFile() { return m_skinFile; }

// The opener deletes the window.
void CAuxPreviewWindow::OnFinalMessage(HWND) {}

LRESULT CAuxPreviewWindow::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  if (uMsg == WM_TIMER) {
    bHandled = true;
  } else if (uMsg == kRepaintMessage) {
    m_pm.Invalidate();
    bHandled = true;
  }
  return 0;
}

void CAuxPreviewWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == u"windowinit") {
    OnWindowInit();
  } else if (msg.sType == u"click" && msg.pSender != nullptr && msg.pSender->GetName() == u"closebtn") {
    Close(2);
  }
}

void CAuxPreviewWindow::OnWindowInit() {
  auto* panel = dynamic_cast<dui::CContainerUI*>(m_pm.FindControl(QStringLiteral("imgpanel")));
  if (panel == nullptr) {
    std::fprintf(stderr, "AuxPreviewWindow: the skin has no image panel\n");
    return;
  }
  m_panel = panel;
  m_view = new ImageControlEx3;
  panel->Add(m_view);
  m_view->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
  m_view->SetAttribute(QStringLiteral("pos"), QStringLiteral("20,0,0,0"));
  m_view->SetAttribute(QStringLiteral("bordersize"), QStringLiteral("1"));
  m_view->SetAttribute(QStringLiteral("bordercolor"), QStringLiteral("#00000000"));
  m_view->SetDisplayImage(m_preview);
  RefreshImageLayout(false);
}

SIZE CAuxPreviewWindow::FitImageSize(SIZE panelSize, SIZE imageSize) {
  const int w = imageSize.cx;
  const int h = imageSize.cy;
  if (w <= 0 || h <= 0) return SIZE{0, 0};
  // The margin is taken from the width only. A 1200 x 800 image in a 630 x 500 panel has 600
  // across and 500 down, so the scale is min(0.5, 0.625) = 0.5 and the image is shown at 600 x
  // 400.
  const int room = panelSize.cx - kPanelMargin;
  if (room >= w && panelSize.cy >= h) return imageSize;
  const float scale = std::min(static_cast<float>(room) / static_cast<float>(w),
                               static_cast<float>(panelSize.cy) / static_cast<float>(h));
  return SIZE{static_cast<int>(static_cast<float>(w) * scale), static_cast<int>(static_cast<float>(h) * scale)};
}

void CAuxPreviewWindow::RefreshImageLayout(bool notice) {
  if (notice) {
    if (m_panel != nullptr) m_panel->SetText(QStringLiteral("导入图片不支持模式切换"));
    return;
  }
  if (m_view == nullptr || m_panel == nullptr || m_preview.empty()) return;
  const RECT panel = m_panel->GetPos();
  const int width = panel.right - panel.left;
  const int height = panel.bottom - panel.top;
  const SIZE size = FitImageSize(SIZE{width, height}, m_view->GetImageSize());
  // Both halves round down, so an odd size loses one pixel: an image 401 wide in a panel 1000 wide
  // at left 0 runs from 500 - 200 = 300 to 500 + 200 = 700.
  const RECT placed{panel.left + width / 2 - size.cx / 2, panel.top + height / 2 - size.cy / 2,
                    panel.left + width / 2 + size.cx / 2, panel.top + height / 2 + size.cy / 2};
  // A floating control keeps its place through the panel's later layouts by its fixed offset.
  m_view->SetFixedXY(SIZE{placed.left - panel.left, placed.top - panel.top});
  m_view->SetFixedWidth(placed.right - placed.left);
  m_view->SetFixedHeight(placed.bottom - placed.top);
  m_view->SetPos(placed);
  m_view->Invalidate();
}
