// The main window's notifications: the routing by type, the clicks by table and the steps the
// handlers share.
#include "main_window.h"

#include <dui/runtime.h>

#include "imageviews/image_control_ex.h"

// Each control name has one row; a name without a row goes straight to the closing steps.
const MainWindow::ClickRow MainWindow::kClickRows[] = {
    {u"CustomBtn", &MainWindow::OnCustomClick, false},
    {u"closebtn", &MainWindow::OnCloseClick, false},
    {u"restorebtn", &MainWindow::OnMaximizeClick, false},
    {u"maxbtn", &MainWindow::OnMaximizeClick, false},
    {u"minbtn", &MainWindow::OnMinimizeClick, false},
    {u"preview1", &MainWindow::OnScanClick, true},
    {u"VideoPreview", &MainWindow::OnScanClick, true},
    {u"AddFile", &MainWindow::OnAddFileClick, true},
    {u"AddFileToList", &MainWindow::OnAddFileClick, true},
    {u"OpenLocalPostion", &MainWindow::OnOpenLocationClick, false},
    {u"SignUpload", &MainWindow::OnReportClick, false},
    {u"SettingBtn1", &MainWindow::OnSettingsClick, false},
    {u"btnHelp", &MainWindow::OnHelpClick, false},
    {u"btnLogin", &MainWindow::OnLoginClick, false},
    {u"btnUserInfo", &MainWindow::OnUserInfoClick, false},
    {u"MainTaskNoneBtn", &MainWindow::OnTaskButtonClick, false},
    {u"MainTaskProcessBtn", &MainWindow::OnTaskButtonClick, false},
    {u"MainTaskCompleteBtn", &MainWindow::OnTaskButtonClick, false},
    {u"MainTaskNoneIcon", &MainWindow::OnTaskButtonClick, false},
    {u"MainTaskProcessIcon", &MainWindow::OnTaskButtonClick, false},
    {u"MainTaskCompleteIcon", &MainWindow::OnTaskButtonClick, false},
    {u"t2_arrow", &MainWindow::OnArrowClick, false},
    {u"t2_rect", &MainWindow::OnFrameToolClick, false},
    {u"FrameSelectSaveBtn", &MainWindow::OnFrameSaveClick, false},
    {u"FrameSelectCancelBtn", &MainWindow::OnFrameCancelClick, false},
    {u"Cut_Option_Empty", &MainWindow::OnCutOptionEmptyClick, false},
    {u"Cut_Option_CutOff", &MainWindow::OnCutOptionCutOffClick, false},
    {u"CutSaveBtn", &MainWindow::OnCutSaveClick, false},
    {u"CutCancelBtn", &MainWindow::OnCutCancelClick, false},
    {u"t2_cut", &MainWindow::OnCutToolClick, false},
    {u"t2_Rotate", &MainWindow::OnRotateToolClick, false},
    {u"RotateR90", &MainWindow::OnRotateRight90Click, false},
    {u"RotateR90_", &MainWindow::OnRotateRight90Click, false},
    {u"RotateL90", &MainWindow::OnRotateLeft90Click, false},
    {u"RotateL90_", &MainWindow::OnRotateLeft90Click, false},
    {u"Rotate180", &MainWindow::OnRotate180Click, false},
    {u"Rotate180_", &MainWindow::OnRotate180Click, false},
    {u"RotateHor", &MainWindow::OnFlipHorizontalClick, false},
    {u"RotateHor_", &MainWindow::OnFlipHorizontalClick, false},
    {u"RotateVer", &MainWindow::OnFlipVerticalClick, false},
    {u"RotateVer_", &MainWindow::OnFlipVerticalClick, false},
    {u"RotateUser", &MainWindow::OnRotateUserClick, false},
    {u"btn_RotateUser", &MainWindow::OnRotateUserButtonClick, false},
    {u"RotateCancelBtn", &MainWindow::OnRotateCancelClick, false},
    {u"RotateSaveBtn", &MainWindow::OnRotateSaveClick, false},
    {u"t2_Parameter", &MainWindow::OnAdjustToolClick, false},
    {u"sliderContrastL", &MainWindow::OnContrastDownClick, false},
    {u"sliderContrastR", &MainWindow::OnContrastUpClick, false},
    {u"sliderAcutanceL", &MainWindow::OnSharpnessDownClick, false},
    {u"sliderAcutanceR", &MainWindow::OnSharpnessUpClick, false},
    {u"sliderBrightL", &MainWindow::OnBrightnessDownClick, false},
    {u"sliderBrightR", &MainWindow::OnBrightnessUpClick, false},
    {u"ParameterCancelBtn", &MainWindow::OnAdjustCancelClick, false},
    {u"NoiseManualCancelBtn", &MainWindow::OnAdjustCancelClick, false},
    {u"ParameterSaveBtn", &MainWindow::OnAdjustSaveClick, false},
    {u"NoiseManualSaveBtn", &MainWindow::OnAdjustSaveClick, false},
    {u"ParameterReset", &MainWindow::OnAdjustResetClick, false},
    {u"FormulaSaveBtn", &MainWindow::OnFormulaSaveClick, false},
    {u"FormulaCancelBtn", &MainWindow::OnFormulaCancelClick, false},
    {u"tool_copy", &MainWindow::OnCopyClick, false},
    {u"t_save", &MainWindow::OnSaveClick, false},
    {u"tool_saveas", &MainWindow::OnSaveAsClick, false},
    {u"list_select_All", &MainWindow::OnSelectNoneClick, false},
    {u"list_select_Other", &MainWindow::OnSelectNoneClick, false},
    {u"list_select_Null", &MainWindow::OnSelectAllClick, false},
    {u"SelectPICFile", &MainWindow::OnSelectPicturesClick, false},
    {u"SelectVideoFile", &MainWindow::OnSelectVideosClick, false},
    {u"Queue", &MainWindow::OnListLookClick, false},
    {u"Thumbnail", &MainWindow::OnThumbnailLookClick, false},
    {u"batch_delete", &MainWindow::OnBatchDeleteClick, false},
    {u"TreeNode_Delete", &MainWindow::OnPageDeleteClick, false},
    {u"TreeNode_ReScanning", &MainWindow::OnPageRescanClick, false},
    {u"TreeNode_Insert", &MainWindow::OnPageInsertClick, false},
    {u"TreeNode_Append", &MainWindow::OnPageAppendClick, false},
    {u"TreeNode_Details", &MainWindow::OnPageDetailsClick, false},
    {u"Toolbar_ColorMode", &MainWindow::OnColourModeMenuClick, false},
    {u"t4_lr", &MainWindow::OnDisplayModeMenuClick, false},
    {u"t4_ud", &MainWindow::OnDisplayModeMenuClick, false},
    {u"t4_121", &MainWindow::OnDisplayModeMenuClick, false},
    {u"auxProcess", &MainWindow::OnAuxProcessClick, false},
    {u"DeleteLineBtn", &MainWindow::OnDeleteLineClick, false},
    {u"AucProcessPreViewBtn", &MainWindow::OnSpreadPreviewClick, false},
    {u"AucProcessPreViewBtn2", &MainWindow::OnSheetPreviewClick, false},
    {u"AucProcessSaveBtn", &MainWindow::OnSpreadSaveClick, false},
    {u"AucProcessSaveBtn2", &MainWindow::OnSheetSaveClick, false},
    {u"AucProcessCancelBtn", &MainWindow::OnAuxCancelClick, false},
    {u"AucProcessCancelBtn2", &MainWindow::OnAuxCancelClick, false},
    {u"pic_src", &MainWindow::OnSourcePictureClick, false},
    {u"pic_color", &MainWindow::OnColourSaveClick, false},
    {u"pic_gray", &MainWindow::OnColourSaveClick, false},
    {u"pic_shading", &MainWindow::OnColourSaveClick, false},
    {u"pic_seal", &MainWindow::OnColourSaveClick, false},
    {u"pic_throld", &MainWindow::OnColourSaveClick, false},
    {u"PicIntensity1", &MainWindow::OnIntensityClick, false},
    {u"PicIntensity2", &MainWindow::OnIntensityClick, false},
    {u"PicIntensity3", &MainWindow::OnIntensityClick, false},
    {u"PicIntensity4", &MainWindow::OnIntensityClick, false},
    {u"PicIntensity5", &MainWindow::OnIntensityClick, false},
    {u"Printer", &MainWindow::OnPrintClick, false},
    {u"batch_Print", &MainWindow::OnBatchPrintClick, false},
    {u"pdf_quick", &MainWindow::OnQuickPdfClick, false},
    {u"pdf_double", &MainWindow::OnSearchablePdfClick, false},
    {u"batch_ocr", &MainWindow::OnOcrClick, false},
    {u"batch_ocr_excel", &MainWindow::OnOcrTableClick, false},
    {u"QuickOcr", &MainWindow::OnQuickOcrClick, false},
    {u"batch_TIFF", &MainWindow::OnTiffClick, false},
    {u"batch_PNG", &MainWindow::OnPngClick, false},
    {u"batch_BMP", &MainWindow::OnBmpClick, false},
    {u"batch_watermark", &MainWindow::OnBatchToolClick, false},
    {u"batch_modal", &MainWindow::OnBatchToolClick, false},
    {u"batch_standard", &MainWindow::OnBatchToolClick, false},
    {u"batch_FillHole", &MainWindow::OnBatchToolClick, false},
    {u"batch_EraseHandwritten", &MainWindow::OnBatchToolClick, false},
    {u"optBatchEdgeClipping", &MainWindow::OnBatchToolClick, false},
    {u"batch_procut", &MainWindow::OnBatchToolClick, false},
    {u"batch_HueContrast", &MainWindow::OnBatchToolClick, false},
    {u"batch_flip", &MainWindow::OnBatchToolClick, false},
    {u"batch_rename", &MainWindow::OnBatchRenameClick, false},
};

