// ImageControlEx3 in corner mode: a sheet's four corners and the middles of its sides, dragged
// so that a moved side keeps its corners on the neighbouring sides.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "image_operations.h"
#include "imageviews/image_control_ex3.h"
#include "page_list.h"

namespace {

// Lets the user reshape a sheet's outline with eight handles: m_handles[0..3] are the corners in
// ring order, m_handles[4 + i] the middle between corner i and the next. LoadPageCorners takes the
// outline from the page list and SetCorners brings it to display scale. DoCornerEvent moves
// m_handleState from 0 through hover to drag and back, and DragCornerHandle changes the places
// while a drag lasts. m_savedHandles holds the places from before the drag, from which MoveSide
// takes the directions of the neighbouring sides.
const cv::Scalar kCornerColour(0, 255, 0);
const cv::Scalar kMidpointColour(0, 164, 255);
constexpr int kHandleRadius = 5;

cv::Point2f as_cv(JW_Point2f point) { return {point.x, point.y}; }

cv::Point truncated(JW_Point2f point) { return {static_cast<int>(point.x), static_cast<int>(point.y)}; }

JW_Point2f middle(JW_Point2f a, JW_Point2f b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Exact comparison is enough: SortCorners only copies points from slot to slot, without arithmetic
// on them.
bool same(JW_Point2f a, JW_Point2f b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void ImageControlEx3::LoadPageCorners() {
  if (m_currentPage < 0) return;
  g_vecImageUnits.visit(static_cast<std::size_t>(m_currentPage), [this](const ImageUnitCells& page) {
    const JW_Point2f* c = page.outline.Corners;
    SetCorners(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
  });
}

// Takes source pixels and stores display pixels, as both the current and the saved places. At a
// scale of 0.25 a corner at x = 1200 lands at 300; SourceCorners divides by the same scale to get
// back.
void ImageControlEx3::SetCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  const JW_Point2f corners[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
  for (int i = 0; i < 4; ++i) {
    m_savedHandles[i] = JW_Point2f{corners[i].x * m_displayScale, corners[i].y * m_displayScale};
    m_handles[i] = m_savedHandles[i];
  }
  UpdateMidpoints();
}

void ImageControlEx3::UpdateMidpoints() {
  for (int i = 0; i < 4; ++i) m_handles[4 + i] = middle(m_handles[i], m_handles[(i + 1) % 4]);
}

void ImageControlEx3::DrawCorners() {
  if (m_display.empty()) return;
  // A fresh copy for each drawing, so handles from the previous position do not stay behind.
  m_working = m_display.clone();
  for (int i = 0; i < 4; ++i) {
    DrawDottedLine(m_working, as_cv(m_handles[i]), as_cv(m_handles[(i + 1) % 4]), kCornerColour, 1, kLineSolid);
  }
  for (int i = 0; i < 4; ++i) {
    cv::circle(m_working, truncated(m_handles[i]), kHandleRadius, kCornerColour, cv::FILLED, cv::LINE_8);
    cv::circle(m_working, truncated(m_handles[4 + i]), kHandleRadius, kMidpointColour, cv::FILLED, cv::LINE_8);
  }
  UpdateScale();
}

void ImageControlEx3::DoCornerEvent(dui::TEventUI& event) {
  const POINT point = event.ptMouse;
  switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN:
      if (IsEnabled() && InParent(point) && dui::PtInRect(m_rcItem, point)) {
        m_pressed = 1;
        m_lastPointer = point;
        // The press does not search for a handle. It turns the hover state left by the last move
        // into a drag of the same handle: hover + 5 becomes drag + 5.
        if (m_editState == kEditing && m_handleState >= kHandleHover && m_handleState < kHandleHover + 8) {
          m_handleState += kHandleDrag - kHandleHover;
        }
      }
      return;
    case dui::UIEVENT_SETCURSOR: return;
    case dui::UIEVENT_BUTTONUP:
      if (m_editState == kEditing && m_handleState >= kHandleDrag && m_handleState < kHandleDrag + 8) {
        m_handleState -= kHandleDrag - kHandleHover;
        // The places reached become the reference for the next side drag. Until the release,
        // m_savedHandles still describes the outline as the drag found it.
        std::copy(std::begin(m_handles), std::end(m_handles), std::begin(m_savedHandles));
      }
      m_pressed = 0;
      m_lastPointer = point;
      return;
    case dui::UIEVENT_MOUSEMOVE:
      if (m_working.empty()) break;
      if (m_editState == kEditing) {
        if (m_handleState >= kHandleDrag) {
          DragCornerHandle(m_handleState, m_lastPointer.x, m_lastPointer.y);
          DrawCorners();
          m_modified = 1;
        } else {
          int found = -1;
          // Corners have the lower indices, so where a corner and a midpoint are both in reach the
          // corner is taken. Handles are relative to the control, hence m_rcItem is added before
          // comparing with the pointer.
          for (int i = 0; i < 8 && found < 0; ++i) {
            const int x = static_cast<int>(static_cast<float>(m_rcItem.left) + m_handles[i].x);
            const int y = static_cast<int>(static_cast<float>(m_rcItem.top) + m_handles[i].y);
            if (PointDistanceInt(point.x, point.y, x, y) <= kCornerCatch) found = i;
          }
          if (found >= 0) {
            if (m_handleState == 0) m_handleState = found + kHandleHover;
            SetShownCursor(dui::UiCursor::SizeAll);
          } else {
            m_handleState = 0;
            SetShownCursor(dui::UiCursor::Arrow);
          }
          DrawCorners();
        }
      }
      // Stored only while pressed and inside the parent, so a drag that leaves the parent holds at
      // the last place inside it.
      if (m_pressed != 0 && InParent(point)) m_lastPointer = point;
      return;
    default:
      if (Hovering(event)) return;
      break;
  }
  dui::CHorizontalLayoutUI::DoEvent(event);
}

void ImageControlEx3::DragCornerHandle(int state, int x, int y) {
  if (state < kHandleDrag || state >= kHandleDrag + 8 || m_display.empty()) return;
  const int k = state - kHandleDrag;
  if (k < 4) {
    const auto limit = [](float value, int size) {
      if (value < 1) return 1.0f;
      if (value > static_cast<float>(size)) return static_cast<float>(size - 1);
      return value;
    };
    m_handles[k] = JW_Point2f{limit(static_cast<float>(x - m_rcItem.left), m_display.cols),
                              limit(static_cast<float>(y - m_rcItem.top), m_display.rows)};
    // Pulling a corner past another changes its index. The state takes the new index, so the next
    // move still drags the same corner.
    m_handleState = SortCorners(k) + kHandleDrag;
  } else {
    MoveSide(k, x, y);
  }
  UpdateMidpoints();
}

// One step of a side's drag: both its corners move across the side and slide along the lines
// from the neighbouring corners through their saved places. A step that would leave the band
// [1, size - 2], or whose neighbouring side has no extent to slide along, is undone.
bool ImageControlEx3::MoveSide(int k, int x, int y) {
  // For k = 4 this gives a = 0, b = 1, c = 3, d = 2: the dragged side runs from a to b, c is the
  // neighbour of a, and d the neighbour of b.
  const int a = k - 4;
  const int b = (k - 3) % 4;
  const int c = (k - 1) % 4;
  const int d = (k - 2) % 4;
  const JW_Point2f keptA = m_handles[a];
  const JW_Point2f keptB = m_handles[b];
  const JW_Point2f* saved = m_savedHandles;
  // True for a side running mainly along x, which then moves in y. Judged by the saved places, so
  // the direction cannot flip during a drag.
  const bool acrossIsX = std::fabs(saved[b].x - saved[a].x) > std::fabs(saved[b].y - saved[a].y);
  // Axis 0 is the direction of the move, axis 1 the one along the side.
  const auto along = [acrossIsX](JW_Point2f& p, int axis) -> float& { return (axis == 0) == acrossIsX ? p.y : p.x; };
  const auto get = [acrossIsX](const JW_Point2f& p, int axis) { return (axis == 0) == acrossIsX ? p.y : p.x; };
  const int size0 = acrossIsX ? m_display.rows : m_display.cols;
  const int size1 = acrossIsX ? m_display.cols : m_display.rows;
  const int pointer0 = acrossIsX ? y - m_rcItem.top : x - m_rcItem.left;
  const auto outside = [](float value, int size) { return value < 1 || value > static_cast<float>(size - 2); };
  const auto restore = [&] {
    m_handles[a] = keptA;
    m_handles[b] = keptB;
    return false;
  };

  // The step is measured from the side's current middle, so UpdateMidpoints has to run after each
  // step before the next one.
  const int m = static_cast<int>(static_cast<float>(pointer0) - get(m_handles[k], 0));
  along(m_handles[a], 0) += static_cast<float>(m);
  along(m_handles[b], 0) += static_cast<float>(m);
  if (outside(get(m_handles[a], 0), size0) || outside(get(m_handles[b], 0), size0)) return restore();
  for (const auto& [corner, end] : {std::pair{a, c}, std::pair{b, d}}) {
    if (get(saved[end], 1) == get(m_handles[corner], 1)) continue;
    const int spread0 = static_cast<int>(get(saved[end], 0) - get(saved[corner], 0));
    if (spread0 == 0) return restore();
    const float r =
        static_cast<float>(static_cast<int>(get(saved[end], 1) - get(saved[corner], 1))) / static_cast<float>(spread0);
    // With saved corner (100, 100), its neighbour at (80, 300) and the side moved down to y = 150:
    // r = -20 / 200 = -0.1, t = 150, and the new x is 80 + 15 = 95.
    const int t = static_cast<int>(get(saved[end], 0) - get(m_handles[corner], 0));
    along(m_handles[corner], 1) = get(saved[end], 1) - static_cast<float>(static_cast<int>(static_cast<float>(t) * r));
  }
  if (outside(get(m_handles[a], 1), size1) || outside(get(m_handles[b], 1), size1)) return restore();
  return true;
}

// Orders the corners by angle around their mean and returns the new index of the given one. With y
// pointing down, a square gives 45, 135, 225 and 315 degrees: top left, top right, bottom right,
// bottom left.
int ImageControlEx3::SortCorners(int index) {
  const JW_Point2f remembered = m_handles[index];
  JW_Point2f centre{0, 0};
  for (int i = 0; i < 4; ++i) centre = JW_Point2f{centre.x + m_handles[i].x, centre.y + m_handles[i].y};
  centre = JW_Point2f{centre.x / 4, centre.y / 4};
  JW_Point2f corners[4];
  double angles[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = m_handles[i];
    angles[i] = std::atan2(corners[i].y - centre.y, corners[i].x - centre.x) * 180 / std::numbers::pi + 180;
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 3 - pass; ++i) {
      if (angles[i] > angles[i + 1]) {
        std::swap(angles[i], angles[i + 1]);
        std::swap(corners[i], corners[i + 1]);
      }
    }
  }
  int found = index;
  for (int i = 0; i < 4; ++i) {
    m_handles[i] = corners[i];
    if (same(corners[i], remembered)) found = i;
  }
  return found;
}
