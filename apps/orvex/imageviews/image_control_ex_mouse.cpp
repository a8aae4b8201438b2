// ImageControlEx: the mouse: panning, drawing the frame, its parts and cursors, the brush, the
// draw tools, and the floating selection's grab and drop.
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "controls/rubber_band.h"
#include "imageviews/image_control_ex.h"
#include "imageviews/rect_geometry.h"

namespace {

// Panning and brushing stop this close to the panel's edges.
constexpr int kEdgeMargin = 25;
constexpr DWORD kBrushMarkColour = 0xAC666666;
// The canvas drawing objects may cover; an object outside it is not worth a repaint.
constexpr RECT kDrawCanvas{0, 0, 12000, 10000};
constexpr DWORD kPenDash = 0;

// A negative amount would shrink the rectangle instead. With by = 5, {10, 10, 50, 40} becomes {5,
// 5, 55, 45}.
RECT inflated(const RECT& rect, int by) {
  return RECT{rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

// Null means all four edges are zero, not just an empty area: {50, 50, 50, 50} is not null.
// TrackFramePart returns such a rectangle when there is no edge to move.
bool is_null(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Shared edges count as inside, so a frame that fills the whole image still passes.
bool within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool is_mouse_event(int type) {
  return type == dui::UIEVENT_BUTTONDOWN || type == dui::UIEVENT_BUTTONUP || type == dui::UIEVENT_MOUSEMOVE;
}

void report_failed_grab(int result) {
  if (result == 0) std::printf("获的框选图像出错!\n");
}

// The brush cursor: a ring as large as the brush, dark with a light edge so it shows on any page.
QCursor brush_cursor(int diameter) {
  // The two spare pixels on each side leave room for the wide light pen. For a diameter of 20 the
  // pixmap is 24 wide, the ring runs from 2 to 22, and the hot spot at 12 is its centre.
  const int side = diameter + 4;
  QPixmap ring(side, side);
  ring.fill(Qt::transparent);
  QPainter painter(&ring);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawEllipse(QRectF(2, 2, diameter, diameter));
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(QRectF(2, 2, diameter, diameter));
  // Painting must end before the pixmap is handed to the cursor.
  painter.end();
  return QCursor(ring, side / 2, side / 2);
}

}  // namespace

// The band gets its chance first, then the three handlers, each of which ignores event types other
// than its own. Outside kModeRectangles, mouse presses, releases and moves stop here; OnMouseMove
// calls the base class itself where that is wanted.
void ImageControlEx::DoEvent(dui::TEventUI& event) {
  if (m_forwarding) return;
  ForwardToBand(event);
  if (m_mode != kModeRectangles) {
    OnButtonDown(event);
    OnButtonUp(event);
    OnMouseMove(event);
    if (is_mouse_event(event.Type)) return;
  }
  switch (event.Type) {
    // Inside the view the event is swallowed, so the base class cannot replace the cursor chosen
    // by the hit test or the tool.
    case dui::UIEVENT_SETCURSOR:
      if (!dui::PtInRect(m_rcItem, event.ptMouse)) dui::CHorizontalLayoutUI::DoEvent(event);
      return;
    case dui::UIEVENT_MOUSEHOVER:
      // m_armed says that a frame may be lifted, m_grabDone that it already has been. Hovering can
      // therefore arm the view again without causing a second lift of the same frame.
      if (m_armed == 0) {
        m_armed = 1;
        if ((m_mode == kModeFrameSelect || m_mode == kModeCut) && m_sizeLabel != nullptr) m_sizeLabel->SetText({});
      }
      break;
    case dui::UIEVENT_MOUSELEAVE: m_armed = 0; break;
    default: break;
  }
  dui::CHorizontalLayoutUI::DoEvent(event);
}

bool ImageControlEx::ForwardToBand(dui::TEventUI& event) {
  // Presses and moves inside the band reach the view through the band itself; those in its
  // grip just outside come to the view and are handed over, so the band's edges can be taken
  // from either side.
  if (!FrameVisible() || event.pSender == m_pRubberBand) return false;
  // The band is used without a null test from here on, so FrameVisible must be false when there is
  // no band.
  const bool in_grip = dui::PtInRect(inflated(m_pRubberBand->GetPos(), kFrameTolerance), event.ptMouse);
  bool forward = false;
  switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN: forward = in_grip; break;
    // Once the band is tracking it gets each move, even outside its grip, so a fast drag does not
    // lose it. Otherwise a move goes to it only while the view has no drag of its own.
    case dui::UIEVENT_MOUSEMOVE: forward = m_pRubberBand->IsTracking() || (in_grip && m_dragging == 0); break;
    case dui::UIEVENT_BUTTONUP: forward = m_pRubberBand->IsTracking(); break;
    default: break;
  }
  if (!forward) return false;
  // While the band handles the event, anything it sends back to this view is dropped at the top of
  // DoEvent, which prevents endless recursion.
  m_forwarding = true;
  m_pRubberBand->DoEvent(event);
  m_forwarding = false;
  return true;
}

// Works in two stages. A press on the picture records where the drag starts and which frame part
// is held; then, if no part is held, the press ends the current floating selection and prepares
// for a new one.
void ImageControlEx::OnButtonDown(dui::TEventUI& event) {
  if (event.Type != dui::UIEVENT_BUTTONDOWN || !IsEnabled()) return;
  const POINT point = event.ptMouse;
  const RECT parent = m_pParent != nullptr ? m_pParent->GetPos() : m_rcItem;
  const bool frame_mode = m_mode == kModeFrameSelect || m_mode == kModeCut;
  if (dui::PtInRect(parent, point) && dui::PtInRect(m_imageRect, point)) {
    if (frame_mode && m_pRubberBand != nullptr) {
      if (!m_pRubberBand->IsOwnVisible()) {
        m_pRubberBand->SetVisible(true);
        m_armed = 1;
      }
      m_heldPart = HitTestFrame(point.x, point.y);
    }
    if (m_mode != kModeRotate) m_dragging = 1;
    m_pressPoint = point;
    m_pressRect = m_paintedRect;
    if (frame_mode) {
      // The new frame starts with no area at the press point; DrawFrameTo gives it a size as the
      // mouse moves.
      m_drawnFrame = RECT{point.x, point.y, point.x, point.y};
      if (m_mode == kModeCut) m_modified = 1;
    }
    BeginDrawObject(point);
  }
  // A press on the frame or inside it keeps the selection floating. Going on would paste it and
  // hide the frame the user is about to move or resize.
  if (m_heldPart != kBandHitNone) return;
  // The order matters: a frame not yet lifted is lifted first, so that the commit has its pixels
  // to paste. Clearing m_grabDone comes last, which lets the next frame be lifted in turn.
  GrabIfArmed();
  if (m_mode == kModeFrameSelect) m_armed = 1;
  if (m_mode == kModeBrush && m_panEnabled == 0) m_brushStroke.push_back(point);
  CommitFloatingSelection();
  HideOverlays();
  m_grabDone = false;
}

// Lifts at most once until m_grabDone is cleared. The flag is set even when nothing was armed or
// the mode is a different one, so the repeated calls during a drag cost nothing.
void ImageControlEx::GrabIfArmed() {
  if (m_grabDone) return;
  if (m_mode == kModeFrameSelect && m_armed != 0) {
    g_lastGrabResult = GrabSelection();
    report_failed_grab(g_lastGrabResult);
    m_armed = 0;
  }
  m_grabDone = true;
}

void ImageControlEx::CommitFloatingSelection() {
  if (!m_selectionFile.empty()) ForgetSelectionFile();
  if (m_pRubberBand != nullptr) m_pRubberBand->SetBkImageFile(QString());
  if (!FrameVisible() || m_mode != kModeFrameSelect) return;
  // The frame is measured in view pixels and the selection in picture pixels, hence the division
  // by the scale: a frame 300 wide at scale 0.5 gives a selection 600 wide. The resize must come
  // before the paste, and a frame that rounds down to zero is not resized.
  if (!m_selection.empty() && m_scale > 0.0f) {
    const RECT frame = m_pRubberBand->GetPos();
    const int width = static_cast<int>((frame.right - frame.left) / m_scale);
    const int height = static_cast<int>((frame.bottom - frame.top) / m_scale);
    if (width > 0 && height > 0) ResizeSelection(width, height);
  }
  PasteSelectionAtFrame();
}

void ImageControlEx::OnMouseMove(dui::TEventUI& event) {
  if (event.Type != dui::UIEVENT_MOUSEMOVE) return;
  // The button may have been released where this view got no event, so the key state in the move
  // ends a stale drag.
  if ((event.wKeyState & dui::MK_LBUTTON) == 0) m_dragging = 0;
  const POINT point = event.ptMouse;
  if (m_working.GetImage() == nullptr || !dui::PtInRect(m_rcItem, point)) {
    dui::CHorizontalLayoutUI::DoEvent(event);
    return;
  }
  if (m_heldPart == kBandHitInside) {
    SetCursorShape(dui::UiCursor::Arrow);
  } else if (m_pRubberBand != nullptr) {
    if (dui::PtInRect(inflated(m_pRubberBand->GetPos(), kFrameTolerance), point) && m_dragging == 0) {
      dui::CHorizontalLayoutUI::DoEvent(event);
      return;
    }
    if (!m_pRubberBand->IsTracking()) SetToolCursor();
  } else {
    SetToolCursor();
  }
  if (m_drawState == 5) {
    if (auto* pen = dynamic_cast<CDrawPen*>(m_drawObject.get())) {
      pen->AddPoint(point.x, point.y);
      pen->UpdateBounds();
      InvalidateDrawObject();
    }
  }
  if (m_heldPart != kBandHitNone && m_dragging != 0) {
    GrabIfArmed();
    // The tracked rectangle is not stored. It sets the cursor and decides whether to repaint; a
    // null result, as for a held interior, asks for no repaint.
    const RECT tracked = TrackFramePart(point.x, point.y, m_heldPart);
    if (within(tracked, m_imageRect) && !is_null(tracked)) NeedUpdate();
    return;
  }
  if (m_dragging == 0) return;
  if ((m_mode != kModeFrameSelect && m_mode != kModeCut) || m_pRubberBand == nullptr) {
    const RECT parent = m_pParent != nullptr ? m_pParent->GetPos() : m_rcItem;
    // The comparison is strict: in a parent from 0 to 800, x must lie between 26 and 774 for
    // panning or brushing to go on.
    const bool clear_of_edges = point.x - parent.left > kEdgeMargin && parent.right - point.x > kEdgeMargin &&
                                point.y - parent.top > kEdgeMargin && parent.bottom - point.y > kEdgeMargin;
    if (clear_of_edges) {
      if (m_panEnabled != 0) {
        DragView(point);
        return;
      }
      if (m_mode == kModeBrush && dui::PtInRect(m_imageRect, point)) {
        AddBrushMark(point);
        m_brushStroke.push_back(point);
      }
    }
    dui::CHorizontalLayoutUI::DoEvent(event);
    return;
  }
  DrawFrameTo(point);
}

// The start point and rectangle are reset after each step, so dx and dy cover just the distance
// since the last move. Keeping the old point with the new rectangle would add the same distance
// again and again.
void ImageControlEx::DragView(POINT point) {
  const int dx = point.x - m_pressPoint.x;
  const int dy = point.y - m_pressPoint.y;
  const RECT moved{m_pressRect.left + dx, m_pressRect.top + dy, m_pressRect.right + dx, m_pressRect.bottom + dy};
  SetPos(moved);
  m_pressPoint = point;
  m_pressRect = moved;
  NeedParentUpdate();
}

// Dragging up or left gives reversed edges, so the rectangle is normalized before it is clipped to
// the image. Arming here is what lets the release lift the finished frame.
void ImageControlEx::DrawFrameTo(POINT point) {
  const RECT dragged = NormalizedRect(RECT{m_pressPoint.x, m_pressPoint.y, point.x, point.y});
  dui::IntersectRect(&m_drawnFrame, dragged, m_imageRect);
  if (!m_pRubberBand->IsOwnVisible()) m_pRubberBand->SetVisible(true);
  m_pRubberBand->SetPos(m_drawnFrame);
  StoreFrameRelativeRect();
  m_armed = 1;
  NeedUpdate();
}

void ImageControlEx::AddBrushMark(POINT point) {
  m_brushMarks.push_back(point);
  const int d = std::max(m_brushDiameter, 1);
  // The ring has a radius of d / 2 and a pen d wide, so its paint reaches d from the point. For d
  // = 20 the radius is 10 and the pen adds another 10.
  if (m_pManager != nullptr) m_pManager->Invalidate(RECT{point.x - d, point.y - d, point.x + d + 1, point.y + d + 1});
}

void ImageControlEx::PaintBrushMarks(QPainter& painter) {
  if (m_brushMarks.empty()) return;
  const int d = std::max(m_brushDiameter, 1);
  painter.save();
  painter.setPen(QPen(dui::ToQColor(kBrushMarkColour), d));
  painter.setBrush(Qt::NoBrush);
  for (const POINT& mark : m_brushMarks) painter.drawEllipse(QRect(mark.x - d / 2, mark.y - d / 2, d, d));
  painter.restore();
}

void ImageControlEx::OnButtonUp(dui::TEventUI& event) {
  if (event.Type != dui::UIEVENT_BUTTONUP) return;
  const POINT point = event.ptMouse;
  // A release that ends moving or resizing the frame lifts nothing: the frame already carries its
  // selection, and lifting again at the new place would replace it with what lies there.
  const bool frame_part_released = m_heldPart != kBandHitNone;
  m_dragging = 0;
  m_pressPoint = point;
  m_pressRect = m_paintedRect;
  m_heldPart = kBandHitNone;
  // In cut mode a release with no frame drawn selects the whole image.
  if (m_mode == kModeCut && m_pRubberBand != nullptr && is_null(m_pRubberBand->GetPos())) {
    m_pRubberBand->SetPos(m_imageRect);
    m_pRubberBand->SetVisible(true);
    m_frameLayoutRequested = 1;
  }
  // Capture is given up only if this view holds it, so another control's capture is left alone.
  if (m_pManager != nullptr && m_pManager->GetCapture() == this) m_pManager->SetCapture(nullptr);
  if (m_drawState == 5) {
    auto* pen = dynamic_cast<CDrawPen*>(m_drawObject.get());
    if (pen != nullptr) pen->AddPoint(point.x, point.y);
    if (pen == nullptr || pen->GetPoints().empty()) {
      m_drawObject.reset();
    } else {
      pen->UpdateBounds();
      InvalidateDrawObject();
    }
    m_drawState = 0;
  } else if (m_drawState == 7 && m_mode == kModeFrameSelect && m_armed != 0 && !frame_part_released) {
    g_lastGrabResult = GrabSelection();
    report_failed_grab(g_lastGrabResult);
    m_armed = 0;
    m_grabDone = true;
    if (m_pRubberBand != nullptr) m_grabFrame = m_pRubberBand->GetPos();
  }
  // The marks are just feedback during the stroke; the points in m_brushStroke are kept.
  if (!m_brushMarks.empty()) {
    m_brushMarks.clear();
    Invalidate();
  }
}

// Also sets the cursor to match the part, except for the interior. Corners are tested before edges
// because a point near a corner is near two edges as well.
int ImageControlEx::HitTestFrame(int x, int y) {
  if (m_pRubberBand == nullptr) return kBandHitNone;
  const RECT f = m_pRubberBand->GetPos();
  const auto near = [](int a, int b) { return std::abs(a - b) <= kFrameTolerance; };
  struct Corner {
    int x, y, part;
    dui::UiCursor cursor;
  };
  const Corner corners[4] = {{f.left, f.top, kBandHitTopLeft, dui::UiCursor::SizeNWSE},
                             {f.right, f.top, kBandHitTopRight, dui::UiCursor::SizeNESW},
                             {f.right, f.bottom, kBandHitBottomRight, dui::UiCursor::SizeNWSE},
                             {f.left, f.bottom, kBandHitBottomLeft, dui::UiCursor::SizeNESW}};
  for (const Corner& corner : corners) {
    if (near(x, corner.x) && near(y, corner.y)) {
      SetCursorShape(corner.cursor);
      return corner.part;
    }
  }
  // Being near an edge's coordinate is not enough, since that would match its whole line across
  // the view; the point must also lie within the widened frame.
  if (dui::PtInRect(inflated(f, kFrameTolerance), POINT{x, y})) {
    if (near(x, f.left)) return SetCursorShape(dui::UiCursor::SizeWE), kBandHitLeft;
    if (near(x, f.right)) return SetCursorShape(dui::UiCursor::SizeWE), kBandHitRight;
    if (near(y, f.top)) return SetCursorShape(dui::UiCursor::SizeNS), kBandHitTop;
    if (near(y, f.bottom)) return SetCursorShape(dui::UiCursor::SizeNS), kBandHitBottom;
  }
  if (dui::PtInRect(f, POINT{x, y})) return kBandHitInside;
  SetCursorShape(dui::UiCursor::Cross);
  return kBandHitNone;
}

RECT ImageControlEx::TrackFramePart(int x, int y, int part) {
  RECT r = m_pRubberBand != nullptr ? m_pRubberBand->GetPos() : RECT{};
  const RECT& image = m_imageRect;
  // Each moved edge is kept one pixel inside the image: with the image top at 100, a mouse at 80
  // gives 101. The edges not being held keep the band's position.
  const int top = std::max(y, image.top + 1);
  const int bottom = std::min(y, image.bottom - 1);
  const int left = std::max(x, image.left + 1);
  const int right = std::min(x, image.right - 1);
  switch (part) {
    case kBandHitTop: r.top = top, SetCursorShape(dui::UiCursor::SizeNS); break;
    case kBandHitBottom: r.bottom = bottom, SetCursorShape(dui::UiCursor::SizeNS); break;
    case kBandHitLeft: r.left = left, SetCursorShape(dui::UiCursor::SizeWE); break;
    case kBandHitRight: r.right = right, SetCursorShape(dui::UiCursor::SizeWE); break;
    case kBandHitTopLeft: r.left = left, r.top = top, SetCursorShape(dui::UiCursor::SizeNWSE); break;
    case kBandHitBottomRight: r.right = right, r.bottom = bottom, SetCursorShape(dui::UiCursor::SizeNWSE); break;
    case kBandHitBottomLeft: r.left = left, r.bottom = bottom, SetCursorShape(dui::UiCursor::SizeNESW); break;
    case kBandHitTopRight: r.right = right, r.top = top, SetCursorShape(dui::UiCursor::SizeNESW); break;
    case kBandHitInside: r = RECT{}, SetCursorShape(dui::UiCursor::SizeAll); break;
    default: r = RECT{}, SetCursorShape(dui::UiCursor::Cross); break;
  }
  return r;
}

void ImageControlEx::SetCursorShape(dui::UiCursor cursor) {
  if (m_pManager != nullptr) m_pManager->SetCursor(cursor);
}

void ImageControlEx::SetToolCursor() {
  // A brush in use needs a cursor of its own size, which is set on the widget directly. While
  // panning is enabled, brush mode falls through to the plain arrow.
  if (m_mode != kModeBrush || m_panEnabled != 0) {
    switch (m_mode) {
      case kModePan: SetCursorShape(dui::UiCursor::SizeAll); break;
      case kModeFrameSelect:
      case kModeCut: SetCursorShape(dui::UiCursor::Cross); break;
      default: SetCursorShape(dui::UiCursor::Arrow); break;
    }
    return;
  }
  QWidget* widget = m_pManager != nullptr ? m_pManager->GetPaintWidget() : nullptr;
  if (widget == nullptr) return;
  if (m_brushDiameter < 1) {
    SetCursorShape(dui::UiCursor::Arrow);
    return;
  }
  widget->setCursor(brush_cursor(m_brushDiameter));
}

// m_drawState records what the press began: 7 for a frame selection, 5 for a pen stroke, 6 for a
// shape, 0 for none. OnMouseMove and OnButtonUp act on 5, and OnButtonUp lifts a selection only in
// state 7.
void ImageControlEx::BeginDrawObject(POINT point) {
  switch (m_drawTool) {
    case 0:
      if (m_drawState == 0) m_drawState = 7;
      break;
    case 2:
    case 6:
    case 7: {
      auto pen = std::make_unique<CDrawPen>();
      pen->SetPen(m_penColor, 0, m_penWidth, 1.0f, kPenDash);
      pen->AddPoint(point.x, point.y);
      m_drawObject = std::move(pen);
      m_drawState = 5;
      break;
    }
    case 10:
    case 12:
    case 14:
    case 15:
    case 16: {
      // Indexed by tool number minus 10, so tool 14 reads entry 4, the ellipse. The zeros fill the
      // places of 11 and 13, which have no case here; a new case needs a matching entry.
      static constexpr int kShapeOfTool[] = {
          CDrawShape::kLine,    0, CDrawShape::kRectangle, 0, CDrawShape::kEllipse, CDrawShape::kRoundedRectangle,
          CDrawShape::kTriangle};
      auto shape =
          std::make_unique<CDrawShape>(kShapeOfTool[m_drawTool - 10], RECT{point.x, point.y, point.x, point.y});
      shape->SetStyle(m_penColor, m_penColor, m_penWidth, 0, 1.0f, 0);
      m_drawObject = std::move(shape);
      m_drawState = 6;
      break;
    }
    case 3:
    case 9: m_drawState = 0; return;
    default: m_drawState = 0; break;
  }
  m_drawStart = point;
}

void ImageControlEx::InvalidateDrawObject() {
  if (m_drawObject == nullptr) return;
  RECT area{};
  // The intersection serves only as a test. If the object, widened by 10 on each side, touches the
  // canvas, the whole control is repainted and not just that area.
  if (dui::IntersectRect(&area, inflated(NormalizedRect(*m_drawObject->GetRect()), 10), kDrawCanvas)) Invalidate();
}