// Takes the controls' notifications and sorts them by type. The windowinit case stands before the
// busy test, so the window is set up even if a progress dialog exists; clicks and other
// notifications are dropped while m_pProgressDlg is set. The pointer is set by ShowBusyWindow, so
// closing and importing block input through the same test.
void MainWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QStringLiteral("windowinit")) {
    OnWindowInit();
    return;
  }
  // Nothing is handled while the program closes or an import runs.
  if (m_pProgressDlg) return;
  // Only clicks go through the table of control names; each remaining type is left to
  // OnNotification.
  if (msg.sType == QStringLiteral("click")) {
    OnClick(msg);
  } else {
    OnNotification(msg);
  }
}

// Looks the control's name up in kClickRows, runs the handler of its row and then, unless the row
// says otherwise, the closing steps. A new button needs a row with its exact name, as the
// comparison is case-sensitive; without one its click reaches only the closing steps.
void MainWindow::OnClick(dui::TNotifyUI& msg) {
  // A notification without a sender gives an empty name, which matches no row and falls through to
  // the closing steps.
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  // Set before the handler runs, because the handlers take no arguments and those shared by
  // several controls read the name from here. For PicIntensity3, OnIntensityClick counts its
  // buttons from 1 and stops at 3, the one whose name matches; OnColourSaveClick turns a name such
  // as pic_gray into its mode in the same way. The pointer is not cleared afterwards, so it names
  // the last clicked control and not necessarily one that still exists.
  m_pClicked = msg.pSender;
  for (const ClickRow& row : kClickRows) {
    if (name == QStringView(row.name)) {
      (this->*row.handler)();
      // Rows marked as ending skip the closing steps. These are the scan and add-file controls: a
      // click on AddFile returns here, while one on t2_cut has false in its row, leaves the loop
      // and goes on to the closing steps.
      if (row.ends) return;
      // Each name has a single row, so the search stops at the first match.
      break;
    }
  }
  // Reached both after a handler whose row does not end the click and for a name without a row.
  // The video buttons depend on the second way, since the table does not hold them.
  OnClickClosingSteps(name);
}

