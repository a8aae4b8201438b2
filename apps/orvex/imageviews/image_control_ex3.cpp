// ImageControlEx3: loading, drawing and editing the outline of a spread in edge mode.
#include "imageviews/image_control_ex3.h"

#include <win/text.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "image_operations.h"
#include "imageviews/image_painting.h"
#include "imageviews/page_edges.h"
#include "public_data.h"
#include "foundation/picture_files.h"

namespace {

// The fourth component is ignored by three-channel images.
const cv::Scalar kOutlineColour(58, 151, 255, 20);
constexpr int kSquareHalf = 5;
constexpr int kCircleRadius = 5;

cv::Point2f as_cv(JW_Point2f point) { return {point.x, point.y}; }

cv::Point rounded(JW_Point2f point) {
  return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
}

// Keeps a stored point count within its fixed array, so a negative or too large count cannot send
// a loop outside it.
int clamped_count(int count, int capacity) { return std::clamp(count, 0, capacity); }

}  // namespace

ImageControlEx3::ImageControlEx3() = default;

ImageControlEx3::ImageControlEx3(IEdgeViewOwner& owner) : m_owner(&owner) {}

ImageControlEx3::~ImageControlEx3() = default;

QString ImageControlEx3::GetClass() const { return QStringLiteral("ImageControlEx3UI"); }

void* ImageControlEx3::GetInterface(const QString& name) {
  if (name == u"ImageControlEx3") return this;
  return dui::CHorizontalLayoutUI::GetInterface(name);
}

UINT ImageControlEx3::GetControlFlags() const { return dui::UIFLAG_SETCURSOR; }

// Drags and hover tracking in edge mode run only in the kEditing state set here. The outline and
// the part being re-entered stay as they are.
void ImageControlEx3::BeginEditing() {
  m_editState = kEditing;
  m_handleState = 0;
  m_modified = 0;
  m_selectedPart = 0;
}

// Has to come before LoadPage, which derives the display scale from these two values; it does not
// rescale a page already loaded.
void ImageControlEx3::SetViewSize(int width, int height) {
  m_viewWidth = width;
  m_viewHeight = height;
}

// On success this renews m_source and m_display but not m_working, so the new page shows only
// after a draw call such as DrawEdges.
void ImageControlEx3::LoadPage(const std::u16string& imageFile) {
  m_imageFile = imageFile;
  std::error_code error;
  const std::filesystem::path path = win::utf16_to_utf8(imageFile);
  if (imageFile.empty() || !std::filesystem::is_regular_file(path, error)) {
    m_source.release();
    m_working.release();
    m_display.release();
    // m_result is shared with the worker that runs the result operations, so it is touched only
    // under its mutex.
    std::lock_guard lock(m_resultMutex);
    m_result.release();
    return;
  }
  m_sourcePath = imageFile;
  m_source = ReadColourPicture(path);
  // An unreadable picture stops here, before its zero size would be used as a divisor.
  if (m_source.empty()) {
    m_working.release();
    m_display.release();
    return;
  }
  // The smaller ratio fits the whole page into the view: a 3000 x 3200 source in a 600 x 800 view
  // gives min(0.2, 0.25) = 0.2, so the display copy is 600 x 640.
  m_displayScale = std::min(static_cast<float>(m_viewWidth) / static_cast<float>(m_source.cols),
                            static_cast<float>(m_viewHeight) / static_cast<float>(m_source.rows));
  if (m_editMode == kEditEdges) {
    // Zeroed first so that whatever the detection does not fill reads as zero and not as the
    // previous page's outline.
    std::memset(&m_edges, 0, sizeof m_edges);
    JW_DetectEdge4UnfoldPage_W(m_sourcePath.c_str(), &m_edges);
    // The detection reads the source file, while drawing and dragging work in display pixels, so
    // the outline is scaled down once here.
    ScaleEdgeSet(m_edges, m_displayScale);
    // This copy must follow the scaling: RestoreDetectedEdges puts it back into m_edges without
    // converting it.
    std::memcpy(&m_detected, &m_edges, sizeof m_edges);
  }
  const cv::Size size(static_cast<int>(static_cast<float>(m_source.cols) * m_displayScale),
                      static_cast<int>(static_cast<float>(m_source.rows) * m_displayScale));
  // Truncation can bring the short side of a very narrow page to 0, a size cv::resize rejects.
  if (size.width < 1 || size.height < 1) {
    m_display.release();
    return;
  }
  cv::resize(m_source, m_display, size, 0, 0, cv::INTER_AREA);
}

