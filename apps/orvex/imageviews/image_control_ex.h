// ImageControlEx: the main window's page view, zoomed and panned, with the selection frame, the
// noise brush, the draw tools and the page edits.
#pragma once

#include <dui/dui.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

#include "controls/rubber_band.h"
#include "controls/rubber_band_view.h"
#include "cvv_image.h"
#include "foundation/file_problems.h"
#include "foundation/picture_files.h"
#include "imageviews/draw_objects.h"
#include "imageviews/image_control_ex_owner.h"
#include "imageviews/picture_edit_steps.h"

// 1 when the last grab of the view lifted a region, 0 when it found none; the main window reads
// it before copying the selection.
extern int g_lastGrabResult;

class ImageControlEx : public dui::CHorizontalLayoutUI, public IRubberBandView {
 public:
  // Modes the main window sets.
  enum Mode : int {
    kModePan = 0,
    kModeFrameSelect = 1,
    kModeCut = 2,
    kModeRotate = 3,
    kModeFill = 7,
    kModeText = 8,
    kModeBrush = 13,
    kModeRectangles = 15,
  };
  static constexpr int kFrameTolerance = 10;
  static constexpr int kCornerSize = 23;
  static constexpr int kShadowWidth = 5;
  // Zoom steps that would leave the view outside these sizes are not taken: X11 window
  // coordinates end at 32,767.
  static constexpr int kSmallestZoomedSide = 10;
  static constexpr int kLargestZoomedSide = 30000;

  // The main window's view; owner gives the viewport.
  explicit ImageControlEx(IImageControlExOwner* owner);
  // The page-order window's view: without owner, the parent's size is the viewport.
  ImageControlEx();
  ~ImageControlEx() override;

  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;

  dui::CControlUI* GetViewControl() override { return this; }
  RubberBandControl* GetRubberBand() override { return m_pRubberBand; }
  // The band was moved or resized: the frame's place relative to the page is taken again at
  // the next paint.
  void MarkSelectionChanged() override { RequestFrameLayout(); }

  // The channel count of the file (1 grey, 3 or 4 colour), 0 when nothing could be shown.
  int SetImageFile(const std::u16string& path);
  // Why the last file set or loaded could not be shown; kNone when it was.
  FileProblem GetLoadProblem() const { return m_working.loadProblem; }
  // Both images from path; the shown file stays.
  void LoadImageFile(const std::u16string& path);
  void ReloadImage();
  // The base image from the shown file; a changed pixel size goes into the current page's record.
  void ReloadShowImage();
  void SetSourceFile(const std::u16string& path) { m_sourceFile = path; }
  void ShowSourceImage();
  std::u16string GetImageFile() const { return m_imageFile; }
  // Of the working image; -1 without image or file.
  int GetImageWidth() const;
  int GetImageHeight() const;
  // Null without image.
  const cv::Mat* GetWorkingImage() const { return m_working.GetImage(); }

  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  void SetCurveMode(bool on);
  // 0 lets the brush draw in mode 13.
  void SetPanEnabled(int enabled) { m_panEnabled = enabled; }
  void SetBrushSize(int diameter) { m_brushDiameter = diameter; }
  void SetDrawTool(int tool) { m_drawTool = tool; }
  int GetDrawTool() const { return m_drawTool; }
  CDrawObject* GetDrawObject() const { return m_drawObject.get(); }
  // The noise brush's points in view coordinates, kept for the view's lifetime.
  const std::vector<POINT>& GetBrushStroke() const { return m_brushStroke; }

  // The overlays are the main window's; null pointers are ignored.
  void SetRubberBand(RubberBandControl* band);
  void SetSizeLabel(dui::CLabelUI* label);
  void SetClipButtons(dui::CButtonUI* confirm, dui::CButtonUI* cancel, dui::CControlUI* bar);
  void CreateCornerButtons();
  void RemoveCornerButtons();
  dui::CVerticalLayoutUI* GetCornerLayout() const { return m_cornerLayout; }
  void HideSelectionFrame();
  void RequestFrameLayout() { m_frameLayoutRequested = 1; }

  // Zooms by factor about (x, y), which keeps its place; false when the step is not taken.
  bool ZoomAt(float factor, int x, int y);
  void Refresh() { Invalidate(); }
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  // The frame in working-image pixels; empty without frame or image.
  cv::Rect GetSelectionInImage();
  RECT GetImageRect() const { return m_imageRect; }
  float GetScale() const { return m_scale; }

  int IsModified() const { return m_modified; }
  void SetModified(int modified) { m_modified = modified; }
  // The left button was pressed inside the image and is held.
  bool IsDragging() const { return m_dragging != 0; }
  void ClearDragFlag() { m_dragging = 0; }

  // The frame part under (x, y) (numbered as the band numbers its hits) and its cursor; 10
  // pixels of tolerance.
  int HitTestFrame(int x, int y);
  // The frame rectangle a drag of part to (x, y) gives, kept one pixel inside the image.
  RECT TrackFramePart(int x, int y, int part);

