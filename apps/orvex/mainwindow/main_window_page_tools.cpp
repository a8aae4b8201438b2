// The page tools of the main window (clicks): the frame, cut, rotate and adjust panes, their
// save and cancel buttons, the adjustment steps, copying and saving.
#include "main_window.h"

#include <image_files.h>
#include <page_list.h>
#include <text_lookup.h>
#include <win/text.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "imageviews/image_control_ex.h"
#include "imageviews/image_save_dialog.h"
#include "imageviews/multiple_rect_control.h"
#include "main_window_page_rules.h"

namespace pages = main_window_pages;

namespace {

// Turns tool clicks into calls on the image view and matching changes of panes, buttons and focus.
// The frame, cut and rotate tools open through OpenToolPane and then set m_nEditTool and the
// view's mode. Their save buttons write through SaveShownPage, then refresh the thumbnail and end
// in FinishTool, or in LeaveToolKeepingEdit when the write failed. Cancel buttons drop the change
// in the view first and end in FinishTool too. Page records are reached through g_nCurrentPage,
// while HasCurrentPage tests m_nCurrentPage, so handlers that touch a record check the global
// index as well.
constexpr const char16_t* kToolPanes[] = {u"ToolPane_FrameSelect", u"ToolPane_Cut", u"ToolPane_Rotate",
                                          u"ToolPane_Parameter", u"ToolPane_Formula"};

}  // namespace

// Handlers rely on this before using m_pImageView; SaveShownPage and StoreSavedPageSize use the
// view unchecked and count on their callers having asked.
bool MainWindow::HasCurrentPage() const { return m_nCurrentPage >= 0 && m_pImageView; }

// The pane must be one of kToolPanes: any other name would hide all of them. A pending edit is
// settled before the old tool is left or anything on screen changes.
void MainWindow::OpenToolPane(const char16_t* pane, bool leaveTool, bool fitHeight) {
  ResolvePendingEdit();
  if (leaveTool) LeaveEditTool();
  if (fitHeight) {
    SetDisplayMode(2);
    ShowDisplayModeButton(2);
  }
  EnableColorButtons(false);
  if (m_pToolTab) m_pToolTab->SetVisible(true);
  // The view compares the characters; comparing the pointers of two equal literals would not be
  // dependable.
  for (const char16_t* name : kToolPanes) SetVisible(name, std::u16string_view(name) == pane);
  dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
}

// The steps after a tool's save or cancel: the arrow tool again and the keys to the list.
void MainWindow::FinishTool() {
  LeaveEditMode(true);
  if (m_pFileList) m_pFileList->SetFocus();
}

// Takes the place of FinishTool after a failed save. It closes the pane and selects the arrow
// without calling LeaveEditMode or reloading the picture, in keeping with the message that the
// changes are still on the screen.
void MainWindow::LeaveToolKeepingEdit() {
  LeaveEditTool();
  if (m_pToolTab) m_pToolTab->SetVisible(false);
  dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
  Select(u"t2_arrow", true);
  EnableColorButtons(true);
  if (m_pFileList) m_pFileList->SetFocus();
}

void MainWindow::TellSaveFailed(FileProblem problem, const std::u16string& file) {
  const QString name = QString::fromStdU16String(std::filesystem::path(file).filename().u16string());
  AskUser(TranslateText(QStringLiteral("页面未能保存：")) + u'\n' + name + u'\n' + FileProblemText(problem) + u'\n' +
              TranslateText(QStringLiteral("修改仍显示在屏幕上，尚未保存。")),
          0, false);
}

// With reload the view takes up the written file itself; without it the caller has to load the
// file afterwards, as the adjust handlers do. On false the user has already been told, so callers
// show no message of their own.
bool MainWindow::SaveShownPage(int quality, bool reload) {
  const FileProblem problem =
      reload ? m_pImageView->SaveAndReload(quality) : m_pImageView->SaveEx(m_pImageView->GetImageFile(), quality);
  if (problem == FileProblem::kNone) return true;
  TellSaveFailed(problem, m_pImageView->GetImageFile());
  return false;
}

void MainWindow::ReloadCurrentThumbnail() {
  if (m_pFileList && m_nCurrentPage >= 0) m_pFileList->LoadItemThumbnail(m_nCurrentPage, true);
}

// The page record keeps the size of the file the tool saved.
void MainWindow::StoreSavedPageSize() {
  // The size comes from the file and not from the shown picture, so this belongs after a save that
  // succeeded.
  IMAGE_FILE_INFO info;
  const std::u16string file = m_pImageView->GetImageFile();
  GetImageInfo(&info, std::filesystem::path(win::utf16_to_utf8(file)), 1);
  const int current = g_nCurrentPage.load();
  // A negative index has to stop here, since the cast below would turn it into a huge one.
  if (current < 0) return;
  g_vecImageUnits.edit(static_cast<std::size_t>(current), [&](ImageUnitCells& page) {
    page.width = info.width;
    page.height = info.height;
  });
}