// Each call starts from a fresh clone of m_display, so outlines drawn earlier vanish and m_display
// itself stays unmarked. Call it after changing m_edges or the selected part; it ends by
// requesting a repaint through UpdateScale.
void ImageControlEx3::DrawEdges() {
  if (m_display.empty()) return;
  m_working = m_display.clone();
  // The selected part is drawn 2 pixels thick, the others 1.
  const auto width = [this](unsigned part) { return m_selectedPart == static_cast<int>(part) ? 2 : 1; };
  for (unsigned part : {kEdgeMiddleLine, kEdgeLeftLine, kEdgeRightLine}) {
    const JW_Point2f* line = EdgeLineOf(m_edges, part);
    if (IsLineMissing(line)) continue;
    DrawDottedLine(m_working, as_cv(line[0]), as_cv(line[1]), kOutlineColour, width(part), kLineSolid);
  }
  std::vector<cv::Point> polyline;
  // The visible curve runs through CurvePts, the computed points; the control points in CtrlPts
  // appear further down as handles, for the selected part only.
  for (unsigned part : {kEdgeTopRight, kEdgeTopLeft, kEdgeBottomLeft, kEdgeBottomRight}) {
    const EdgeCurve* curve = EdgeCurveOf(m_edges, part);
    const int count = clamped_count(curve->CurveCnt, static_cast<int>(std::size(curve->CurvePts)));
    polyline.clear();
    for (int i = 0; i < count; ++i) polyline.push_back(rounded(curve->CurvePts[i]));
    if (polyline.size() > 1) cv::polylines(m_working, polyline, false, kOutlineColour, width(part), cv::LINE_AA);
  }
  // The lookup yields null when the code is not a line's, and the curve lookup is tried next. A
  // selection that is neither gets no handles.
  if (const JW_Point2f* line = EdgeLineOf(m_edges, static_cast<unsigned>(m_selectedPart))) {
    for (int i = 0; i < 2; ++i) {
      const cv::Point centre = rounded(line[i]);
      cv::rectangle(m_working, centre - cv::Point(kSquareHalf, kSquareHalf),
                    centre + cv::Point(kSquareHalf, kSquareHalf), kOutlineColour, 1, cv::LINE_AA);
    }
  } else if (const EdgeCurve* curve = EdgeCurveOf(m_edges, static_cast<unsigned>(m_selectedPart))) {
    const int count = clamped_count(curve->CPCnt, static_cast<int>(std::size(curve->CtrlPts)));
    for (int i = 0; i < count; ++i) {
      if (!IsPointUnset(curve->CtrlPts[i])) {
        cv::circle(m_working, rounded(curve->CtrlPts[i]), kCircleRadius, kOutlineColour, 1, cv::LINE_AA);
      }
    }
  }
  UpdateScale();
}

// Stores how many image pixels one window pixel covers: an 800 pixel wide image in a 400 pixel
// wide control gives 2, so a pointer 50 pixels from the left edge maps to column 100. With an
// empty control or image the old factors stay.
void ImageControlEx3::UpdateScale() {
  const int width = m_rcItem.right - m_rcItem.left;
  const int height = m_rcItem.bottom - m_rcItem.top;
  if (width > 0 && height > 0 && !m_working.empty()) {
    m_pointerScaleX = static_cast<float>(m_working.cols) / static_cast<float>(width);
    m_pointerScaleY = static_cast<float>(m_working.rows) / static_cast<float>(height);
  }
  Invalidate();
}

// A cleared part becomes the one that AddEdgePoint fills with the next presses; if nothing was
// cleared, no part is open for re-entry. The picture is not redrawn here.
void ImageControlEx3::ClearEdge(unsigned part) {
  m_reentryPart = ClearEdgePart(m_edges, part) ? static_cast<int>(part) : 0;
}

