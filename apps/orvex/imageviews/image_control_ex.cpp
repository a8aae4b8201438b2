// ImageControlEx: identity, loading, modes, overlays, painting, geometry and zoom.
#include "imageviews/image_control_ex.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <win/text.h>

#include "batch_processing.h"
#include "controls/rubber_band.h"
#include "imageviews/image_painting.h"
#include "imageviews/multiple_rect_control.h"
#include "imageviews/rect_geometry.h"
#include "page_list.h"

// Holds a page as a working picture and a base picture and paints the working one with a selection
// frame, its label and corner buttons on top. A load lets the base share the working picture's
// pixels, so a change in place has to go through OwnWorkingImage first. Each paint records where
// the picture landed in m_imageRect, and the frame's conversions to picture pixels and to
// fractions of the page are measured against it, so they are only as fresh as the last paint.
// Zooming sets a new view rectangle and marks the frame, which the next paint puts back from its
// stored fractions.
int g_lastGrabResult = 0;

namespace {

constexpr DWORD kBorderColour = 0xFF20232D;
constexpr DWORD kShadowColour = 0xFFE0E0E0;
constexpr DWORD kFrameInnerColour = 0xFFFFFFFF;
constexpr QRgb kFrameAccent = 0xFFFFA302;
// Frames whose shorter side is under this have no corner buttons and a finer dash.
constexpr int kCornerButtonsFrom = 2 * ImageControlEx::kCornerSize - 12;
constexpr int kSmallestLabelledSide = 5;
const QString kMultipleRectName = QStringLiteral("MultipleRectControl");

std::filesystem::path path_of(const std::u16string& path) { return std::filesystem::path(win::utf16_to_utf8(path)); }

// Right and bottom lie one past the last pixel, so no 1 is added. A rectangle drawn backwards
// gives a negative result, which callers clamp or pass through abs where it matters.
int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// Places a floating overlay so that its parent's next layout keeps it there.
void place(dui::CControlUI* control, const RECT& rect) {
  if (control == nullptr) return;
  if (control->IsFloat() && control->GetParent() != nullptr) {
    const RECT parent = control->GetParent()->GetPos();
    // The fixed position counts from the parent's corner while SetPos below takes the rectangle as
    // it is: with the parent's left at 100 and rect.left at 130, the stored x is 30.
    control->SetFixedXY(SIZE{rect.left - parent.left, rect.top - parent.top});
    control->SetFixedWidth(std::max(0, width_of(rect)));
    control->SetFixedHeight(std::max(0, height_of(rect)));
  }
  control->SetPos(rect);
}

void show(dui::CControlUI* control, bool visible) {
  // Painting calls this on every pass, so a state that already matches is left alone.
  if (control != nullptr && control->IsOwnVisible() != visible) control->SetVisible(visible);
}

}  // namespace

ImageControlEx::ImageControlEx(IImageControlExOwner* owner) : m_owner(owner) {}

ImageControlEx::ImageControlEx() = default;

ImageControlEx::~ImageControlEx() { ForgetSelectionFile(); }

QString ImageControlEx::GetClass() const { return QStringLiteral("ImageControlExUI"); }

void* ImageControlEx::GetInterface(const QString& name) {
  if (name == u"ImageControlEx") return this;
  // The cast is needed because IRubberBandView is the second base and lies at another address than
  // the object; the caller casts the void pointer straight back to that interface.
  if (name == QLatin1String(kRubberBandViewInterface)) return static_cast<IRubberBandView*>(this);
  return dui::CHorizontalLayoutUI::GetInterface(name);
}

UINT ImageControlEx::GetControlFlags() const { return dui::UIFLAG_SETCURSOR; }

// Both pictures are dropped before the load, so a file that fails leaves the view empty instead of
// showing the previous page.
bool ImageControlEx::LoadBoth(const std::u16string& path) {
  m_working.Destroy();
  m_base.Destroy();
  return m_working.Load(path_of(path), -1) && BaseFromWorking();
}

bool ImageControlEx::HoldBoth(DecodedImage decoded) {
  m_working.Destroy();
  m_base.Destroy();
  return m_working.Take(std::move(decoded), -1) && BaseFromWorking();
}

