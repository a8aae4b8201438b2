// The animated layout: its content fades or slides in, eased, when an effect starts, unless animation is off.
#include <dui/animation.h>
#include <dui/paint_manager.h>

#include "attributes.h"

#include <QDateTime>
#include <QPainter>
#include <atomic>

namespace dui {

namespace {
// StartEffect records the kind, length and start time and asks the paint manager for a timer.
// DoEvent turns each tick into a progress up to 1, and DoPaint maps that progress to an opacity or
// a sideways shift around the ordinary vertical layout painting. Once progress reaches 1 the timer
// is stopped and painting goes straight to the base class.
constexpr UINT kStepTimer = 1;
std::atomic<bool> g_animationEnabled{true};
}  // namespace

CAnimLayoutUI::CAnimLayoutUI() = default;
CAnimLayoutUI::~CAnimLayoutUI() = default;

QString CAnimLayoutUI::GetClass() const { return QStringLiteral("AnimLayoutUI"); }

void* CAnimLayoutUI::GetInterface(const QString& name) {
  if (name == u"AnimLayout") return this;
  return CVerticalLayoutUI::GetInterface(name);
}

void CAnimLayoutUI::SetAnimationEnabled(bool enabled) { g_animationEnabled = enabled; }
bool CAnimLayoutUI::IsAnimationEnabled() { return g_animationEnabled; }

void CAnimLayoutUI::StartEffect(int kind, int durationMs) {
  m_nKind = kind;
  // At least 1 ms, because DoEvent divides the elapsed time by this.
  m_nDuration = std::max(1, durationMs);
  if (!IsAnimationEnabled() || !m_pManager) {
    m_progress = 1.0;
    Invalidate();
    return;
  }
  m_startMs = QDateTime::currentMSecsSinceEpoch();
  m_progress = 0.0;
  m_pManager->SetTimer(this, kStepTimer, 16);
  Invalidate();
}

bool CAnimLayoutUI::IsAnimating() const { return m_progress < 1.0; }

void CAnimLayoutUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kStepTimer) {
    // Progress comes from the clock, not from counting ticks, so late ticks do not lengthen the
    // effect: 100 ms into a 200 ms effect gives 0.5.
    const double elapsed = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - m_startMs);
    m_progress = std::min(1.0, elapsed / m_nDuration);
    if (m_progress >= 1.0 && m_pManager) m_pManager->KillTimer(this, kStepTimer);
    Invalidate();
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CAnimLayoutUI::DoPaint(QPainter& painter, const RECT& rcPaint) {
  if (m_progress >= 1.0) return CVerticalLayoutUI::DoPaint(painter, rcPaint);
  // Ease out: fast at first, settling at the end.
  const double eased = 1.0 - (1.0 - m_progress) * (1.0 - m_progress);
  painter.save();
  if (m_nKind % 2 == 0) {
    painter.setOpacity(painter.opacity() * eased);
  } else {
    // Set before the translation, so the clip stays on the layout's own rectangle while the
    // content moves.
    painter.setClipRect(
        QRect(m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top),
        Qt::IntersectClip);
    // At progress 0.5 eased is 0.75, so a layout 400 wide is drawn 100 to the left of its place.
    painter.translate(-(1.0 - eased) * (m_rcItem.right - m_rcItem.left), 0);
  }
  CVerticalLayoutUI::DoPaint(painter, rcPaint);
  painter.restore();
}

void CAnimLayoutUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"effect")
    m_nKind = attr::Int(name, value);
  else if (name == u"duration")
    m_nDuration = std::max(1, attr::Int(name, value));
  else
    CVerticalLayoutUI::SetAttribute(name, value);
}

}  // namespace dui