// Part 0 restores the whole outline, ends a re-entry, resets the modified flag and redraws.
// Another code restores that part alone and leaves the flag, the re-entry and the redrawing to the
// caller.
void ImageControlEx3::RestoreDetectedEdges(int part) {
  if (part == 0) {
    std::memcpy(&m_edges, &m_detected, sizeof m_edges);
    m_reentryPart = 0;
    m_modified = 0;
    DrawEdges();
    return;
  }
  RestoreEdgePart(m_edges, m_detected, static_cast<unsigned>(part));
}

// With the mode back at kEditNone, DoEvent hands events to the base class again.
void ImageControlEx3::ExitEditing() {
  m_editMode = kEditNone;
  m_source.release();
  m_working.release();
  m_display.release();
  std::lock_guard lock(m_resultMutex);
  m_result.release();
}

int ImageControlEx3::GetImageWidth() const { return m_working.empty() ? -1 : m_working.cols; }

int ImageControlEx3::GetImageHeight() const { return m_working.empty() ? -1 : m_working.rows; }

cv::Mat ImageControlEx3::GetPreviewImage() const {
  std::lock_guard lock(m_resultMutex);
  // Copying a cv::Mat shares its pixels, so a clone made under the lock gives the caller an image
  // that later results cannot change.
  return m_result.clone();
}

void ImageControlEx3::SetDisplayImage(const cv::Mat& image) { m_working = image.clone(); }

void ImageControlEx3::PaintBkImage(QPainter& painter) {
  if (m_working.empty() && m_imageFile.empty()) {
    dui::CHorizontalLayoutUI::PaintBkImage(painter);
    return;
  }
  // The destination is inclusive.
  const RECT destination{m_rcItem.left, m_rcItem.top, m_rcItem.left + GetWidth() - 1, m_rcItem.top + GetHeight() - 1};
  DrawMatToDC(&painter, m_working, &destination);
}

void ImageControlEx3::SetShownCursor(dui::UiCursor cursor) {
  SetCursor(cursor);
  // The control's own cursor is set in either case; the manager is told as well once the control
  // is attached to one.
  if (m_pManager != nullptr) m_pManager->SetCursor(cursor);
}

// Relies on the factors from UpdateScale, so they must match the present control rectangle and
// working image.
JW_Point2f ImageControlEx3::ToDisplay(POINT point) const {
  return JW_Point2f{static_cast<float>(point.x - m_rcItem.left) * m_pointerScaleX,
                    static_cast<float>(point.y - m_rcItem.top) * m_pointerScaleY};
}

bool ImageControlEx3::InParent(POINT point) const {
  const dui::CControlUI* parent = GetParent();
  // A view without a parent counts every point as inside.
  return parent == nullptr || dui::PtInRect(parent->GetPos(), point);
}

// Only a real change of the hover state reaches the base class; a repeated hover or leave is
// swallowed. False means the event was neither of the two and the caller still has to handle it.
bool ImageControlEx3::Hovering(dui::TEventUI& event) {
  if (event.Type == dui::UIEVENT_MOUSEHOVER) {
    if (m_hovering != 0) return true;
    m_hovering = 1;
  } else if (event.Type == dui::UIEVENT_MOUSELEAVE) {
    if (m_hovering == 0) return true;
    m_hovering = 0;
  } else {
    return false;
  }
  dui::CHorizontalLayoutUI::DoEvent(event);
  return true;
}

void ImageControlEx3::DoEvent(dui::TEventUI& event) {
  switch (m_editMode) {
    case kEditEdges: DoEdgeEvent(event); break;
    case kEditCorners: DoCornerEvent(event); break;
    default: dui::CHorizontalLayoutUI::DoEvent(event); break;
  }
}

