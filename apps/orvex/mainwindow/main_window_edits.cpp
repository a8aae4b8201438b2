// Edit tools of the main window: leaving a tool, the save-or-discard question, adjustment
// levels, rotation and the cut.
#include "main_window.h"

#include <page_list.h>
#include <program_globals.h>

#include "imageviews/image_control_ex.h"
#include "main_window_page_rules.h"
#include "program_messages.h"

namespace pages = main_window_pages;

// Ends edit tools, settles unsaved changes and applies adjustments, rotation and cuts to the
// picture view. LeaveEditMode first lets ResolvePendingEdit save or discard the change and only
// then has LeaveEditTool put the view back into pan mode. The frame and cut tools share one set of
// clip controls, held both by the window and by the view, which CreateClipControls rebuilds as a
// whole. m_nEditTool and the view's mode carry the same tool numbers.
void MainWindow::LeaveEditTool() {
  if (m_pImageView) {
    if (RubberBandControl* band = m_pImageView->GetRubberBand(); band && band->IsVisible()) {
      band->SetVisible(false);
      for (dui::CControlUI* control :
           std::initializer_list<dui::CControlUI*>{m_pSizeLabel, m_pConfirmBtn, m_pCancelBtn, m_pClipBar}) {
        if (control) control->SetVisible(false);
      }
    }
  }
  m_nEditTool = 0;
  if (!m_pImageView) return;
  m_pImageView->SetMode(ImageControlEx::kModePan);
  // The framed regions belong to the tool being left. They are found by name because the window
  // keeps no pointer to them.
  if (dui::CControlUI* rects = m_pm.FindSubControlByName(m_pImageView, QStringLiteral("MultipleRectControl"))) {
    m_pImageView->Remove(rects);
  }
}

bool MainWindow::LeaveEditMode(bool selectArrow) {
  // Has to precede LeaveEditTool, which sets the view to kModePan: the pending tool is read from
  // the view's mode. The tool is left whatever the outcome; the caller learns of a failed save
  // only from the return value.
  const bool settled = ResolvePendingEdit();
  LeaveEditTool();
  if (m_pToolTab) m_pToolTab->SetVisible(false);
  dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
  if (selectArrow) {
    Select(u"t2_arrow", true);
    EnableColorButtons(true);
  }
  return settled;
}

// An unsaved edit is never dropped silently: the user saves it or it is discarded as the
// tool's cancel button would.
bool MainWindow::ResolvePendingEdit() {
  if (!m_pImageView) return true;
  bool settled = true;
  if (m_pImageView->IsModified()) {
    // Taken from the view because the branches below choose the apply step or the cancel button by
    // this number.
    m_nEditTool = m_pImageView->GetMode();
    // Read before the question is asked, so that discarding reloads the file the edit began on.
    const std::u16string file = m_pImageView->GetImageFile();
    if (AskUser(QStringLiteral("是否保存对当前文件的更改？"), 1, true) == 1) {
      // Fusion and cut are still pending in the view at this point, so they must be applied before
      // the page is saved. For the cut, option 0 keeps the canvas.
      if (m_nEditTool == 1) m_pImageView->ApplyImageFusion();
      if (m_nEditTool == 2) ApplyCut(m_nCutOption == 0);
      settled = SaveShownPage(pages::kDefaultSaveQuality, true);
      RefreshImageLayout(false);
      // After a failed save the file may not hold the edit, so the thumbnail is left alone and
      // false is returned.
      if (settled) ReloadCurrentThumbnail();
    } else {
      // Discarding means loading the picture from its file again; the modified flag is then
      // cleared so that the next call does not ask about the same edit.
      m_pImageView->LoadImageFile(file);
      m_pImageView->SetModified(0);
      // Just tools 1 and 2 have a cancel button to click here. For other tools the reload is all
      // there is to do.
      const char16_t* cancel = m_nEditTool == 1   ? u"FrameSelectCancelBtn"
                               : m_nEditTool == 2 ? u"CutCancelBtn"
                                                  : nullptr;
      if (cancel) {
        if (dui::CControlUI* button = Find(cancel)) m_pm.SendNotify(button, QStringLiteral("click"));
      }
    }
  }
  // Runs for unmodified pictures as well. Curve mode stays on only if both the manual noise tool
  // and its curve option are selected.
  m_pImageView->SetCurveMode(IsSelected(u"t2_NoiseManual") && IsSelected(u"OptCurve"));
  m_pImageView->DeleteTempFile();
  return settled;
}

int MainWindow::GetAdjustLevel(int kind) const {
  // Kind 1 is contrast, 2 sharpness and 3 brightness; another number reads as 0, the neutral
  // level.
  switch (kind) {
    case 1: return m_nContrast;
    case 2: return m_nSharpness;
    case 3: return m_nBrightness;
    default: return 0;
  }
}

void MainWindow::SetAdjustLevels(int contrast, int sharpness, int brightness) {
  m_nContrast = contrast;
  m_nSharpness = sharpness;
  m_nBrightness = brightness;
}

void MainWindow::SetImageAdjustTexts(const QString& contrast, const QString& sharpness, const QString& brightness) {
  const std::pair<const char16_t*, const QString*> labels[] = {
      {u"sliderContrast", &contrast}, {u"sliderAcutance", &sharpness}, {u"sliderBright", &brightness}};
  for (const auto& [name, text] : labels) {
    if (dui::CControlUI* label = Find(name)) label->SetText(*text);
  }
  // The levels are parsed back from the label texts, and text that is no number gives 0. Whoever
  // passes texts here therefore also sets the levels.
  SetAdjustLevels(contrast.toInt(), sharpness.toInt(), brightness.toInt());
}

