// ImageControlEx2: the preview of the export, print and batch windows. It keeps a page image at
// full and at display scale, builds the picture a mode asks for at the next paint (page or print
// layout, cut band, watermark, adjusted page), paints it, and drives the cut band and the
// watermark picture with the mouse.
#pragma once

#include <dui/dui.h>

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "controls/rubber_band_view.h"
#include "imageviews/watermark_preview.h"
#include "imageviews/watermark_settings.h"

class RubberBandControl;

// The window a preview belongs to; what the preview does differs for a few of them.
enum class PreviewOwnerKind {
  kNone,
  kBatchEdgeClipping,
  kBatchEraseOrFillHole,
  kPrintingDialog,
  kHueContrast,
  kModal,
  kProCut,
  kQuickPdf,
  kStandard,
  kWatermarkSet,  // the watermark editor: the wheel resizes a free picture and asks it to update
  kWatermark,     // the batch watermark window: its fractions place a picture box that left the page
};

// What the preview asks of its owner window.
class IPreviewOwner {
 public:
  // The watermark editor lays its preview out again with its current settings.
  virtual void UpdatePreview() {}
  // The batch watermark window's picture box as fractions of the page.
  virtual WatermarkFractions GetRelativePlacement() const { return {}; }

 protected:
  ~IPreviewOwner() = default;
};

struct PreviewOwner {
  PreviewOwnerKind kind = PreviewOwnerKind::kNone;
  IPreviewOwner* window = nullptr;  // not owned; may be null
};

// Band part codes of the cut band.
inline constexpr int kBandPartTop = 300;
inline constexpr int kBandPartBottom = 301;
inline constexpr int kBandPartLeft = 302;
inline constexpr int kBandPartRight = 303;
inline constexpr int kBandPartTopLeft = 304;
inline constexpr int kBandPartBottomRight = 305;
inline constexpr int kBandPartBottomLeft = 306;
inline constexpr int kBandPartTopRight = 307;
inline constexpr int kBandPartInside = 308;

class ImageControlEx2 : public dui::CHorizontalLayoutUI, public IRubberBandView {
 public:
  // Pending modes, built at the next paint into the mode + 30.
  static constexpr int kModePageLayout = 5;
  static constexpr int kModeBand = 6;
  static constexpr int kModeBatchWatermark = 7;
  static constexpr int kModeEditorWatermark = 8;
  static constexpr int kModePlain = 9;
  static constexpr int kModePrintLayout = 10;
  static constexpr int kModeColourPreview = 11;
  static constexpr int kBuilt = 30;
  // A mode outside the pending and built ranges: painted in the soft frame.
  static constexpr int kModeUnset = 0;

  explicit ImageControlEx2(PreviewOwner owner = {});
  ~ImageControlEx2() override;

  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  // IRubberBandView, for the cut-line container.
  dui::CControlUI* GetViewControl() override { return this; }
  RubberBandControl* GetRubberBand() override { return m_pBand; }
  void MarkSelectionChanged() override { NeedUpdate(); }

  // Loads the image (UTF-8 path) and scales it into width x height (the page size in page mode
  // 1, else the image less the inset on every side); a missing file releases the images.
  void SetImageFile(const std::u16string& path, int width, int height, int pageMode);
  // Reads the image at scale 0; the scaled and display images stay as they were.
  void LoadImageFile(const std::u16string& path);
  std::u16string GetImageFile() const { return m_sPath; }
  int GetImageWidth() const;
  int GetImageHeight() const;
  int GetShowImageWidth() const;
  int GetShowImageHeight() const;
  SIZE GetImageSize() const;
  SIZE GetShowImageSize() const;
  float GetScale() const { return m_fScale; }
  void SetScale(float scale);

  void SetMode(int mode) { m_nMode = mode; }
  int GetMode() const { return m_nMode; }
  void SetPageSize(int cx, int cy);
  void SetBkColor(DWORD color) { m_crPageBackground = color; }
  void SetAlignHor(int alignment) { m_nAlignHor = alignment; }
  void SetAlignVer(int alignment) { m_nAlignVer = alignment; }
  void SetFitMode(int mode) { m_nFitMode = mode; }
  void SetPageDpi(int dpi) { m_nPageDpi = dpi; }
  void SetOwnerFlag(int flag) { m_nOwnerFlag = flag; }
  int GetOwnerFlag() const { return m_nOwnerFlag; }
  void SetImageInset(int inset) { m_nImageInset = inset; }
  // Message 1399 goes to window after a paint built a pending mode, when window and value are set.
  void SetNotify(HWND window, int value);
  // Repaints only when interactive.
  void Invalidate();

