// Display modes of the main window: the mode buttons, the user's choice and the deferred layout.
#include "main_window.h"

#include <start_mode_chooser.h>

#include <array>
#include <utility>

#include "main_window_layout.h"
#include "program_messages.h"

namespace layout = main_window_layout;

// Applies a display mode, keeping m_nDisplayMode, the mode buttons and the picture layout in step.
// A choice from the popup goes through OnDisplayOptionSelected to ApplyDisplayOption, which
// settles any open edit and calls SetDisplayMode. The picture is laid out at once there and a
// timer is armed for a deferred layout. GetImagePanelRect supplies the panel size that layout code
// fits the picture into.
void MainWindow::SetDisplayMode(int mode) {
  m_nDisplayMode = mode;
  UpdateDisplayModeButtons(mode);
  RefreshImageLayout(false);
}

void MainWindow::UpdateDisplayModeButtons(int mode) {
  // When g_nVideoStartMode is 0, a single visible button shows the mode. Otherwise three tool bar
  // options are enabled and the matching one is selected; a mode outside the three clears them
  // all.
  if (g_nVideoStartMode == 0) {
    ShowDisplayModeButton(mode);
    return;
  }
  for (const char16_t* name : {u"VideoToolBar_Width", u"VideoToolBar_Height", u"VideoToolBar_121"}) {
    SetEnabled(name, true);
  }
  switch (mode) {
    case layout::kModeFitWidth: Select(u"VideoToolBar_Width", true); break;
    case layout::kModeFitHeight: Select(u"VideoToolBar_Height", true); break;
    case layout::kModeOneToOne: Select(u"VideoToolBar_121", true); break;
    default:
      for (const char16_t* name : {u"VideoToolBar_Width", u"VideoToolBar_Height", u"VideoToolBar_121"}) {
        Select(name, false);
      }
      break;
  }
}

// One button stands for the mode on the tool bar; the popup it opens offers the others.
void MainWindow::ShowDisplayModeButton(int mode) {
  static constexpr std::array<std::pair<int, const char16_t*>, 3> kButtons{{
      {layout::kModeFitWidth, u"t4_lr"},
      {layout::kModeFitHeight, u"t4_ud"},
      {layout::kModeOneToOne, u"t4_121"},
  }};
  bool known = false;
  for (const auto& [button_mode, name] : kButtons) known = known || button_mode == mode;
  // Without this return an unknown mode would match no entry, and the loop below would hide all
  // three buttons.
  if (!known) return;
  for (const auto& [button_mode, name] : kButtons) SetVisible(name, button_mode == mode);
}

void MainWindow::ApplyDisplayOption(int mode) {
  // Comes before LeaveEditTool, which resets the view's mode that ResolvePendingEdit reads.
  ResolvePendingEdit();
  LeaveEditTool();
  if (m_pToolTab) m_pToolTab->SetVisible(false);
  SetDisplayMode(mode);
  dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
  Select(u"t2_arrow", true);
  EnableColorButtons(true);
}

void MainWindow::OnDisplayOptionSelected(const QString& option) {
  if (option == u"Display_lr") {
    ApplyDisplayOption(layout::kModeFitWidth);
  } else if (option == u"Display_ud") {
    ApplyDisplayOption(layout::kModeFitHeight);
  } else if (option == u"Display_121") {
    ApplyDisplayOption(layout::kModeOneToOne);
  } else {
    return;
  }
  // UpdateDisplayModeButtons reaches this button only when g_nVideoStartMode is 0; the call here
  // updates it in the other case too.
  ShowDisplayModeButton(m_nDisplayMode);
}

SIZE MainWindow::GetImagePanelRect(RECT* rect) {
  // Without a panel the result is a zero size and a zero rectangle, so callers need no check of
  // their own. The rect argument may be null.
  const RECT pos = m_pImagePanel ? m_pImagePanel->GetPos() : RECT{0, 0, 0, 0};
  if (rect) *rect = pos;
  return SIZE{pos.right - pos.left, pos.bottom - pos.top};
}