void ImageControlEx3::DoEdgeEvent(dui::TEventUI& event) {
  const POINT point = event.ptMouse;
  switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN:
      if (IsEnabled() && InParent(point) && dui::PtInRect(m_rcItem, point)) {
        const JW_Point2f display = ToDisplay(point);
        // Catching a handle of the selected part comes first. Only a press that misses adds a
        // point, and AddEdgePoint ignores it unless a part is being re-entered.
        if (!BeginEdgeDrag(display) && m_selectedPart != 0) AddEdgePoint(display);
        // The press position stays unchanged while the pointer moves, because MoveEdgePoint
        // measures the shift of a whole line from it.
        m_lastPointer = point;
      }
      return;
    // Swallowed so that the base class does not handle it; TrackEdgePointer picks the cursor in
    // this mode.
    case dui::UIEVENT_SETCURSOR: return;
    case dui::UIEVENT_BUTTONUP:
      if (InParent(point)) {
        if (m_editState == kEditing) EndDrag();
        m_lastPointer = point;
      }
      std::memset(m_dragLine, 0, sizeof m_dragLine);
      return;
    case dui::UIEVENT_MOUSEMOVE:
      if (m_working.empty()) break;
      if (!InParent(point)) {
        // Leaving the parent drops the drag, so coming back with the button still down does not
        // resume it.
        EndDrag();
      } else if (m_editState == kEditing) {
        TrackEdgePointer(ToDisplay(point));
      }
      return;
    default:
      if (Hovering(event)) return;
      break;
  }
  dui::CHorizontalLayoutUI::DoEvent(event);
}

// Only the selected part can be caught. For a line, index 0 or 1 is an end and 2 the whole line;
// for a curve it is the control point's index. False leaves the drag state untouched.
bool ImageControlEx3::BeginEdgeDrag(JW_Point2f point) {
  const unsigned part = static_cast<unsigned>(m_selectedPart);
  const cv::Point2f at = as_cv(point);
  if (const JW_Point2f* line = EdgeLineOf(m_edges, part)) {
    // The ends are tested before the line itself, since a point close to an end is also close to
    // the line and would otherwise move all of it.
    if (PointDistance(at, as_cv(line[0])) <= kEdgeCatch) {
      m_dragIndex = 0;
    } else if (PointDistance(at, as_cv(line[1])) <= kEdgeCatch) {
      m_dragIndex = 1;
    } else if (!IsLineMissing(line) && PointToLineDistance(at, as_cv(line[0]), as_cv(line[1])) <= kEdgeCatch) {
      m_dragIndex = 2;
      // The line as it was at the press; MoveEdgePoint adds the total shift to this copy.
      std::memcpy(m_dragLine, line, sizeof m_dragLine);
    } else {
      return false;
    }
  } else if (const EdgeCurve* curve = EdgeCurveOf(m_edges, part)) {
    const int count = clamped_count(curve->CPCnt, static_cast<int>(std::size(curve->CtrlPts)));
    int hit = -1;
    // The first control point within reach wins, even if a later one is nearer.
    for (int i = 0; i < count && hit < 0; ++i) {
      if (PointDistance(at, as_cv(curve->CtrlPts[i])) <= kEdgeCatch) hit = i;
    }
    if (hit < 0) return false;
    m_dragIndex = hit;
  } else {
    return false;
  }
  m_dragPart = m_selectedPart;
  return true;
}

// Tests the same handles as BeginEdgeDrag, so a new kind of handle has to be added to both.
bool ImageControlEx3::NearSelectedPart(JW_Point2f point) const {
  // Strictly closer than a press's reach, so the arrow still shows where a press would just catch.
  const auto near = [](float distance) { return distance < kEdgeCatch; };
  const cv::Point2f at = as_cv(point);
  const unsigned part = static_cast<unsigned>(m_selectedPart);
  if (const JW_Point2f* line = EdgeLineOf(m_edges, part)) {
    return near(PointDistance(at, as_cv(line[0]))) || near(PointDistance(at, as_cv(line[1]))) ||
           (!IsLineMissing(line) && near(PointToLineDistance(at, as_cv(line[0]), as_cv(line[1]))));
  }
  if (const EdgeCurve* curve = EdgeCurveOf(m_edges, part)) {
    const int count = clamped_count(curve->CPCnt, static_cast<int>(std::size(curve->CtrlPts)));
    for (int i = 0; i < count; ++i) {
      if (near(PointDistance(at, as_cv(curve->CtrlPts[i])))) return true;
    }
  }
  return false;
}