void MainWindow::OnArrowClick() {
  if (g_nCurrentPage.load() < 0) return;
  LeaveEditMode(true);
  if (m_pImageView) m_pImageView->ReloadImage();
}

void MainWindow::OnFrameToolClick() {
  if (!HasCurrentPage()) return;
  OpenToolPane(u"ToolPane_FrameSelect", false, true);
  // OpenToolPane was told not to leave the old tool, so what tool 15 put on the picture is undone
  // here: its rectangles go and the view returns to panning before mode 1 is set.
  if (m_nEditTool == 15) {
    if (auto* rects = dynamic_cast<CMultipleRectControl*>(
            m_pm.FindSubControlByName(m_pImageView, QStringLiteral("MultipleRectControl")))) {
      rects->ClearRects();
    }
    m_pImageView->SetMode(ImageControlEx::kModePan);
  }
  CreateClipControls();
  m_pImageView->SetMode(1);
  m_nEditTool = 1;
}

void MainWindow::OnFrameSaveClick() {
  if (!HasCurrentPage()) return;
  // The fusion has to come before the save, so that the file receives its result.
  m_pImageView->ApplyImageFusion();
  if (!SaveShownPage(pages::kDefaultSaveQuality, true)) {
    LeaveToolKeepingEdit();
    return;
  }
  RefreshImageLayout(false);
  ReloadCurrentThumbnail();
  FinishTool();
}

void MainWindow::OnFrameCancelClick() {
  if (m_pImageView) {
    m_pImageView->HideSelectionFrame();
    m_pImageView->CancelFrameSelection();
  }
  FinishTool();
}

void MainWindow::OnCutOptionEmptyClick() { m_nCutOption = 0; }
void MainWindow::OnCutOptionCutOffClick() { m_nCutOption = 1; }

void MainWindow::OnCutSaveClick() {
  if (!HasCurrentPage()) return;
  // Option 0 passes true and option 1 false. The cut is made on the shown picture first; the save
  // then writes it.
  ApplyCut(m_nCutOption == 0);
  if (!SaveShownPage(pages::kDefaultSaveQuality, true)) {
    LeaveToolKeepingEdit();
    return;
  }
  ReloadCurrentThumbnail();
  FinishTool();
  StoreSavedPageSize();
}

void MainWindow::OnCutCancelClick() {
  // Cleared before FinishTool, so the view no longer counts as modified when edit mode is left.
  if (m_pImageView) m_pImageView->SetModified(0);
  FinishTool();
}

void MainWindow::OnCutToolClick() {
  if (!HasCurrentPage()) return;
  // The old tool is left inside this call, so the new tool number and mode may only be set after
  // it.
  OpenToolPane(u"ToolPane_Cut", true, true);
  m_pImageView->ReloadImage();
  Select(u"t2_cut", true);
  m_nEditTool = 2;
  m_pImageView->SetMode(2);
  CreateClipControls();
}

void MainWindow::ResetRotateInput(bool enabled) {
  if (dui::CControlUI* angle = Find(u"edt_RotateUser")) {
    angle->SetText(QStringLiteral("0"));
    angle->SetEnabled(enabled);
  }
}

// The rotate pane's options: "RotateGroup" and its twin group "RotateGroup_" (names with "_").
void MainWindow::DeselectRotateGroups(bool both) {
  for (const char16_t* name : {u"RotateL90", u"RotateR90", u"Rotate180", u"RotateHor", u"RotateVer", u"RotateUser"}) {
    const std::u16string option(name);
    Select((option + u"_").c_str(), false);
    // With both false the main group keeps its choice, which OnRotateUserClick needs to leave its
    // own option selected.
    if (both) Select(option.c_str(), false);
  }
}

void MainWindow::OnRotateToolClick() {
  if (!HasCurrentPage()) return;
  OpenToolPane(u"ToolPane_Rotate", true, true);
  Select(u"t2_Rotate", true);
  m_nEditTool = 3;
  m_pImageView->SetMode(3);
  m_lastRotationText.clear();
  ResetRotateInput(false);
  DeselectRotateGroups(true);
}

