// The preview control: images and scale, the pending builds, painting and event routing.
#include "imageviews/image_control_ex2.h"

#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include <win/messages.h>

#include "app_paths.h"
#include "controls/rubber_band.h"
#include "imageviews/image_painting.h"
#include "imageviews/preview_layouts.h"
#include "logger.h"
#include "program_messages.h"
#include "foundation/picture_files.h"

namespace {

// Keeps a preview picture in three stages, source, scaled and display, and paints the display one.
// Loading and scaling fill the stages directly, while the layouts that depend on the mode wait for
// the next paint. There PrepareDisplay builds the pending one, adds kBuilt to the mode so that it
// is not built again, and posts a message to the window given to SetNotify. Mouse events are
// handled here only while the control is interactive and otherwise go straight to the base class.
constexpr int kShadowWidth = 10;
constexpr DWORD kShadowColor = 0xFF818181;
constexpr char kColourPreviewFile[] = "ModalPreView.jpg";

cv::Mat read_colour(const std::filesystem::path& path) { return ReadColourPicture(path); }

bool is_plain_blit(int mode) { return mode == 35 || mode == 36 || mode == 39 || mode == 40 || mode == 41; }

}  // namespace

ImageControlEx2::ImageControlEx2(PreviewOwner owner) : m_owner(owner) {}

ImageControlEx2::~ImageControlEx2() = default;

void* ImageControlEx2::GetInterface(const QString& name) {
  if (name == QLatin1String(kRubberBandViewInterface)) return static_cast<IRubberBandView*>(this);
  return CHorizontalLayoutUI::GetInterface(name);
}

UINT ImageControlEx2::GetControlFlags() const { return dui::UIFLAG_SETCURSOR; }

void ImageControlEx2::SetPos(RECT rc, bool needInvalidate) {
  if (!dui::EqualRect(rc, m_rcItem)) g_logger.LogDebug("[%s--%d]ImageControlEx2 New Pos Setting", __func__, __LINE__);
  if (!m_source.empty()) {
    // The smaller ratio lets the whole picture fit: 1000 x 500 in a space of 400 x 300 gives
    // min(0.4, 0.6) = 0.4. Only the number changes here; the scaled and display pictures are not
    // rebuilt.
    m_fScale = std::min(static_cast<float>(rc.right - rc.left) / m_nImageWidth,
                        static_cast<float>(rc.bottom - rc.top) / m_nImageHeight);
  }
  CHorizontalLayoutUI::SetPos(rc, needInvalidate);
}

void ImageControlEx2::ReleaseImages() {
  m_source.release();
  m_display.release();
  m_scaled.release();
  m_watermarkPicture.release();
}

void ImageControlEx2::SetImageFile(const std::u16string& path, int width, int height, int pageMode) {
  m_sPath = path;
  m_fScale = 1.0f;
  try {
    const std::filesystem::path file(path);
    if (path.empty() || !std::filesystem::exists(file)) {
      ReleaseImages();
      // Even without a picture, page mode gets the scale at which the page fits the space.
      if (pageMode == 1 && m_szPage.cx > 0 && m_szPage.cy > 0) {
        m_fScale = std::min(static_cast<float>(width) / m_szPage.cx, static_cast<float>(height) / m_szPage.cy);
      }
      return;
    }
    cv::Mat source = read_colour(file);
    if (source.empty()) return;
    m_source = source;
    m_nImageWidth = m_source.cols;
    m_nImageHeight = m_source.rows;
    m_fScale = 0.0f;
    const float W = static_cast<float>(m_nImageWidth);
    const float H = static_cast<float>(m_nImageHeight);
    // In page mode the page is fitted, not the picture, so the picture keeps its size relative to
    // the page. A 2000 x 3000 page in 400 x 600 gives 0.2, and a picture 1000 pixels wide comes
    // out 200 wide. A page size not yet set counts as scale 1.
    if (pageMode == 1) {
      m_fScale = m_szPage.cx == 0 || m_szPage.cy == 0
                     ? 1.0f
                     : std::min(static_cast<float>(width) / m_szPage.cx, static_cast<float>(height) / m_szPage.cy);
    } else {
      // The inset is taken off both sides, and a negative one counts as 0: a width of 420 with
      // inset 10 leaves 400.
      const int d = std::max(0, m_nImageInset);
      m_fScale = std::min(static_cast<float>(width - 2 * d) / W, static_cast<float>(height - 2 * d) / H);
    }
    ScaleFromSource();
  } catch (const cv::Exception& error) {
    g_logger.LogError("[%s--%d]CV Exception Raised,ErrMsg = %s", "ImageControlEx2::SetImageFile", __LINE__,
                      error.what());
  } catch (const std::exception&) {
    g_logger.LogError("[%s--%d]Unknow Exception Raised, GLE = %d", "ImageControlEx2::SetImageFile", __LINE__, errno);
  }
}

