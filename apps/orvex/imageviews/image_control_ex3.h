// ImageControlEx3: the edge-adjustment view. Edge mode corrects a spread's outline (lines and
// curves through control points), corner mode a sheet's four corners; both on a reduced display
// copy of the page's source. The operations that turn the outline into files are in
// image_control_ex3_results.cpp.
#pragma once

#include <dui/dui.h>
#include <jwapp/jwapp.h>

#include "foundation/file_problems.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <string>

// What the main window lends the view: its preview and save buttons.
class IEdgeViewOwner {
 public:
  virtual ~IEdgeViewOwner() = default;
  // A re-entered part has become usable again.
  virtual void EnableEdgeResultButtons() = 0;
};

class ImageControlEx3 : public dui::CHorizontalLayoutUI {
 public:
  enum EditMode : int {
    kEditNone = 0,
    kEditEdges = 1,
    kEditCorners = 2,
  };
  static constexpr int kEditing = 10;
  // Press and hover reach of edge handles, in display pixels.
  static constexpr float kEdgeCatch = 5;
  // Reach of corner handles, in window pixels.
  static constexpr float kCornerCatch = 8;
  static constexpr int kMaxHandEnteredPoints = 15;
  // Handle states of corner mode: under the pointer and being dragged.
  static constexpr int kHandleHover = 1;
  static constexpr int kHandleDrag = 11;

  // The effect preview's view: shows an image, edits nothing.
  ImageControlEx3();
  // The main window's view.
  explicit ImageControlEx3(IEdgeViewOwner& owner);
  ~ImageControlEx3() override;

  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  void SetEditMode(int mode) { m_editMode = mode; }
  int GetEditMode() const { return m_editMode; }
  void BeginEditing();
  void SetViewSize(int width, int height);
  void LoadPage(const std::u16string& imageFile);
  void SetPageFile(const std::u16string& pageFile) { m_pageFile = pageFile; }
  void DrawEdges();
  void UpdateScale();
  void ClearEdge(unsigned part);
  void RestoreDetectedEdges(int part);
  void ExitEditing();

  std::u16string GetImageFile() const { return m_imageFile; }
  std::u16string GetPageFile() const { return m_pageFile; }
  int GetImageWidth() const;
  int GetImageHeight() const;
  SIZE GetImageSize() const { return SIZE{GetImageWidth(), GetImageHeight()}; }
  cv::Mat GetPreviewImage() const;
  void SetDisplayImage(const cv::Mat& image);
  const cv::Mat& GetWorkingImage() const { return m_working; }
  float GetDisplayScale() const { return m_displayScale; }

  int GetModified() const { return m_modified; }
  void SetModified(int modified) { m_modified = modified; }
  int GetSelectedPart() const { return m_selectedPart; }
  void SetSelectedPart(int part) { m_selectedPart = part; }
  int GetCurrentPage() const { return m_currentPage; }
  void SetCurrentPage(int index) { m_currentPage = index; }
  int GetReentryPart() const { return m_reentryPart; }
  void SetReentryPart(int part) { m_reentryPart = part; }
  int GetDragPart() const { return m_dragPart; }
  int GetDragIndex() const { return m_dragIndex; }

  // Outlines in display pixels.
  const PageEdgeSet& GetEdges() const { return m_edges; }
  PageEdgeSet& GetEdges() { return m_edges; }
  const PageEdgeSet& GetDetectedEdges() const { return m_detected; }

  // Edge mode.
  int AddEdgePoint(JW_Point2f point);
  void MoveEdgePoint(int part, JW_Point2f point, int index);

  // Corner mode (image_control_ex3_corners.cpp).
  void LoadPageCorners();
  void SetCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
  void DrawCorners();
  void DragCornerHandle(int state, int x, int y);
  int SortCorners(int index);
  const JW_Point2f* GetHandles() const { return m_handles; }
  int GetHandleState() const { return m_handleState; }

  // Two files side by side, 20 white pixels apart; one alone when the other is not given.
  static void ComposeSideBySide(const char16_t* left, const char16_t* right, cv::Mat& out);

  // Results (image_control_ex3_results.cpp). They run on a progress dialog's worker while the
  // UI thread runs the dialog: they touch no image the view paints and no control. 1 on success.
  int PreviewEdgeImage();
  int SaveEdgeImage();
  int CutPageFiles();
  int RecutPage();
  // Why the last SaveEdgeImage or RecutPage wrote nothing (kNone once one worked).
  FileProblem GetSaveProblem() const { return m_saveProblem; }
  // On the UI thread once the operation has returned: draws an outline the operation restored,
  // and leaves editing when it finished the adjustment. True when the owner should leave the
  // auxiliary processing.
  bool FinishOperation();

 private:
  void SetShownCursor(dui::UiCursor cursor);
  JW_Point2f ToDisplay(POINT point) const;
  bool InParent(POINT point) const;
  bool Hovering(dui::TEventUI& event);
  void DoEdgeEvent(dui::TEventUI& event);
  void DoCornerEvent(dui::TEventUI& event);
  bool BeginEdgeDrag(JW_Point2f point);
  void TrackEdgePointer(JW_Point2f point);
  bool NearSelectedPart(JW_Point2f point) const;
  void EndDrag();
  void UpdateMidpoints();
  bool MoveSide(int k, int x, int y);
  int RunUnfoldPreview(const PageEdgeSet& sourceEdges, bool fallbackAllowed);
  int FallBackToDetectedEdges(bool fallbackAllowed);
  std::unique_ptr<PageEdgeSet> UsableSourceEdges(const char* function, int line) const;
  PageCorners SourceCorners() const;
  void SetResultImage(cv::Mat image);

  IEdgeViewOwner* const m_owner = nullptr;
  std::u16string m_imageFile;
  std::u16string m_pageFile;
  int m_viewWidth = 0;
  int m_viewHeight = 0;
  int m_editMode = kEditNone;
  cv::Mat m_source;
  cv::Mat m_working;
  cv::Mat m_result;
  cv::Mat m_display;
  float m_displayScale = 1.0f;
  int m_modified = 0;
  std::u16string m_sourcePath;
  int m_selectedPart = 0;
  int m_currentPage = -1;
  POINT m_lastPointer{};
  int m_pressed = 0;
  int m_hovering = 0;
  int m_editState = 0;
  JW_Point2f m_handles[8]{};
  JW_Point2f m_savedHandles[8]{};
  int m_handleState = 0;
  PageEdgeSet m_edges{};
  JW_Point2f m_dragLine[2]{};
  int m_dragPart = 0;
  int m_dragIndex = -1;
  float m_pointerScaleX = 1.0f;
  float m_pointerScaleY = 1.0f;
  int m_reentryPart = 0;
  PageEdgeSet m_detected{};
  mutable std::mutex m_resultMutex;
  std::atomic<bool> m_redrawPending{false};
  std::atomic<bool> m_adjustmentEnded{false};
  std::atomic<FileProblem> m_saveProblem{FileProblem::kNone};
};