// The account step sees each name that gets this far, including those a table handler has already
// served, so it must pass over names that are not its own. The video buttons are handled after it,
// and at most one of the three branches runs.
void MainWindow::OnClickClosingSteps(const QString& name) {
  OnUserAccountClick(name);
  if (name == u"videoPlaybtnPlay") {
    PlayVideo();
  } else if (name == u"videoPlaybtnStop") {
    StopVideoPlayback();
  } else if (name == u"videoPlaybtnPause") {
    PauseVideoPlayback();
  }
}

// Loads the current page's file into the view again and then redoes the layout, in that order, so
// that the layout is worked out with the file already set.
void MainWindow::RefreshShownPage() {
  // The index is checked at both ends, because it is kept apart from the file list and may not fit
  // it: with three files 0 to 2 pass, while -1 and 3 leave the view as it is. The size is cast to
  // int so that a negative index is not compared as a huge unsigned number.
  if (m_nCurrentPage < 0 || !m_pImageView || m_nCurrentPage >= static_cast<int>(m_vecPageFiles.size())) return;
  m_pImageView->SetImageFile(m_vecPageFiles[static_cast<std::size_t>(m_nCurrentPage)]);
  RefreshImageLayout(false);
}

// Has the list treat its thumbnails as not yet loaded. The flags are reset before OnScroll is
// called, since a scroll pass made first would still work from the old flags. Without a list there
// is nothing to do.
void MainWindow::RefreshThumbnails() {
  if (!m_pFileList) return;
  m_pFileList->ResetThumbnailFlags();
  m_pFileList->OnScroll(true);
}