// A picture loaded afresh: the edits start again from it.
bool ImageControlEx::BaseFromWorking() {
  m_steps.Clear();
  m_loadedSize = cv::Size();
  if (m_working.GetImage() == nullptr) return false;
  m_loadedSize = m_working.GetImage()->size();
  // One decode, and no copy until the working picture is changed in place.
  m_base.Share(m_working);
  // SetImageFile reports the channel count from the base, so it is carried over along with the
  // pixels.
  m_base.loadedChannels = m_working.loadedChannels;
  return true;
}

cv::Mat* ImageControlEx::OwnWorkingImage() {
  cv::Mat* image = m_working.GetImage();
  // A null u means the matrix does not own counted memory, and a count above 1 means another
  // matrix uses the same pixels. Either way a write would reach data that is not this picture's
  // alone, so it is cloned. After a load the base holds the second reference, so the first edit in
  // place copies and later ones need not.
  if (image != nullptr && (image->u == nullptr || image->u->refcount > 1)) *image = image->clone();
  return image;
}

int ImageControlEx::SetImageFile(const std::u16string& path) {
  // Set before loading, so the name stays even when 0 is returned and ReloadImage tries the same
  // file again.
  m_imageFile = path;
  try {
    if (!LoadBoth(path)) {
      Invalidate();
      return 0;
    }
  } catch (...) {
    m_working.Destroy();
    m_base.Destroy();
    return 0;
  }
  SetVisible(true);
  Invalidate();
  return m_base.loadedChannels;
}

void ImageControlEx::LoadImageFile(const std::u16string& path) {
  try {
    LoadBoth(path);
  } catch (...) {
    m_working.Destroy();
    m_base.Destroy();
  }
  NeedUpdate();
  Invalidate();
}

void ImageControlEx::ReloadImage() { LoadImageFile(m_imageFile); }

void ImageControlEx::ReloadShowImage() {
  // A file that cannot be read now leaves the base image as it was.
  if (!m_base.Load(path_of(m_imageFile), -1)) return;
  m_steps.Clear();
  const int width = m_base.Width();
  const int height = m_base.Height();
  const int current = g_nCurrentPage.load();
  // Tested before the cast below, where a negative index would turn into a huge std::size_t.
  if (current < 0) return;
  g_vecImageUnits.edit(static_cast<std::size_t>(current), [&](ImageUnitCells& page) {
    // The current page may by now be another file than the one shown here; its record must not
    // receive this picture's size.
    if (page.filePath != m_imageFile) return;
    page.width = width;
    page.height = height;
  });
}

// LoadImageFile leaves m_imageFile alone, so a ReloadImage after this brings the page's own file
// back.
void ImageControlEx::ShowSourceImage() { LoadImageFile(m_sourceFile); }

int ImageControlEx::GetImageWidth() const {
  return m_imageFile.empty() || m_working.GetImage() == nullptr ? -1 : m_working.Width();
}

int ImageControlEx::GetImageHeight() const {
  return m_imageFile.empty() || m_working.GetImage() == nullptr ? -1 : m_working.Height();
}

// Only the rectangle and pan modes switch the rectangles control on or off; other modes leave it
// as it was. Setting the same mode twice makes the previous mode equal to the current one.
void ImageControlEx::SetMode(int mode) {
  m_previousMode = m_mode;
  m_mode = mode;
  auto* rects = dynamic_cast<CMultipleRectControl*>(FindSubControl(kMultipleRectName));
  if (rects == nullptr) return;
  if (mode == kModeRectangles) rects->SetActive(1);
  if (mode == kModePan) rects->SetActive(0);
}

void ImageControlEx::SetRubberBand(RubberBandControl* band) {
  if (band != nullptr) m_pRubberBand = band;
}

void ImageControlEx::SetSizeLabel(dui::CLabelUI* label) {
  if (label != nullptr) m_sizeLabel = label;
}

// Each pointer is taken on its own, so one call can replace a single control and keep the other
// two.
void ImageControlEx::SetClipButtons(dui::CButtonUI* confirm, dui::CButtonUI* cancel, dui::CControlUI* bar) {
  if (confirm != nullptr) m_confirmButton = confirm;
  if (cancel != nullptr) m_cancelButton = cancel;
  if (bar != nullptr) m_clipBar = bar;
}