// A turn or flip of the shown picture; both buttons of the pair show it.
void MainWindow::RotateShownPicture(int mode, const QString& operation, const char16_t* button) {
  if (!HasCurrentPage()) return;
  m_pImageView->RotationImage(mode, operation);
  SetEnabled(u"edt_RotateUser", false);
  RefreshImageLayout(false);
  if (IsVisible(u"ToolPane_Rotate")) RotateByAngle(0, true);
  const std::u16string name(button);
  // A click on either twin marks both, for example RotateR90 and RotateR90_.
  Select(name.c_str(), true);
  Select((name + u"_").c_str(), true);
}

// The mode alone does not identify the operation: this turn and both flips pass 0 and differ only
// in the string, so the two arguments must be changed together.
void MainWindow::OnRotateRight90Click() { RotateShownPicture(0, QStringLiteral("R"), u"RotateR90"); }
void MainWindow::OnRotateLeft90Click() { RotateShownPicture(2, QStringLiteral("L"), u"RotateL90"); }
void MainWindow::OnRotate180Click() { RotateShownPicture(1, QStringLiteral("L"), u"Rotate180"); }
void MainWindow::OnFlipHorizontalClick() { RotateShownPicture(0, QStringLiteral("LR"), u"RotateHor"); }
void MainWindow::OnFlipVerticalClick() { RotateShownPicture(0, QStringLiteral("TB"), u"RotateVer"); }

void MainWindow::OnRotateUserClick() {
  ResetRotateInput(true);
  DeselectRotateGroups(false);
}

void MainWindow::OnRotateUserButtonClick() {
  // The plain button does not select the option itself, so that is done here; the shared handler
  // then clears only the twin group.
  Select(u"RotateUser", true);
  OnRotateUserClick();
}

void MainWindow::OnRotateCancelClick() {
  if (m_pImageView) {
    m_pImageView->ReloadImage();
    m_pImageView->SetModified(0);
  }
  FinishTool();
  m_lastRotationText.clear();
  ResetRotateInput(false);
  DeselectRotateGroups(true);
}

void MainWindow::OnRotateSaveClick() {
  if (!HasCurrentPage()) return;
  const int current = g_nCurrentPage.load();
  const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  // A page of its own with quality 80 is saved at 80; an imported one, or one whose record is not
  // found, at 95.
  const bool saved = SaveShownPage(page ? pages::RotationSaveQuality(*page) : pages::kDefaultSaveQuality, true);
  // The rotate inputs are reset whether or not the save worked, which is why its result is kept
  // and tested afterwards.
  m_lastRotationText.clear();
  ResetRotateInput(false);
  DeselectRotateGroups(true);
  if (!saved) {
    LeaveToolKeepingEdit();
    return;
  }
  ReloadCurrentThumbnail();
  // A quarter turn swaps the sides, 2000 by 3000 becoming 3000 by 2000, so the record must follow
  // the file.
  StoreSavedPageSize();
  FinishTool();
}