  // The pictures, for owners that read them and for tests.
  const cv::Mat& GetSourceImage() const { return m_source; }
  const cv::Mat& GetScaledImage() const { return m_scaled; }
  const cv::Mat& GetDisplayImage() const { return m_display; }

  // Adjustments. Order 1 contrast, sharpness, stroke; 2 sharpness, contrast, stroke; 3 stroke,
  // contrast, sharpness; other orders do nothing. commit 0 shows the adjusted source at the
  // display scale, 1 makes it the source.
  void ImgPropertyAdjust(int stroke, int contrast, int sharpen, int order, int commit);
  // Adjusts the source file into the target, keeping its resolution. The target is replaced
  // whole or not at all; false when nothing was written (also for an order other than 1 to 3).
  static bool BatchImgPropertyAdjust(const std::u16string& source, const std::u16string& target, int stroke,
                                     int contrast, int sharpen, int order);

  // Watermark.
  void SetWatermarkSettings(WatermarkSettings settings) { m_watermark = std::move(settings); }
  const WatermarkSettings& GetWatermarkSettings() const { return m_watermark; }
  // Reads the picture (UTF-8 path) and, unless the placement is fixed, fits it into half the
  // page, placed by the position code.
  void SetWatermarkPicture(const std::u16string& path);
  int GetFitFontSize(unsigned count) const;
  POINT PlaceWatermark(int areaW, int areaH, int w, int h, int freeX, int freeY) const;

  // Cut band.
  void SetRubberBand(RubberBandControl* band);
  void SetEdgeMask(WORD mask);
  WORD GetEdgeMask() const { return m_wEdgeMask; }
  void SetHandleMask(WORD mask) { m_wHandleMask = mask; }
  void SetBandPos(RECT rect);
  // The band part at (x, y) (codes 300 to 308, 0 for none); sets the cursor.
  int HitTestBand(int x, int y);
  // The band rectangle with the part dragged to (x, y), kept inside the control less the inset.
  RECT DragBandPart(int x, int y, int part);
  int GetHitPart() const { return m_nHitPart; }
  RECT GetFirstBandRect() const { return m_rcFirstBand; }

  // Set to 1 by owners that attach a band: the mouse drives it.
  int m_nBandMode = 0;
  // 0: every event goes to the base class and no band overlay is painted.
  int m_nInteractive = 1;
  // The band's distance from its first rectangle: in control pixels (negative) and in image
  // pixels; left, right, top, bottom.
  int m_nControlMargins[4] = {0, 0, 0, 0};
  int m_nImageMargins[4] = {0, 0, 0, 0};
  WatermarkPlacement m_placement;

 private:
  bool IsInteractive() const { return m_nInteractive != 0; }
  void PrepareDisplay();
  void PostBuilt();
  void BuildWatermarkPreview();
  void PrintLayout();
  void ReleaseImages();
  void ScaleFromSource();
  void PaintImage(QPainter& painter, const cv::Mat& image, const RECT& rect);
  bool HandleMouseMove(const dui::TEventUI& event);
  void OnButtonDown(const dui::TEventUI& event);
  void OnButtonUp(const dui::TEventUI& event);
  void DragOutsideBand(POINT point);
  void ResizeWatermarkByWheel(const dui::TEventUI& event);
  void PlaceBand();
  void PaintBandOverlay(QPainter& painter);
  void HandCutLines(const RECT& band);
  RECT ParentRect() const;
  void SetCursorShape(dui::UiCursor cursor);

  HWND m_hNotifyWnd = nullptr;
  int m_nNotifyValue = 0;
  int m_nBandSaved = 0;
  int m_nMouseDown = 0;
  int m_nHovering = 0;
  PreviewOwner m_owner;
  DWORD m_crPageBackground = 0xFFFF0000;
  SIZE m_szPage{};
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  float m_fScale = 1.0f;
  int m_nAlignHor = 0;
  int m_nAlignVer = 0;
  int m_nFitMode = 0;
  int m_nPageDpi = 0;
  int m_nOwnerFlag = 0;
  int m_nImageInset = 0;
  int m_nMode = kModeUnset;
  int m_nHitPart = 0;
  cv::Mat m_source;
  cv::Mat m_display;
  cv::Mat m_scaled;
  cv::Mat m_watermarkPicture;
  POINT m_ptLast{};
  RECT m_rcSaved{};
  RECT m_rcFirstBand{};
  RECT m_rcDrag{};
  RubberBandControl* m_pBand = nullptr;
  std::u16string m_sPath;
  WatermarkSettings m_watermark;
  WORD m_wHandleMask = 0;
  WORD m_wEdgeMask = 15;
};