void ImageControlEx::CreateCornerButtons() {
  if (m_cornerLayout != nullptr) return;
  static const char16_t* const kNames[4] = {u"LefTop_Pic", u"RightTop_Pic", u"LefBottom_Pic", u"RightBottom_Pic"};
  static const char16_t* const kImages[4] = {u"../corner_leftTop.png", u"../corner_righttop.png",
                                             u"../corner_leftdown.png", u"../corner_rightdown.png"};
  m_cornerLayout = new dui::CVerticalLayoutUI;
  m_cornerLayout->SetFloat(true);
  m_cornerLayout->SetMouseEnabled(false);
  for (int row = 0; row < 2; ++row) {
    m_cornerRows[row] = new dui::CHorizontalLayoutUI;
    m_cornerLayout->Add(m_cornerRows[row]);
    for (int column = 0; column < 2; ++column) {
      // Index 0 to 3 runs top left, top right, bottom left, bottom right: row 1, column 0 gives 2.
      // PlaceCornerLayout pads the buttons by these numbers, so the order must stay.
      const int i = 2 * row + column;
      auto* button = new dui::CButtonUI;
      button->SetName(QString::fromUtf16(kNames[i]));
      button->SetFixedWidth(kCornerSize);
      button->SetFixedHeight(kCornerSize);
      button->SetNormalImage(QString::fromUtf16(kImages[i]));
      button->SetMouseEnabled(false);
      m_cornerButtons[i] = button;
      m_cornerRows[row]->Add(button);
    }
  }
  // Stays hidden until a paint finds a frame large enough for the buttons and PlaceCornerLayout
  // shows them.
  m_cornerLayout->SetVisible(false);
  Add(m_cornerLayout);
}

void ImageControlEx::RemoveCornerButtons() {
  if (m_cornerLayout == nullptr) return;
  // Removing the layout deletes its rows and their buttons with it.
  Remove(m_cornerLayout);
  m_cornerLayout = nullptr;
  std::fill(std::begin(m_cornerRows), std::end(m_cornerRows), nullptr);
  std::fill(std::begin(m_cornerButtons), std::end(m_cornerButtons), nullptr);
}

bool ImageControlEx::FrameVisible() const { return m_pRubberBand != nullptr && m_pRubberBand->IsOwnVisible(); }

void ImageControlEx::HideOverlays() {
  using Controls = std::initializer_list<dui::CControlUI*>;
  for (dui::CControlUI* control :
       Controls{m_sizeLabel, m_confirmButton, m_cancelButton, m_pRubberBand, m_clipBar, m_cornerLayout}) {
    show(control, false);
  }
  // The band, bar, label and corners also lose their rectangles, so showing one again does not
  // bring back the last frame's place. The two buttons are only hidden.
  for (dui::CControlUI* control : Controls{m_pRubberBand, m_clipBar, m_sizeLabel, m_cornerLayout})
    place(control, RECT{});
  if (m_sizeLabel != nullptr) m_sizeLabel->SetText(QString());
}

void ImageControlEx::HideSelectionFrame() {
  // Does nothing outside the two modes that use the frame. Within them it also clears m_modified,
  // so a caller that needs that flag must read it first.
  if (m_mode != kModeFrameSelect && m_mode != kModeCut) return;
  HideOverlays();
  m_heldPart = kBandHitNone;
  m_modified = 0;
}

SIZE ImageControlEx::ViewportSize() const {
  if (m_owner != nullptr) {
    RECT panel{};
    return m_owner->GetImagePanelRect(&panel);
  }
  if (m_pParent != nullptr) return SIZE{m_pParent->GetWidth(), m_pParent->GetHeight()};
  return SIZE{GetWidth(), GetHeight()};
}

void ImageControlEx::SetPos(RECT rc, bool needInvalidate) {
  dui::CHorizontalLayoutUI::SetPos(rc, needInvalidate);
  // The view floats in its panel: its next layout keeps where zoom and panning put it.
  if (IsFloat() && m_pParent != nullptr) {
    const RECT parent = m_pParent->GetPos();
    m_cXY = SIZE{m_rcItem.left - parent.left, m_rcItem.top - parent.top};
    m_cxyFixed = SIZE{width_of(m_rcItem), height_of(m_rcItem)};
  }
  // The rectangles control covers the view exactly, so it has to follow each move and zoom.
  if (dui::CControlUI* rects = FindSubControl(kMultipleRectName)) rects->SetPos(m_rcItem, needInvalidate);
}