void MainWindow::ApplyImageAdjust(int kind) {
  // The levels make a round trip through their texts, since SetImageAdjustTexts stores what it
  // parses. AdjustLevelText must therefore give text that toInt reads back as the same number, or
  // the level would change before it reaches the view.
  SetImageAdjustTexts(pages::AdjustLevelText(m_nContrast), pages::AdjustLevelText(m_nSharpness),
                      pages::AdjustLevelText(m_nBrightness));
  if (!m_pImageView) return;
  m_pImageView->ImgPropertyAdjust(m_nBrightness, pages::ContrastForView(m_nContrast),
                                  pages::SharpnessForView(m_nSharpness), kind);
  // With all three levels at 0 the view is also told explicitly to repaint.
  if (m_nContrast == 0 && m_nSharpness == 0 && m_nBrightness == 0) m_pImageView->Invalidate();
}

void MainWindow::RotateByAngle(int degrees, bool skipImage) {
  // The flag is 1 just while the view rotates, so code called from within the rotation can tell.
  // With skipImage set, the picture is not touched.
  m_nRotating = 1;
  if (!skipImage && m_pImageView) m_pImageView->RotateAnyAngle(degrees);
  m_nRotating = 0;
}

void MainWindow::ApplyCut(bool keepCanvas) {
  if (!m_pImageView) return;
  try {
    m_pImageView->CropToSelection(keepCanvas ? 1 : 0);
  } catch (...) {
    // The picture stays as it was; the flow goes on.
  }
}

void MainWindow::RemoveClipControls() {
  if (!m_pImageView) return;
  // The buttons are children of the bar, not of the view, so they are taken out of it while the
  // bar is still in place.
  if (auto* bar = dynamic_cast<dui::CContainerUI*>(m_pClipBar)) {
    if (m_pConfirmBtn) bar->Remove(m_pConfirmBtn);
    if (m_pCancelBtn) bar->Remove(m_pCancelBtn);
  }
  for (dui::CControlUI* control :
       std::initializer_list<dui::CControlUI*>{m_pSizeLabel, m_pImageView->GetRubberBand(), m_pClipBar}) {
    // The index test limits removal to controls that really are children of the view; GetItemIndex
    // gives a negative number for others.
    if (control && m_pImageView->GetItemIndex(control) >= 0) m_pImageView->Remove(control);
  }
  // Cleared together, so that LeaveEditTool and a later call here do not reach controls that have
  // been removed.
  m_pSizeLabel = nullptr;
  m_pConfirmBtn = nullptr;
  m_pCancelBtn = nullptr;
  m_pClipBar = nullptr;
  m_pImageView->RemoveCornerButtons();
}

namespace {

dui::CButtonUI* MakeClipButton(const QString& name, const QString& image) {
  auto* button = new dui::CButtonUI;
  button->SetName(name);
  // The image name is a stem: "clip" gives ../clip_1.png for normal, ../clip_2.png for hover and
  // ../clip_3.png for pressed.
  button->SetNormalImage(QStringLiteral("../%1_1.png").arg(image));
  button->SetHotImage(QStringLiteral("../%1_2.png").arg(image));
  button->SetPushedImage(QStringLiteral("../%1_3.png").arg(image));
  button->SetPadding(RECT{13, 2, 0, 0});
  button->SetFixedWidth(24);
  button->SetFixedHeight(24);
  button->SetVisible(false);
  return button;
}

}  // namespace

// The selection frame of the frame and cut tools with its size label and confirm/cancel bar;
// the view shows them once the user draws a frame.
void MainWindow::CreateClipControls() {
  if (!m_pImageView) return;
  // Removing the old set first makes a repeated call replace the controls instead of stacking a
  // second set in the view.
  RemoveClipControls();
  auto* bar = new dui::CHorizontalLayoutUI;
  bar->SetBkImage(QStringLiteral("../clip_bk.png"));
  // Each button takes 13 of left padding and 24 of width, so the two need 2 * 37 = 74 of these 90.
  bar->SetFixedWidth(90);
  bar->SetFixedHeight(35);
  m_pConfirmBtn = MakeClipButton(QStringLiteral("btn_confirm_clip"), QStringLiteral("clip"));
  m_pCancelBtn = MakeClipButton(QStringLiteral("btn_cannel_clip"), QStringLiteral("clip_c"));
  auto* label = new dui::CLabelUI;
  label->SetFont(0);
  label->SetTextColor(0);
  label->SetBorderStyle(3);
  auto* band = new RubberBandControl;
  band->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
  m_pImageView->CreateCornerButtons();
  m_pImageView->Add(band);
  m_pImageView->Add(bar);
  bar->Add(m_pConfirmBtn);
  bar->Add(m_pCancelBtn);
  m_pImageView->Add(label);
  // The view gets the same pointers the window keeps below. Both sides refer to one set of
  // controls, so they have to be replaced together.
  m_pImageView->SetRubberBand(band);
  m_pImageView->SetSizeLabel(label);
  m_pImageView->SetClipButtons(m_pConfirmBtn, m_pCancelBtn, bar);
  m_pClipBar = bar;
  m_pSizeLabel = label;
  for (dui::CControlUI* control :
       std::initializer_list<dui::CControlUI*>{band, m_pConfirmBtn, m_pCancelBtn, label, bar}) {
    control->SetVisible(false);
  }
}

void MainWindow::ShowBrushSizePreview(int size) {
  dui::CControlUI* round = Find(u"ShowRoundSize");
  if (!round) return;
  // The size is a radius: 8 gives a 16 by 16 preview with RoundSize8.png. Each size the brush
  // slider can reach needs a picture of that name.
  round->SetFixedWidth(2 * size);
  round->SetFixedHeight(2 * size);
  round->SetBkImage(QStringLiteral("../Round/RoundSize%1.png").arg(size));
}