  // Editing operations (image_control_ex_edits.cpp).
  void CropToSelection(int whiteCanvas);
  int GrabSelection();
  bool PasteSelectionAtFrame();
  void ApplyImageFusion();
  bool EndFrameSelection();
  bool CancelFrameSelection();
  void CopySelectionToClipboard(HWND window, int* copied);
  void CopyImageToClipboard(HWND window);
  void RotationImage(int rotation, const QString& kind);
  void RotateAnyAngle(int degrees);
  void ImgPropertyAdjust(int weight, int contrast, int sharpness, int order);
  // kNone when the file was written whole; else why not, the file untouched and the picture
  // still modified.
  FileProblem SaveEx(const std::u16string& path, int quality);
  // Saves over the shown file as SaveEx does and shows the saved picture; a save that fails
  // leaves the edit on screen, unsaved, and says why.
  FileProblem SaveAndReload(int quality);
  // The working picture to a file the user chooses (SaveImg's dialog): 0 when it could not be
  // written, 1 when written or when nothing was chosen.
  long SaveAs();
  void BackupImage(int tag);
  int RestoreBackupImage();
  void DeleteTempFile();
  const cv::Mat& GetSelectionImage() const { return m_selection; }

 private:
  bool LoadBoth(const std::u16string& path);
  // The working picture from a decoded file, the base sharing it; false when nothing is held.
  bool HoldBoth(DecodedImage decoded);
  // The base shares the working picture's pixels; false without working picture.
  bool BaseFromWorking();
  // The working picture for a change in place: pixels it shares (with the base or a backup) are
  // copied first. Null without picture.
  cv::Mat* OwnWorkingImage();
  // The working picture encoded for the target at quality, with the target's density; empty on
  // failure.
  std::vector<uchar> EncodeForSave(const std::filesystem::path& target, int quality) const;
  // Writes bytes as the target's new content; the picture counts as unmodified once written.
  FileProblem WriteSaved(const std::filesystem::path& target, const std::vector<uchar>& bytes, int quality);
  SIZE ViewportSize() const;
  void PaintSelectionFrame(QPainter& painter);
  void PlaceCornerLayout(const RECT& frame, int shorter);
  void StoreFrameRelativeRect();
  void HideOverlays();
  bool FrameVisible() const;

  void OnButtonDown(dui::TEventUI& event);
  void OnButtonUp(dui::TEventUI& event);
  void OnMouseMove(dui::TEventUI& event);
  void GrabIfArmed();
  void CommitFloatingSelection();
  void DragView(POINT point);
  void AddBrushMark(POINT point);
  void PaintBrushMarks(QPainter& painter);
  void DrawFrameTo(POINT point);
  void SetToolCursor();
  void SetCursorShape(dui::UiCursor cursor);
  void BeginDrawObject(POINT point);
  void InvalidateDrawObject();

  void ResizeSelection(int width, int height);
  // The page's colour sources edited as the shown picture was, encoded at quality; empty on
  // failure.
  std::vector<uchar> EncodeSource(const std::filesystem::path& source, int quality) const;
  bool WriteSelectionFile();
  void ForgetSelectionFile();
  bool ForwardToBand(dui::TEventUI& event);

  IImageControlExOwner* m_owner = nullptr;
  CvvImage m_working;
  CvvImage m_base;
  std::u16string m_imageFile;
  std::u16string m_sourceFile;

  RECT m_imageRect{};
  RECT m_paintedRect{};
  POINT m_pressPoint{};
  RECT m_pressRect{};
  float m_scale = 1.0f;
  float m_relativeFrame[4]{};
  RECT m_drawnFrame{};

  int m_mode = kModePan;
  int m_previousMode = kModePan;
  int m_panEnabled = 1;
  int m_brushDiameter = -1;
  int m_drawTool = 0;
  int m_drawState = 0;
  int m_dragging = 0;
  int m_heldPart = kBandHitNone;
  int m_armed = 0;
  bool m_grabDone = false;
  int m_replaceFrame = 0;
  int m_frameLayoutRequested = 0;
  int m_modified = 0;

  RubberBandControl* m_pRubberBand = nullptr;
  dui::CLabelUI* m_sizeLabel = nullptr;
  dui::CButtonUI* m_confirmButton = nullptr;
  dui::CButtonUI* m_cancelButton = nullptr;
  dui::CControlUI* m_clipBar = nullptr;
  dui::CVerticalLayoutUI* m_cornerLayout = nullptr;
  dui::CHorizontalLayoutUI* m_cornerRows[2]{};
  dui::CButtonUI* m_cornerButtons[4]{};

  cv::Mat m_selection;
  RECT m_grabFrame{};
  std::u16string m_selectionFile;  // the view's own temporary, removed when done
  cv::Mat m_backup;
  int m_backupTag = 0;
  // The edits since the picture was loaded, made again to the page's colour sources when it is
  // saved, so that a later colour mode keeps them; the size the picture had when loaded.
  PictureEditSteps m_steps;
  cv::Size m_loadedSize;
  // The sources' pictures as they were at the backup, kept before a save first changes their files.
  std::vector<std::pair<std::filesystem::path, cv::Mat>> m_sourceBackups;
  bool m_sourceBackupArmed = false;

  std::vector<POINT> m_brushStroke;
  std::vector<POINT> m_brushMarks;  // shown over the page until the next repaint after the drag
  std::unique_ptr<CDrawObject> m_drawObject;
  POINT m_drawStart{};
  DWORD m_penColor = 0xFFFF0000;
  int m_penWidth = 2;
  bool m_forwarding = false;  // an event handed to the band comes back up: ignore it then
};