void MainWindow::OnAdjustToolClick() {
  if (!HasCurrentPage()) return;
  // Does the pane switching of OpenToolPane by hand, without settling a pending edit, leaving the
  // current tool or changing the display mode.
  EnableColorButtons(false);
  if (m_pToolTab) m_pToolTab->SetVisible(true);
  for (const char16_t* name : kToolPanes) SetVisible(name, std::u16string_view(name) == u"ToolPane_Parameter");
  dui::SetTimer(GetHWND(), kTimerDeferredLayout, kLayoutDelayMs);
  Select(u"t2_Parameter", true);
  SetImageAdjustTexts(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
  m_pImageView->ReloadImage();
}

// One step of an adjustment level; a step past the limits rewrites the label and applies nothing.
void MainWindow::StepAdjustLevel(int kind, int step) {
  if (!HasCurrentPage()) return;
  // A reference, so the new level is stored in the member itself. It must be there before
  // ApplyImageAdjust, which is told only the kind.
  int& level = kind == 1 ? m_nContrast : kind == 2 ? m_nSharpness : m_nBrightness;
  const pages::AdjustStep result = pages::StepAdjustLevel(kind, level, step);
  // Reached with sharpness at its limit: at 5 a further step up changes neither label nor picture.
  if (!result.relabel) return;
  level = result.level;
  if (!result.apply) {
    static constexpr std::array<const char16_t*, 3> kLabels{u"sliderContrast", u"sliderAcutance", u"sliderBright"};
    // Kinds 1 to 3 map to entries 0 to 2; a kind of 0 would wrap to an index far outside the
    // array.
    if (dui::CControlUI* label = Find(kLabels[static_cast<std::size_t>(kind - 1)])) {
      label->SetText(pages::AdjustLevelText(level));
    }
    return;
  }
  ApplyImageAdjust(kind);
}

void MainWindow::OnContrastDownClick() { StepAdjustLevel(1, -1); }
void MainWindow::OnContrastUpClick() { StepAdjustLevel(1, 1); }
void MainWindow::OnSharpnessDownClick() { StepAdjustLevel(2, -1); }
void MainWindow::OnSharpnessUpClick() { StepAdjustLevel(2, 1); }
void MainWindow::OnBrightnessDownClick() { StepAdjustLevel(3, -1); }
void MainWindow::OnBrightnessUpClick() { StepAdjustLevel(3, 1); }

// Labels and levels are reset separately, so a missing label still leaves its level at 0. The
// picture is not touched; OnAdjustCancelClick loads the file again for that.
void MainWindow::ResetImageAdjustLevels(bool contrast, bool sharpness, bool brightness) {
  const std::pair<bool, const char16_t*> labels[] = {
      {contrast, u"sliderContrast"}, {sharpness, u"sliderAcutance"}, {brightness, u"sliderBright"}};
  for (const auto& [reset, name] : labels) {
    if (!reset) continue;
    if (dui::CControlUI* label = Find(name)) label->SetText(QStringLiteral("0"));
  }
  if (contrast) m_nContrast = 0;
  if (sharpness) m_nSharpness = 0;
  if (brightness) m_nBrightness = 0;
}

void MainWindow::OnAdjustCancelClick() {
  ResetImageAdjustLevels(true, true, true);
  if (m_pImageView) {
    m_pImageView->LoadImageFile(m_pImageView->GetImageFile());
    m_pImageView->SetModified(0);
  }
  FinishTool();
}

void MainWindow::OnAdjustSaveClick() {
  if (!HasCurrentPage()) return;
  // Saved without reload because the file is loaded explicitly further down, after the temporary
  // file is deleted. On failure the pane stays open with its levels, so the user can try again.
  if (!SaveShownPage(pages::kDefaultSaveQuality, false)) return;
  ReloadCurrentThumbnail();
  FinishTool();
  m_pImageView->DeleteTempFile();
  m_pImageView->LoadImageFile(m_pImageView->GetImageFile());
  m_pImageView->SetCurveMode(false);
}

void MainWindow::OnAdjustResetClick() {
  if (!HasCurrentPage()) return;
  // Any answer other than 1 keeps the changes; nothing has been touched up to here.
  if (AskUser(QStringLiteral("放弃所有更改？"), 1, true) != 1) return;
  LeaveEditTool();
  const int restored = m_pImageView->RestoreBackupImage();
  const int current = g_nCurrentPage.load();
  if (current >= 0 && static_cast<std::size_t>(current) < g_vecImageUnits.size()) {
    g_vecImageUnits.edit(static_cast<std::size_t>(current), [&](ImageUnitCells& page) { page.colorMode = restored; });
    if (const auto page = g_vecImageUnits.copy(static_cast<std::size_t>(current))) {
      // The copy is taken after the edit, so it carries the restored colour mode. A restored mode
      // of 3 gives 3, but 1 when the base file is gone and 4 when pic_color is not visible.
      m_nAuxColorState = pages::ColourKindAfterReset(*page, IsVisible(u"pic_color"));
    }
  }
  if (!SaveShownPage(pages::kDefaultSaveQuality, false)) {
    LeaveToolKeepingEdit();
    return;
  }
  if (m_pToolTab) m_pToolTab->SetVisible(false);
  Select(u"t2_arrow", true);
  // The save above did not reload, so the view takes up the written file here, before the
  // thumbnail is refreshed.
  m_pImageView->LoadImageFile(m_pImageView->GetImageFile());
  ReloadCurrentThumbnail();
  FinishTool();
}

void MainWindow::OnCopyClick() {
  if (m_pImageView) m_pImageView->CopyImageToClipboard(GetHWND());
}

void MainWindow::OnSaveClick() {
  if (!HasCurrentPage()) return;
  if (SaveShownPage(pages::kDefaultSaveQuality, true)) ReloadCurrentThumbnail();
  // Runs after a failed save too; only the thumbnail depends on success.
  RefreshImageLayout(false);
}

void MainWindow::OnSaveAsClick() {
  if (!HasCurrentPage()) return;
  // Cleared so that a value left by an earlier call is not taken for the reason of this failure.
  errno = 0;
  // Zero is the result that leads to the message; any other ends the command quietly.
  if (m_pImageView->SaveAs() != 0) return;
  // Copied at once, because the calls that build the message may overwrite errno.
  const int error = errno;
  const std::u16string file = LastImageSaveChoice();
  const QString name = QString::fromStdU16String(std::filesystem::path(file).filename().u16string());
  AskUser(TranslateText(QStringLiteral("页面未能保存：")) + u'\n' + name + u'\n' +
              FileProblemText(ImageSaveProblem(file, error)),
          0, false);
}