// Keeps the point's share of the width and height the same. With the view from 100 to 300, x = 150
// and factor 2, fx is 0.25 and the new width 400, so left becomes 150 - 100 = 50 and x still lies
// a quarter of the way in.
bool ImageControlEx::ZoomAt(float factor, int x, int y) {
  const RECT r = m_rcItem;
  if (!dui::PtInRect(r, POINT{x, y}) || m_working.GetImage() == nullptr || m_base.GetImage() == nullptr) return false;
  if (width_of(r) <= 0 || height_of(r) <= 0) return false;
  const float width = static_cast<float>(width_of(r));
  const float height = static_cast<float>(height_of(r));
  const float fx = (x - r.left) / width;
  const float fy = (y - r.top) / height;
  const float W = width * factor;
  const float H = height * factor;
  // Written as a negated test so that a NaN factor is refused too; it must come before the
  // conversions to int below.
  if (!(W >= kSmallestZoomedSide && H >= kSmallestZoomedSide && W <= kLargestZoomedSide && H <= kLargestZoomedSide))
    return false;
  RECT zoomed;
  zoomed.left = static_cast<int>(x - W * fx);
  zoomed.top = static_cast<int>(y - H * fy);
  zoomed.right = zoomed.left + static_cast<int>(W);
  zoomed.bottom = zoomed.top + static_cast<int>(H);
  // The next paint then moves the frame to the same place on the zoomed page. Without the mark the
  // frame would keep its old view coordinates.
  if (m_pRubberBand != nullptr && m_replaceFrame == 0) m_replaceFrame = 1;
  SetPos(zoomed);
  return true;
}

// One scale, taken from the widths, serves both axes. A 1000-pixel picture drawn 500 wide gives
// 0.5, so a frame 100 pixels in from the picture's left and 50 wide becomes x = 200, width 100.
// The result is not clipped to the picture. When no scale can be worked out, m_scale keeps its
// last value.
cv::Rect ImageControlEx::GetSelectionInImage() {
  if (m_pRubberBand == nullptr || m_working.Width() == 0) return {};
  const float scale = static_cast<float>(width_of(m_imageRect)) / static_cast<float>(m_working.Width());
  if (!(scale > 0.0f)) return {};
  m_scale = scale;
  const RECT frame = m_pRubberBand->GetPos();
  return cv::Rect(static_cast<int>((frame.left - m_imageRect.left) / scale),
                  static_cast<int>((frame.top - m_imageRect.top) / scale), static_cast<int>(width_of(frame) / scale),
                  static_cast<int>(height_of(frame) / scale));
}

void ImageControlEx::StoreFrameRelativeRect() {
  if (m_pRubberBand == nullptr) return;
  const RECT f = NormalizedRect(m_pRubberBand->GetPos());
  const float w = static_cast<float>(width_of(m_imageRect));
  const float h = static_cast<float>(height_of(m_imageRect));
  // Without a painted picture there is nothing to divide by, and the earlier fractions stay.
  // Otherwise a frame 100 pixels into a 400-pixel picture and 200 wide is stored as 0.25 and 0.5.
  if (w <= 0.0f || h <= 0.0f) return;
  m_relativeFrame[0] = (f.left - m_imageRect.left) / w;
  m_relativeFrame[1] = (f.top - m_imageRect.top) / h;
  m_relativeFrame[2] = width_of(f) / w;
  m_relativeFrame[3] = height_of(f) / h;
}

void ImageControlEx::PaintBkImage(QPainter& painter) {
  if (m_imageFile.empty() || is_batch_processing()) {
    dui::CHorizontalLayoutUI::PaintBkImage(painter);
    return;
  }
  RECT s = m_rcItem;
  m_paintedRect = s;
  const SIZE viewport = ViewportSize();
  // A view that fills the viewport both ways is drawn edge to edge; a smaller one gets the border
  // and shadow.
  if (width_of(s) >= viewport.cx && height_of(s) >= viewport.cy) {
    if (const cv::Mat* image = m_working.GetImage()) {
      // Right and bottom name the last pixel here, not the one after it: a view from 0 to 800 is
      // passed as 0 to 799.
      const RECT inclusive{s.left, s.top, s.right - 1, s.bottom - 1};
      DrawMatToDC(&painter, *image, &inclusive);
    }
  } else {
    PaintImage(painter, &m_working, &s, 0, kBorderColour, kShadowWidth, kShadowColour);
  }
  // Has to precede the frame code below, which measures against m_imageRect. PaintImage gets s by
  // address, so the value is taken after it has run.
  m_imageRect = s;

  if (m_frameLayoutRequested != 0 && m_pRubberBand != nullptr) {
    m_frameLayoutRequested = 0;
    StoreFrameRelativeRect();
    GetSelectionInImage();
  }
  if (FrameVisible()) {
    // Turns the stored fractions back into view coordinates: a picture starting at 50 and 800 wide
    // puts a fraction of 0.25 at 250. The pixel selection and m_scale are then taken again.
    if (m_replaceFrame != 0) {
      const float w = static_cast<float>(width_of(s));
      const float h = static_cast<float>(height_of(s));
      const int left = static_cast<int>(s.left + w * m_relativeFrame[0]);
      const int top = static_cast<int>(s.top + h * m_relativeFrame[1]);
      m_pRubberBand->SetPos(RECT{left, top, left + static_cast<int>(w * m_relativeFrame[2]),
                                 top + static_cast<int>(h * m_relativeFrame[3])});
      m_replaceFrame = 0;
      GetSelectionInImage();
    }
    PaintSelectionFrame(painter);
    m_pRubberBand->SetLimitRect(s.left, s.top, s.right, s.bottom);
  } else {
    show(m_cornerLayout, false);
  }
  PaintBrushMarks(painter);
}