// The scaled and display pictures of the source at the scale; the source itself when the
// scaled height comes out 0.
void ImageControlEx2::ScaleFromSource() {
  const int w = static_cast<int>(m_nImageWidth * m_fScale);
  const int h = static_cast<int>(m_nImageHeight * m_fScale);
  // cv::resize throws on an empty target size, and the scale turns negative when the space is less
  // than twice the inset.
  if (h != 0 && w > 0 && h > 0) {
    cv::resize(m_source, m_scaled, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  } else {
    m_scaled = m_source.clone();
  }
  // A deep copy, so that drawing into the display picture leaves m_scaled intact; kModePlain
  // restores the display from it.
  m_display = m_scaled.clone();
}

void ImageControlEx2::LoadImageFile(const std::u16string& path) {
  m_sPath = path;
  m_source = path.empty() ? cv::Mat() : read_colour(std::filesystem::path(path));
  m_nImageWidth = m_source.cols;
  m_nImageHeight = m_source.rows;
  // Stays 0 until SetPos works the scale out from the space the control is given.
  m_fScale = 0.0f;
  NeedUpdate();
}

int ImageControlEx2::GetImageWidth() const { return m_source.empty() || m_sPath.empty() ? -1 : m_source.cols; }
int ImageControlEx2::GetImageHeight() const { return m_source.empty() || m_sPath.empty() ? -1 : m_source.rows; }
int ImageControlEx2::GetShowImageWidth() const { return m_display.empty() || m_sPath.empty() ? -1 : m_display.cols; }
int ImageControlEx2::GetShowImageHeight() const { return m_display.empty() || m_sPath.empty() ? -1 : m_display.rows; }

// Without a picture this gives 0 x 0, whereas GetShowImageSize passes on the -1 of its two
// getters.
SIZE ImageControlEx2::GetImageSize() const {
  return m_source.empty() ? SIZE{0, 0} : SIZE{m_source.cols, m_source.rows};
}

SIZE ImageControlEx2::GetShowImageSize() const { return SIZE{GetShowImageWidth(), GetShowImageHeight()}; }

void ImageControlEx2::SetScale(float scale) {
  m_fScale = scale;
  if (m_source.empty()) return;
  const int w = static_cast<int>(m_nImageWidth * scale);
  const int h = static_cast<int>(m_nImageHeight * scale);
  if (w > 0 && h > 0) {
    cv::resize(m_source, m_scaled, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    m_display = m_scaled.clone();
  } else {
    // Reached when a side would shrink below one pixel; the picture is then shown at full size.
    m_display = m_source.clone();
  }
}

void ImageControlEx2::SetPageSize(int cx, int cy) {
  // Two zeros mean the picture's own size, so the picture has to be loaded before such a call.
  m_szPage = cx == 0 && cy == 0 ? SIZE{m_nImageWidth, m_nImageHeight} : SIZE{cx, cy};
}

void ImageControlEx2::SetNotify(HWND window, int value) {
  m_hNotifyWnd = window;
  m_nNotifyValue = value;
}

void ImageControlEx2::Invalidate() {
  // While the control is not interactive, repaint requests made through this class are dropped.
  if (IsInteractive()) CHorizontalLayoutUI::Invalidate();
}

void ImageControlEx2::PrintLayout() {
  if (m_scaled.empty() || m_pParent == nullptr) return;
  const SIZE space{m_pParent->GetFixedWidth(), m_pParent->GetFixedHeight()};
  cv::Mat layout = BuildPrintLayout(m_source, m_scaled, m_szPage, space, m_nFitMode, m_nAlignHor, m_nAlignVer);
  // An empty result leaves the display picture as it was.
  if (!layout.empty()) m_display = layout;
}

// Builds whatever the mode asks for, once. Most cases move the mode on before building, so a build
// that throws is not tried again at every paint; the exception also skips PostBuilt, and no
// message goes out. Modes without a case, those already built among them, return at once.
void ImageControlEx2::PrepareDisplay() {
  const int pending = m_nMode;
  switch (pending) {
    case kModePageLayout:
      m_nMode = pending + kBuilt;
      m_display = BuildPageLayout(m_source, m_scaled, m_fScale, m_szPage, m_crPageBackground, m_nFitMode, m_nAlignHor,
                                  m_nAlignVer);
      break;
    case kModeBand:
      m_nMode = pending + kBuilt;
      PlaceBand();
      break;
    case kModeBatchWatermark:
    case kModeEditorWatermark:
      m_nMode = pending + kBuilt;
      BuildWatermarkPreview();
      break;
    case kModePlain:
      m_nMode = pending + kBuilt;
      if (!m_scaled.empty()) m_display = m_scaled.clone();
      break;
    case kModePrintLayout:
      m_nMode = pending + kBuilt;
      PrintLayout();
      break;
    case kModeColourPreview:
      m_display = read_colour(std::filesystem::path(g_appPaths.tempFolder) / kColourPreviewFile);
      // Moved on only after the read, so a read that throws leaves the preview pending for the
      // next paint.
      m_nMode = pending + kBuilt;
      break;
    default: return;
  }
  PostBuilt();
}

void ImageControlEx2::PostBuilt() {
  if (m_hNotifyWnd != nullptr && m_nNotifyValue != 0) {
    // The message carries a bare pointer to this control, which the receiver may use only while
    // the control lives.
    win::post_message(m_hNotifyWnd, kMsgClipViewChanged, reinterpret_cast<WPARAM>(this), 0);
  }
}

void ImageControlEx2::PaintBkImage(QPainter& painter) {
  try {
    PrepareDisplay();
  } catch (const cv::Exception& error) {
    g_logger.LogError("[%s--%d]CV Exception Raised,ErrMsg = %s", "ImageControlEx2::PaintBkImage", __LINE__,
                      error.what());
  }
  if (m_display.empty() && m_sPath.empty()) {
    CHorizontalLayoutUI::PaintBkImage(painter);
    return;
  }
  RECT rect = m_rcItem;
  if (m_nImageInset > 0) {
    rect = RECT{rect.left + m_nImageInset, rect.top + m_nImageInset, rect.right - m_nImageInset,
                rect.bottom - m_nImageInset};
  }
  // The mode is tested after PrepareDisplay, so these values are compared with kBuilt already
  // added.
  if (is_plain_blit(m_nMode)) {
    DrawMatToDC(&painter, m_display, &rect);
  } else {
    PaintImage(painter, m_display, rect);
  }
  if (m_pBand != nullptr && m_pBand->IsVisible() && IsInteractive()) PaintBandOverlay(painter);
}

void ImageControlEx2::PaintImage(QPainter& painter, const cv::Mat& image, const RECT& rect) {
  if (image.empty()) return;
  RECT placed{};
  if (!PlaceInShadowFrame(rect, kShadowWidth, &placed)) return;
  const cv::Mat canvas =
      MakeSoftShadowCanvas(placed.right - placed.left, placed.bottom - placed.top, kShadowWidth, kShadowColor);
  // Reaches 10 pixels past the picture on each side: a picture placed at 200 x 300 gets an area of
  // 220 x 320. The canvas is drawn first so that the picture covers its middle.
  const RECT around{placed.left - kShadowWidth, placed.top - kShadowWidth, placed.right + kShadowWidth,
                    placed.bottom + kShadowWidth};
  DrawMatToDC(&painter, canvas, &around);
  DrawMatToDC(&painter, image, &placed);
}

RECT ImageControlEx2::ParentRect() const { return m_pParent != nullptr ? m_pParent->GetPos() : m_rcItem; }

void ImageControlEx2::SetCursorShape(dui::UiCursor cursor) {
  if (m_pManager != nullptr) m_pManager->SetCursor(cursor);
}

void ImageControlEx2::DoEvent(dui::TEventUI& event) {
  if (!IsInteractive()) {
    CHorizontalLayoutUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    // Kept from the base class, leaving the cursor to SetCursorShape.
    case dui::UIEVENT_SETCURSOR: return;
    case dui::UIEVENT_MOUSEHOVER:
      // The flag lets one hover through for each entry and one leave after it; repeats stop here.
      if (m_nHovering != 0) return;
      m_nHovering = 1;
      break;
    case dui::UIEVENT_MOUSELEAVE:
      if (m_nHovering == 0) return;
      m_nHovering = 0;
      break;
    case dui::UIEVENT_BUTTONDOWN: OnButtonDown(event); break;
    case dui::UIEVENT_BUTTONUP: OnButtonUp(event); break;
    case dui::UIEVENT_MOUSEMOVE:
      // A false result ends the event here. With no display picture the move goes straight to the
      // base class.
      if (!m_display.empty() && !HandleMouseMove(event)) return;
      break;
    case dui::UIEVENT_SCROLLWHEEL: ResizeWatermarkByWheel(event); break;
    default: break;
  }
  CHorizontalLayoutUI::DoEvent(event);
}
