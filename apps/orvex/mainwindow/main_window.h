// The program's one top-level window: page list panel, page view, tool bars; built from skin2.xml.
#pragma once

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/window.h>
#include <win/messages.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "aux_process_owner.h"
#include "batch/batch_tool_owner.h"
#include "controls/file_list.h"
#include "file_list_load_thread.h"
#include "foundation/file_problems.h"
#include "foundation/scan_host_window.h"
#include "foundation/video_window_owner.h"
#include "imageviews/edge_view_jobs.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/image_control_ex_owner.h"
#include "list_item.h"
#include "main_window_aux_mode.h"
#include "main_window_subjects.h"
#include "main_window_video_frames.h"
#include "online/message_push_check.h"
#include "online/sign_upload_dialog.h"
#include "page_record.h"
#include "page_selection.h"

class ImageControlEx;
class CDlgAuxProcessPreview;
class CFlashPopup;
namespace dui {
class CTrayIcon;
}

class MainWindow : public dui::WindowImplBase,
                   public IImageControlExOwner,
                   public IEdgeViewOwner,
                   public ScanHostWindow,
                   public IVideoWindowOwner,
                   public IBatchToolOwner,
                   public ISignUploadHost,
                   public IMessagePushHost,
                   public IAuxProcessOwner {
 public:
  // Timer of the deferred layout that follows every size change.
  static constexpr UINT kLayoutTimer = 9526;
  static constexpr UINT kLayoutDelayMs = 50;

  explicit MainWindow(std::u16string languageCode, MainWindowSubjects subjects = {});
  ~MainWindow() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(dui::TNotifyUI& msg) override;

  // Display modes and layout.
  void SetDisplayMode(int mode);
  void UpdateDisplayModeButtons(int mode);
  void ShowDisplayModeButton(int mode);
  void ApplyDisplayOption(int mode);
  void OnDisplayOptionSelected(const QString& option);
  void RefreshImageLayout(bool notice);
  bool IsCursorOverImagePanel();
  void ZoomInAt(int x, int y);
  void ZoomOutAt(int x, int y);
  void LayoutMainPanels();
  void ApplyStartModeLayout(bool video);
  SIZE GetImagePanelRect(RECT* rect) override;

  // Page display and tool groups.
  void ShowPage(int index, int previousIndex);
  void ClearPageView();
  void SetEditToolsEnabled(bool enable);
  void EnableAllTools();
  void EnableColorButtons(bool enable);
  void DisableCloseButton() override;
  void EnableCloseButton() override;
  void UpdateFormulaToolVisibility();
  void FindToolbarControls();
  void ShowScannerListTip(bool show);
  void SetControlsVisible(std::vector<dui::CControlUI*> controls, bool visible);

  // Edit tools.
  void LeaveEditTool();
  // False when a pending edit could not be saved: it stays on screen and the caller goes no further.
  bool LeaveEditMode(bool selectArrow);
  bool ResolvePendingEdit();
  void ApplyImageAdjust(int kind);
  void SetImageAdjustTexts(const QString& contrast, const QString& sharpness, const QString& brightness);
  void RotateByAngle(int degrees, bool skipImage);
  void ApplyCut(bool keepCanvas);
  void CreateClipControls();
  void RemoveClipControls();
  void ShowBrushSizePreview(int size);

  // Notices and secondary windows.
  void CreateTaskWindow();
  void ShowOcrPromptDialog();
  int ShowTrayNotice(const QString& text, const QString& title, int timeoutMs);
  void ShowCopyTip();

  // The account panel of the formula pane and the account's web window.
  void RefreshLoginState();
  void OnUserAccountClick(const QString& name);
  // 1 when a web window is already open, else 0.
  int ShowFormulaWebWindow(int page);
  void UpdateUserInfoPanel();

  // The formula tool.
  void OnFormulaToolSelected();
  void OnFormulaSaveClick();
  void OnFormulaCancelClick();

  // Import: the chooser, the busy window, the import thread.
  void ImportFiles(std::vector<std::u16string> files);
  void TellImportLeftOut();

  // The scan and live-video windows, run modally; the scan's pages are merged afterwards.
  void OpenScanPreview(int mode);
  void OpenVideoWindow();
  HWND HostWindowHandle() const override { return GetHWND(); }
  void SetCaptureWindowKind(int kind) override { m_nCaptureWindowKind = kind; }
  int CheckFileValidityWithWndMsg(const std::u16string& path, const char* callInfo) override;
  void ShowExposureOptions(HWND scanWindow, dui::CControlUI* button) override;
  HWND GetOwnerWindow() override { return GetHWND(); }
  bool IsVideoPlaying() override { return m_nPlayState != 0; }
  void ImportToPageList(std::vector<std::u16string> files) override { ImportFiles(std::move(files)); }

  // Video playback of a video page inside the picture panel.
  void PlayVideo();
  void PauseVideoPlayback();
  void StopVideoPlayback() override;
  void SeekVideo(int sliderValue);

  // Window and file commands (clicks).
  void OnCloseClick();
  void OnMaximizeClick();
  void OnMinimizeClick();
  void OnScanClick();
  void OnAddFileClick();
  void OnOpenLocationClick();
  void OnCustomClick();
  void OnReportClick();
  void OnSettingsClick();
  void OnHelpClick();
  void OnLoginClick();
  void OnUserInfoClick();
  void OnTaskButtonClick();
  // Shared steps of the handlers.
  void RefreshShownPage();
  void RefreshThumbnails();
  // The address CustomBtn opens; nothing in the program sets one.
  void SetCustomLink(std::u16string link) { m_customLink = std::move(link); }
  bool HasBusyWindow() const { return m_pProgressDlg != nullptr; }

  // Page tools (clicks).
  void OnArrowClick();
  void OnFrameToolClick();
  void OnFrameSaveClick();
  void OnFrameCancelClick();
  void OnCutOptionEmptyClick();
  void OnCutOptionCutOffClick();
  void OnCutToolClick();
  void OnCutSaveClick();
  void OnCutCancelClick();
  void OnRotateToolClick();
  void OnRotateRight90Click();
  void OnRotateLeft90Click();
  void OnRotate180Click();
  void OnFlipHorizontalClick();
  void OnFlipVerticalClick();
  void OnRotateUserClick();
  void OnRotateUserButtonClick();
  void OnRotateCancelClick();
  void OnRotateSaveClick();
  void OnAdjustToolClick();
  void OnContrastDownClick();
  void OnContrastUpClick();
  void OnSharpnessDownClick();
  void OnSharpnessUpClick();
  void OnBrightnessDownClick();
  void OnBrightnessUpClick();
  void OnAdjustCancelClick();
  void OnAdjustSaveClick();
  void OnAdjustResetClick();
  void OnCopyClick();
  void OnSaveClick();
  void OnSaveAsClick();
  void ResetImageAdjustLevels(bool contrast, bool sharpness, bool brightness);

  // The list's commands, the buttons of a listed page and the popups (clicks).
  void OnSelectNoneClick();
  void OnSelectAllClick();
  void OnSelectPicturesClick();
  void OnSelectVideosClick();
  void OnListLookClick();
  void OnThumbnailLookClick();
  void OnBatchDeleteClick();
  void OnPageDeleteClick();
  void OnPageRescanClick();
  void OnPageInsertClick();
  void OnPageAppendClick();
  void OnPageDetailsClick();
  void OnColourModeMenuClick();
  void OnDisplayModeMenuClick();
  void OnSourcePictureClick();
  // Colour saves of the shown page: the option's conversion, or the applied kind's at the strength
  // of the intensity button, behind the save dialog.
  void SaveAuxProcessResult(const QString& option);
  void OnColourSaveClick();
  void OnIntensityClick();
  std::function<void()> GetAuxProcessStep(Dialog dialog, int mode) override;
  int GetSelectedPageIndex() override;
  int GetAuxIntensity() const { return m_nAuxIntensity; }
  int GetInsertAnchor() const { return m_nInsertAnchor; }
  int GetListViewMode() const { return m_byListViewMode; }
  void SetAppliedColourKind(int kind) { m_nAuxColorState = kind; }

  // Printing, export and recognition, batch tools (clicks).
  void OnPrintClick();
  void OnBatchPrintClick();
  void OnQuickPdfClick();
  void OnSearchablePdfClick();
  void OnOcrClick();
  void OnOcrTableClick();
  void OnQuickOcrClick();
  void OnTiffClick();
  void OnPngClick();
  void OnBmpClick();
  void OnBatchToolClick();
  void OnBatchRenameClick();
  // The OCR and export entry: the checked pages and the request to the OCR options dialog.
  void StartExportTasks(const QString& title, std::vector<int> kinds, int flag);
  int GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const override;
  const std::vector<int>& GetExportKinds() const { return m_exportKinds; }
  // After OK in the OCR options dialog: the task of the checked pages, or of the shown page only,
  // goes to the task window; ordered pages pass the page-order window first.
  void StartOcrTask(int width, int height, bool shownPageOnly, bool orderPages);
  // The batch tools' view of the page list; DeletePage runs on the delete worker.
  int GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const override;
  bool DeletePage(int index, bool toTrash) override;

  // The online area's view: the problem report's page and the message push's state.
  bool GetSignUploadPage(SignUploadPage& page) override;
  std::u16string ReadFirmwareVersionText() override;
  void SetSoftwareStateFlag(int state) override { m_nSoftwareState = state; }
  void SetFirmwareStateFlag(int state) override { m_nFirmwareState = state; }
  void ShowSettingRedDot() override;
  HWND GetPushWindowParent() override { return GetHWND(); }
  int GetSoftwareStateFlag() const { return m_nSoftwareState; }
  int GetFirmwareStateFlag() const { return m_nFirmwareState; }
  bool HasMessagePushCheck() const { return m_messagePush != nullptr; }

  // Focus, list, option and slider notifications.
  void OnRotationTyped();
  void OnListItemDoubleClick();
  void OnPageTicked(dui::CControlUI* sender);
  void OnBrushSizeChanged();
  void LayoutTelescopicMenu();

  // State other windows and tests read.
  int GetDisplayMode() const { return m_nDisplayMode; }
  int GetEditTool() const { return m_nEditTool; }
  void SetEditTool(int tool) { m_nEditTool = tool; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  void SetCurrentPage(int index) { m_nCurrentPage = index; }
  int GetShownPage() const { return m_sDelSel; }
  int GetShownColorMode() const { return m_nAuxColorState; }
  int GetMergedCount() const { return m_nMergedCount; }
  int GetPlayState() const { return m_nPlayState; }
  void SetPlayState(int state) { m_nPlayState = state; }
  void SetVideoDuration(std::int64_t seconds) { m_nVideoDuration = seconds; }
  int IsKeyboardReady() const { return m_nKeyboardReady; }
  bool HasKeyboardHook() const { return m_keyboardHook != 0; }
  const std::vector<std::u16string>& GetPageFiles() const { return m_vecPageFiles; }
  int GetFileListCount() const { return FileListCount(); }
  CMyDuiListviewUI* GetFileList() const { return m_pFileList; }
  ImageControlEx* GetImageView() const { return m_pImageView; }

  // The auxiliary processing mode (main_window_aux_mode.cpp): the edge view in place of the page
  // view with its edge preview and save, on while one of its panes shows.
  void EnterAuxProcess();
  void ExitAuxProcess();
  bool IsAuxProcessOn();
  void OnAuxProcessClick();
  void OnAuxCancelClick();
  void OnDeleteLineClick();
  void OnSpreadPreviewClick();
  void OnSheetPreviewClick();
  void OnSpreadSaveClick();
  void OnSheetSaveClick();
  void OnEdgePartSelected(const QString& option);
  // The single-page conversion's dialog, then the current page shown afresh.
  void ShowChangeOneModal();

  // The edge-adjustment view (main_window_edge_view.cpp).
  ImageControlEx3* GetEdgeView() const { return m_pEdgeView; }
  void RefreshEdgeViewLayout();
  void EnableEdgeResultButtons() override;
  // Worker bodies of the auxiliary dialogs: the job's result into the job result.
  void RunEdgeViewWorker(EdgeViewJob job);
  int GetJobResult() const { return m_nJobResult; }
  int GetAdjustLevel(int kind) const;
  void SetAdjustLevels(int contrast, int sharpness, int brightness);
  int GetCutOption() const { return m_nCutOption; }
  void SetCutOption(int option) { m_nCutOption = option; }
  // The fly-to-button animation's remaining points.
  std::size_t GetSlidePathSize() const { return m_slidePath.size(); }
  HWND GetSlideTarget() const { return m_slideTarget; }
  void SetSlideTarget(HWND target) { m_slideTarget = target; }
  HWND GetTaskWindow() const { return m_hTaskWindow; }

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  dui::CControlUI* CreateControl(const QString& className) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  friend class MainWindowAuxMode;
  using Handler = void (MainWindow::*)(WPARAM, LPARAM);
  struct MessageRow {
    UINT id;
    Handler handler;
  };
  using ClickHandler = void (MainWindow::*)();
  struct ClickRow {
    const char16_t* name;
    ClickHandler handler;
    // The click ends with its handler: the account and video buttons are not offered it.
    bool ends;
  };

  // Start-up ("windowinit").
  void OnWindowInit();
  void ReadScanSettings();
  void BindControls();
  void CheckFolders();
  void InstallKeyboardHook();
  void RemoveKeyboardHook();
  void StartMessagePush();
  bool OnKeyFilter(UINT message, WPARAM key, LPARAM flags);
  bool OnKeyDown(WPARAM key);
  void FollowControlKey();

  // Clicks and the other notifications.
  void OnClick(dui::TNotifyUI& msg) override;
  void OnClickClosingSteps(const QString& name);
  void ShowUserInfoPanel(const IAccountSubject::UserInfo& info);
  // The formula tool's checks: false after telling the user.
  bool IsFormulaScannerMissing();
  bool IsNetworkAvailable();
  static const ClickRow kClickRows[];
  void ShowBusyWindow(const RECT& area);
  void OnNotification(dui::TNotifyUI& msg);
  void OnFirstSelectChanged(const QString& name);
  void OnSecondSelectChanged(const QString& name);
  void OnValueChanged(const QString& name);
  void KeepMovePointWithBookClip();

  // Steps the page tools share.
  bool HasCurrentPage() const;
  void OpenToolPane(const char16_t* pane, bool leaveTool, bool fitHeight);
  void FinishTool();
  // The tool is left with a failed save's edit still on screen, unsaved.
  void LeaveToolKeepingEdit();
  // Saves the shown page over its file, showing what was saved when reload; a failed save is told
  // with its reason and leaves the edit on screen. True when saved.
  bool SaveShownPage(int quality, bool reload);
  void TellSaveFailed(FileProblem problem, const std::u16string& file);
  void ReloadCurrentThumbnail();
  void StoreSavedPageSize();
  void ResetRotateInput(bool enabled);
  void DeselectRotateGroups(bool both);
  void RotateShownPicture(int mode, const QString& operation, const char16_t* button);
  void StepAdjustLevel(int kind, int step);
  void PauseListForDeletion(bool pause);
  bool RunColourSave(int mode);
  void RunEdgePreview(int mode);
  void RunEdgeSave(int mode);
  void FinishEdgeOperation();
  void ReloadSavedThumbnails(int page, bool withPartner);
  // False when the user wanted the unsaved edges saved and the save failed: told, the mode and
  // the page stay.
  bool LeaveAuxProcessForOtherPage();
  enum class BatchEdit {
    kWhenView,
    kWhenPage
  };
  enum class PageRefresh {
    kNone,
    kColourModeA,
    kColourModeB,
    kReloadPage
  };
  struct BatchToolRow {
    const char16_t* name;
    const char16_t* skin;
    const char16_t* title;
    bool stopPlayback;
    BatchEdit edit;
    bool refreshShownPage;
    const char16_t* doneText;
    PageRefresh refresh;
    int kindWithoutBase;
  };
  static const BatchToolRow kBatchTools[];
  static const BatchToolRow* FindBatchTool(const QString& name);
  ToolWindowResult RunToolWindow(const char16_t* skin, const QString& title, const std::vector<std::u16string>& files,
                                 const std::u16string& path);
  void ShowDone(const QString& text);
  std::u16string ShownFile() const;
  QString ClickedText() const;
  bool PrepareForSelection(bool stopPlayback, bool settle);
  void ReloadCurrentPageFile();
  void RefreshColourKindOfPage(PageRefresh refresh, int kindWithoutBase);
  void ShowNoPage();
  void ReloadThumbnailsFromCurrent();

  // Private messages.
  static const MessageRow kMessageRows[];
  void OnImportsAllowed(WPARAM, LPARAM);
  void OnImportPagesReady(WPARAM, LPARAM);
  void OnImportNode(WPARAM, LPARAM);
  void OnImportNodesDone(WPARAM, LPARAM);
  void OnScanMerged(WPARAM, LPARAM);
  void OnPageListUpdated(WPARAM, LPARAM);
  void OnSelectCurrentPage(WPARAM, LPARAM);
  void OnPageDeleted(WPARAM, LPARAM);
  void OnColourModeChosen(WPARAM, LPARAM);
  void OnDisplayOptionChosen(WPARAM, LPARAM);
  void OnRemoveKeyboardHook(WPARAM, LPARAM);
  void OnInstallKeyboardHook(WPARAM, LPARAM);
  void OnCloseBarcodeWindow(WPARAM, LPARAM);
  void OnShowBarcodes(WPARAM, LPARAM);
  void OnVideoFrame(WPARAM, LPARAM);
  void OnVideoFinished(WPARAM, LPARAM);
  void OnTaskWarning(WPARAM, LPARAM);
  void OnFormulaTaskAdded(WPARAM, LPARAM);
  void OnFlyTaskWindow(WPARAM, LPARAM);
  void OnTaskState(WPARAM, LPARAM);
  void OnRequestUserInfo(WPARAM, LPARAM);
  void OnLoggedOut(WPARAM, LPARAM);
  void OnLoginFinished(WPARAM, LPARAM);
  void OnOpenLoginPage(WPARAM, LPARAM);
  void OnNoNetwork(WPARAM, LPARAM);
  void OnRunAccountScript(WPARAM, LPARAM);
  void OnShowUserInfo(WPARAM, LPARAM);
  void OnShowWebBack(WPARAM, LPARAM);
  void OnHideWebBack(WPARAM, LPARAM);
  void OnWebGoBack(WPARAM, LPARAM);
  void OnRefreshUserPanel(WPARAM, LPARAM);
  void OnSetWebTitle(WPARAM, LPARAM);
  void OnShowLoginPrompt(WPARAM, LPARAM);
  void OnShowLoginButton(WPARAM, LPARAM);
  void OnOpenPersonalPage(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  void OnScanMergeTimer();
  void OnCloseProgressTimer();
  void OnFlyStepTimer();
  void CloseProgressDialog(bool wait);
  void SelectCurrentPageSteps();
  void SelectTreeNode(int index, int previous);
  void OnListItemSelect();
  void UpdateSelectionButtons();
  void UpdateSelectedCount();
  void RebuildPageFiles();
  int FileListCount() const;

  // The picture view.
  void CreatePageView();
  void CreateEdgeView();
  void CenterEdgeView(SIZE size);
  void ShowPageView();
  void ShowPictureOfPage(int index, int previousIndex, const ImageUnitCells& page);
  void ShowVideoOfPage(int index, int previousIndex);
  void HighlightListItem(int index, int previousIndex, bool rescanPossible);
  void DropViewEdits();
  void CenterImageView(SIZE size);
  void HideViewSelection();
  // The selection frame the "copied" tip appears at; null when there is none.
  dui::CControlUI* CopyTipAnchor() const;

  // Layout helpers.
  void PlaceFloat(dui::CControlUI* control, const RECT& rect);
  void PlaceSidePanel(const RECT& menu, const RECT& mask, const RECT& grip);
  void StorePanelWidth();
  int AskUser(const QString& text, int iconKind, bool withCancel);
  dui::CControlUI* Find(const char16_t* name) const;
  void SetEnabled(const char16_t* name, bool enable);
  void SetImportEnabled(bool enable);
  void SetVisible(const char16_t* name, bool visible);
  void Select(const char16_t* name, bool selected);
  bool IsSelected(const char16_t* name) const;
  bool IsVisible(const char16_t* name) const;

  std::u16string m_languageCode;
  MainWindowSubjects m_subjects;

  // Views and the import thread.
  ImageControlEx* m_pImageView = nullptr;
  ImageControlEx3* m_pEdgeView = nullptr;
  // The selection frame's controls inside the view, made by the frame tools.
  dui::CLabelUI* m_pSizeLabel = nullptr;
  dui::CButtonUI* m_pConfirmBtn = nullptr;
  dui::CButtonUI* m_pCancelBtn = nullptr;
  dui::CControlUI* m_pClipBar = nullptr;
  std::unique_ptr<CFileListLoadThread> m_importThread;
  // The files of the running import that were not added; told once it ends.
  std::vector<PageFailure> m_importLeftOut;
  static constexpr std::size_t kLeftOutShown = 20;
  CDlgAuxProcessPreview* m_pProgressDlg = nullptr;
  CDlgAuxProcessPreview* m_pProgressDlg2 = nullptr;
  HWND m_hTaskWindow = nullptr;

  // Bound controls.
  dui::CControlUI* m_pImagePanel = nullptr;
  CMyDuiListviewUI* m_pFileList = nullptr;
  // Check states, selection and the checks before batch tools; made once the skin is built.
  std::unique_ptr<PageSelection> m_selection;
  dui::CControlUI* m_pToolBar1row = nullptr;
  dui::CControlUI* m_pToolBar1rowTemp = nullptr;
  dui::CControlUI* m_pToolTab = nullptr;
  std::vector<dui::CControlUI*> m_toolPanes;
  std::vector<dui::CControlUI*> m_batchGroup;
  std::vector<std::u16string> m_edgeLineOptions;
  dui::CSliderUI* m_pSliderPlay = nullptr;
  dui::CLabelUI* m_pPlayTime1 = nullptr;
  dui::CLabelUI* m_pPlayTime2 = nullptr;

  // The page list's mirror and selection bookkeeping.
  std::vector<std::u16string> m_vecPageFiles;
  int m_nListBuilt = 0;
  int m_nCurrentPage = -1;
  int m_sDelSel = -1;  // the page shown last
  int m_nListCountAnchor = -1;
  int m_nInsertAnchor = -1;
  int m_nMergedCount = 0;
  int m_nShiftFirst = -1;
  int m_nShiftLast = -1;
  std::uint8_t m_byListViewMode = 1;

  // Tools and display.
  int m_nEditTool = 0;
  int m_nDisplayMode = 2;
  int m_nAuxColorState = 1;  // colour mode of the page shown last, the applied colour kind
  int m_nAuxIntensity = 0;   // strength of the intensity conversions, kept between them
  int m_nContrast = 0;
  int m_nSharpness = 0;
  int m_nBrightness = 0;
  int m_nCutOption = 0;
  int m_nRotating = 0;
  int m_nJobResult = 0;  // result of the last edge worker
  MainWindowAuxMode m_auxMode{*this};
  std::u16string m_paperHandlingPath;
  QString m_lastRotationText;  // the typed angle's text when its field got the focus

  // Window state.
  int m_nKeyboardReady = 0;
  int m_nMinimized = 1;
  int m_nPanelDrag = 0;
  int m_nDragStartX = 0;
  int m_nDragStartWidth = 0;
  win::KeyboardFilterId m_keyboardHook = 0;

  // Video playback.
  int m_nPlayState = 0;
  std::int64_t m_nVideoDuration = 0;
  VideoFrameThinning m_frameThinning;

  // Task window animation and notices.
  HWND m_slideTarget = nullptr;
  std::vector<POINT> m_slidePath;
  SIZE m_slideStep{0, 0};
  std::unique_ptr<dui::CTrayIcon> m_trayIcon;
  std::uint8_t m_byTrayIconAdded = 0;
  std::unique_ptr<CFlashPopup> m_copyTip;

  // OCR request of the options dialog.
  QString m_exportTitle;
  std::vector<int> m_exportKinds;
  int m_ocrOption = 0;

  std::u16string m_customLink;
  // The control whose click is being handled.
  dui::CControlUI* m_pClicked = nullptr;
  std::jthread m_scanMerge;
  std::u16string m_playingFile;

  // Counters and flags later areas use.
  int m_nCaptureCount = 0;
  int m_nCaptureWindowKind = 0;

  // The message push check of this start and the states it clears.
  std::unique_ptr<CMessagePushCheck> m_messagePush;
  int m_nSoftwareState = 1;
  int m_nFirmwareState = 1;
};

// A typed rotation: whole degrees from -15 to 15 written as digits with an optional leading
// minus; anything else is refused.
inline constexpr int kMaxTypedRotation = 15;
std::optional<int> TypedRotationAngle(const QString& text);

// The keyboard filter's id while installed; 0 otherwise.
extern win::KeyboardFilterId g_hKeyboardHook;
// 0 while the file list builds the nodes of an import; the scan and list commands wait for it.
extern int g_nListReady;
// Set while auxiliary colour processing asks for the import notice; cleared when an import ends.
extern int g_nImportNotice;
// 0 until a page has been shown; 1 and 2 afterwards.
extern int g_nToolState;
// 1 after the first import (the scan window reads it).
extern int g_nImported;
// Which window asked the account service last.
extern int g_nAccountRequestOrigin;
// Program-wide scan settings read when the window starts.
extern int g_nScanColorMode;
extern std::uint8_t g_bySplitOrder;
extern int g_nFingerMode;
extern int g_nMultiTarget;