void ImageControlEx3::TrackEdgePointer(JW_Point2f point) {
  // During a drag the pointer moves the caught handle and the cursor stays as it is.
  if (m_dragPart != 0) {
    MoveEdgePoint(m_dragPart, point, m_dragIndex);
    return;
  }
  SetShownCursor(NearSelectedPart(point) ? dui::UiCursor::SizeAll : dui::UiCursor::Arrow);
}

void ImageControlEx3::EndDrag() {
  m_dragPart = 0;
  // MoveEdgePoint ignores a negative index, so -1 means that nothing is held.
  m_dragIndex = -1;
}

// Adds a point to the part being re-entered, not to the selected one. Returns 0 when no part is
// open for re-entry, else 1 after redrawing.
int ImageControlEx3::AddEdgePoint(JW_Point2f point) {
  const unsigned part = static_cast<unsigned>(m_reentryPart);
  if (JW_Point2f* line = EdgeLineOf(m_edges, part)) {
    // The first press sets the start of the line, the second its end, which completes the part and
    // closes the re-entry.
    if (IsPointUnset(line[0])) {
      line[0] = point;
    } else {
      line[1] = point;
      m_reentryPart = 0;
      if (m_owner != nullptr) m_owner->EnableEdgeResultButtons();
    }
  } else if (EdgeCurve* curve = EdgeCurveOf(m_edges, part)) {
    const int capacity = static_cast<int>(std::size(curve->CtrlPts));
    curve->CPCnt = clamped_count(curve->CPCnt, capacity);
    if (curve->CPCnt < capacity) curve->CtrlPts[curve->CPCnt++] = point;
    // The curve is recomputed from the second point on; a single control point is only stored.
    if (curve->CPCnt >= 2) {
      RecomputeCurve(*curve);
      m_modified = 1;
    }
    // The re-entry closes at kMaxHandEnteredPoints, while the owner's buttons are enabled as soon
    // as kUsableCurvePoints is reached, so more points may follow.
    if (curve->CPCnt >= kMaxHandEnteredPoints) m_reentryPart = 0;
    if (curve->CPCnt >= kUsableCurvePoints && m_owner != nullptr) m_owner->EnableEdgeResultButtons();
  } else {
    return 0;
  }
  DrawEdges();
  return 1;
}

void ImageControlEx3::MoveEdgePoint(int part, JW_Point2f point, int index) {
  if (index < 0) return;
  const int columns = m_working.cols;
  const int rows = m_working.rows;
  const int x = static_cast<int>(point.x);
  const int y = static_cast<int>(point.y);
  // A pointer outside the image is pulled to its border first, so the handle stops there while the
  // drag goes on.
  if (x < 0 || x >= columns || y < 0 || y >= rows) CPublicData::ClampPoint(&point, 0, 0, columns, rows);
  if (JW_Point2f* line = EdgeLineOf(m_edges, static_cast<unsigned>(part))) {
    m_modified = 1;
    if (index == 0 || index == 1) {
      line[index] = point;
    } else if (index == 2) {
      // The shift is taken from the press point and added to the saved line, so repeated moves do
      // not add up. A press at (100, 50) and a pointer at (110, 45) move an end from (20, 40) to
      // (30, 35).
      const JW_Point2f pressed = ToDisplay(m_lastPointer);
      for (int i = 0; i < 2; ++i) {
        line[i] = JW_Point2f{m_dragLine[i].x + point.x - pressed.x, m_dragLine[i].y + point.y - pressed.y};
        // Each end is clamped by itself, so a line pushed against the border can change its length
        // and slope.
        CPublicData::ClampPoint(&line[i], 0, 0, columns, rows);
      }
    }
  } else if (EdgeCurve* curve = EdgeCurveOf(m_edges, static_cast<unsigned>(part))) {
    if (index < clamped_count(curve->CPCnt, static_cast<int>(std::size(curve->CtrlPts)))) {
      curve->CtrlPts[index] = point;
      // DrawEdges draws the computed points, so they must be renewed after a control point has
      // moved.
      RecomputeCurve(*curve);
      m_modified = 1;
    }
  }
  DrawEdges();
}