void ImageControlEx::PaintSelectionFrame(QPainter& painter) {
  const RECT f = m_pRubberBand->GetPos();
  const int width = width_of(f);
  const int height = height_of(f);
  // A frame this thin gets neither label nor outline, as happens while a drag is just starting.
  if (width < kSmallestLabelledSide || height < kSmallestLabelledSide) {
    if (m_sizeLabel != nullptr) m_sizeLabel->SetText(QString());
    show(m_clipBar, false);
    return;
  }
  if (m_sizeLabel != nullptr) {
    m_sizeLabel->SetText(QStringLiteral("%1 x %2").arg(width).arg(height));
    place(m_sizeLabel, RECT{f.left + 2, f.top + height - 30, f.left + 102, f.top + height - 5});
  }
  const int shorter = std::min(std::abs(width), std::abs(height));
  // The limit is 2 x 23 - 12 = 34: a shorter side of 33 counts as small, 34 gets the corner
  // buttons.
  const bool small = shorter < kCornerButtonsFrom;
  // Qt measures dashes in pen widths: 2.5 x 2 on, 1.5 x 2 off is the 5 on, 3 off of a 2-pixel pen.
  const QVector<qreal> dashes = small ? QVector<qreal>{2.5, 1.5} : QVector<qreal>{4.0, 2.0};
  const qreal radius = (small ? 10 : 8) / 2.0;
  const RECT outline{f.left - 1, f.top - 1, f.right + 2, f.bottom + 2};
  // The solid line goes down first, so it shows through the gaps of the dashed line drawn over it.
  dui::CRenderEngine::DrawRect(painter, outline, 2, kFrameInnerColour);
  // Flat caps keep the dash lengths true; square caps would add a pixel at each end of a dash and
  // nearly close a 3-pixel gap.
  QPen pen(QColor::fromRgb(kFrameAccent), 2, Qt::CustomDashLine, Qt::FlatCap);
  pen.setDashPattern(dashes);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(outline.left, outline.top, width_of(outline), height_of(outline)), radius, radius);
  // Gives the painter its old pen and brush back, as the brush marks are painted after this.
  painter.restore();
  PlaceCornerLayout(f, shorter);
}

void ImageControlEx::PlaceCornerLayout(const RECT& f, int shorter) {
  if (m_cornerLayout == nullptr) return;
  if (width_of(f) < 1 || shorter < kCornerButtonsFrom) {
    show(m_cornerLayout, false);
    return;
  }
  const RECT area{f.left - 5, f.top - 4, f.right + 6, f.bottom + 6};
  // Pushes the right-hand buttons across and the lower ones down. A frame of 100 x 80 gives an
  // area of 111 x 90, so across is 111 - 46 - 2 = 63 and down is 45 - 23 - 2 = 20: two buttons and
  // the gap take 109 of the 111 pixels.
  const int across = std::abs(width_of(area) - 2 * kCornerSize - 2);
  const int down = std::abs(height_of(area) / 2 - kCornerSize - 2);
  m_cornerButtons[1]->SetPadding(RECT{across, 0, 0, 0});
  m_cornerButtons[2]->SetPadding(RECT{0, down, 0, 0});
  m_cornerButtons[3]->SetPadding(RECT{across, down, 0, 0});
  place(m_cornerLayout, area);
  show(m_cornerLayout, true);
}
