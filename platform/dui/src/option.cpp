// Options and check boxes: the selected state, option groups and the selected images and colours.
#include <dui/basic_controls.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QPainter>
#include <QPainterPath>

namespace dui {

COptionUI::~COptionUI() {
  // Otherwise the manager's group would keep a pointer to a destroyed option.
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

QString COptionUI::GetClass() const { return QStringLiteral("OptionUI"); }

void* COptionUI::GetInterface(const QString& name) {
  if (name == u"Option") return this;
  return CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CButtonUI::SetManager(manager, parent, init);
  // A group name set before there was a manager could not be registered then, so the option joins
  // here. AddOptionGroup ignores a second entry, which makes repeated initialisation harmless.
  if (init && manager && !m_sGroupName.isEmpty()) manager->AddOptionGroup(m_sGroupName, this);
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;  // "click" goes out before the selection changes
  // In a group a click can only select: clicking the selected option leaves it as it is. Without a
  // group each click toggles.
  if (!m_sGroupName.isEmpty())
    Selected(true);
  else
    Selected(!m_bSelected);
  return true;
}

void COptionUI::SetEnabled(bool enabled) {
  CButtonUI::SetEnabled(enabled);
  // Drops hot and pushed, but keeps the selected bit in line with m_bSelected.
  if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

QString COptionUI::GetGroup() const { return m_sGroupName; }

void COptionUI::SetGroup(const QString& group) {
  if (group == m_sGroupName) return;
  // The old group must be left before the name changes, because the manager finds the group by its
  // name. Without a manager only the name is stored, and SetManager joins the group later.
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = group;
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

bool COptionUI::IsSelected() const { return m_bSelected; }

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // Setting the same state again does nothing, not even a notification.
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (m_pManager) {
    if (m_sGroupName.isEmpty()) {
      // An option without a group reports both selecting and deselecting.
      if (triggerEvent) SendNotify(QString::fromLatin1(DUI_MSGTYPE_SELECTCHANGED));
    } else if (m_bSelected) {
      if (auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
        // A copy, so that the loop does not depend on the manager's own vector staying unchanged.
        const std::vector<CControlUI*> members = *group;
        for (CControlUI* member : members) {
          auto* option = static_cast<COptionUI*>(member->GetInterface(QStringLiteral("Option")));
          // A grouped option being deselected reaches neither notification, so a change within a
          // group is reported once, by the option that became selected.
          if (option && option != this) option->Selected(false, triggerEvent);
        }
      }
      if (triggerEvent) SendNotify(QString::fromLatin1(DUI_MSGTYPE_SELECTCHANGED));
    }
  }
  Invalidate();
}

QString COptionUI::GetSelectedImage() const { return m_sSelectedImage; }
void COptionUI::SetSelectedImage(const QString& image) { m_sSelectedImage = image, Invalidate(); }
void COptionUI::SetSelectedTextColor(DWORD color) { m_dwSelectedTextColor = color, Invalidate(); }
void COptionUI::SetSelectedBkColor(DWORD color) { m_dwSelectedBkColor = color, Invalidate(); }

// Attributes act as they arrive: "selected" deselects the other members only if the group and the
// manager are already set at that moment.
void COptionUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"group")
    SetGroup(value);
  else if (name == u"selected")
    Selected(attr::Bool(name, value));
  else if (name == u"selectedimage")
    SetSelectedImage(value);
  else if (name == u"selectedhotimage")
    m_sSelectedHotImage = value;
  else if (name == u"selectedforeimage")
    m_sSelectedForeImage = value;
  else if (name == u"selectedbkcolor")
    SetSelectedBkColor(attr::Color(name, value));
  else if (name == u"selectedtextcolor")
    SetSelectedTextColor(attr::Color(name, value));
  else if (name == u"selectedbordercolor")
    m_dwSelectedBorderColor = attr::Color(name, value);
  else
    CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintBkColor(QPainter& painter) {
  // A selected colour of 0 means none was set, so the normal button background is used.
  if (!m_bSelected || m_dwSelectedBkColor == 0) return CButtonUI::PaintBkColor(painter);
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
    CRenderEngine::DrawRoundColor(painter, m_rcItem, m_cxyBorderRound, GetAdjustColor(m_dwSelectedBkColor));
  else
    CRenderEngine::DrawColor(painter, m_rcItem, GetAdjustColor(m_dwSelectedBkColor));
}

void COptionUI::PaintStatusImage(QPainter& painter) {
  // Clears the bit in the member itself, so neither the choice below nor the button's painting
  // sees a pressed state.
  m_uButtonState &= ~UISTATE_PUSHED;
  if (m_bSelected) {
    // A reference, because an image that fails to draw is cleared further down and so not tried on
    // each paint. If the hot image fails, the button's image is painted this time and the plain
    // selected image is chosen next time.
    QString& image =
        (m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.isEmpty() ? m_sSelectedHotImage : m_sSelectedImage;
    if (!image.isEmpty() && DrawImage(painter, image)) {
      // The selected foreground replaces the normal one. If it fails to draw it is cleared, and
      // the normal foreground takes over from the next paint on.
      if (!m_sSelectedForeImage.isEmpty() && !DrawImage(painter, m_sSelectedForeImage))
        m_sSelectedForeImage.clear();
      else if (m_sSelectedForeImage.isEmpty() && !m_sForeImage.isEmpty())
        DrawImage(painter, m_sForeImage);
      return;
    }
    if (!image.isEmpty()) image.clear();
  }
  CButtonUI::PaintStatusImage(painter);
}

void COptionUI::PaintText(QPainter& painter) {
  // A disabled option skips the selected colour and leaves the choice to the button.
  if (m_bSelected && m_dwSelectedTextColor != 0 && IsEnabled()) return PaintTextIn(painter, m_dwSelectedTextColor);
  CButtonUI::PaintText(painter);
}

void COptionUI::PaintBorder(QPainter& painter) {
  if (m_bSelected && m_dwSelectedBorderColor != 0) return PaintBorderIn(painter, m_dwSelectedBorderColor);
  CButtonUI::PaintBorder(painter);
}

CCheckBoxUI::CCheckBoxUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  // Leaves room for the drawn box, which covers pixels 2 to 18 from the left edge; the text starts
  // 6 pixels after it.
  m_rcTextPadding.left = 24;
}

QString CCheckBoxUI::GetClass() const { return QStringLiteral("CheckBoxUI"); }

void* CCheckBoxUI::GetInterface(const QString& name) {
  if (name == u"CheckBox") return this;
  return COptionUI::GetInterface(name);
}

bool CCheckBoxUI::GetCheck() const { return IsSelected(); }
void CCheckBoxUI::SetCheck(bool check, bool triggerEvent) { Selected(check, triggerEvent); }

// Skips the option's and the button's versions on purpose: the selected state shows in the box,
// not in the background or border of the whole control.
void CCheckBoxUI::PaintBkColor(QPainter& painter) { CControlUI::PaintBkColor(painter); }
void CCheckBoxUI::PaintBorder(QPainter& painter) { CControlUI::PaintBorder(painter); }

void CCheckBoxUI::PaintStatusImage(QPainter& painter) {
  // One image is enough to switch to the option's painting.
  if (!m_sNormalImage.isEmpty() || !m_sSelectedImage.isEmpty()) return COptionUI::PaintStatusImage(painter);
  // No images: a 16 px box with a tick, in the suite's accent colour.
  const int size = 16;
  // Centres the box vertically: a control from 10 to 40 gives (10 + 40 - 16) / 2 = 17, so the box
  // runs from 17 to 33.
  const int top = (m_rcItem.top + m_rcItem.bottom - size) / 2;
  // The half pixels put the one pixel pen on pixel centres. The outline goes from 2.5 to 17.5, and
  // with the pen's width covers exactly 16 pixels without blur.
  const QRectF box(m_rcItem.left + 2.5, top + 0.5, size - 1, size - 1);
  const bool hot = m_uButtonState & UISTATE_HOT;
  const QColor accent = ToQColor(hot ? 0xFFFF973A : 0xFFFFA302);
  // Saved and restored so that antialiasing, pen and brush do not carry over to the next control
  // painted.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Tested first, so a disabled box stays grey even while it is hot or selected.
  if (!IsEnabled()) {
    painter.setPen(ToQColor(0xFFE0E0E0));
    painter.setBrush(ToQColor(m_bSelected ? 0xFFE0E0E0 : 0xFFF4F5F7));
  } else if (m_bSelected) {
    painter.setPen(accent);
    painter.setBrush(accent);
  } else {
    painter.setPen(hot ? accent : ToQColor(0xFFAAABB0));
    painter.setBrush(ToQColor(0xFFFFFFFF));
  }
  painter.drawRoundedRect(box, 3, 3);
  if (m_bSelected) {
    // The points are relative to the box, so the tick moves along with it.
    QPainterPath tick;
    tick.moveTo(box.left() + 3.5, box.top() + 7.5);
    tick.lineTo(box.left() + 6.5, box.top() + 10.5);
    tick.lineTo(box.left() + 11.5, box.top() + 4.5);
    painter.setPen(
        QPen(ToQColor(IsEnabled() ? 0xFFFFFFFF : 0xFFA0A0A0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  }
  painter.restore();
}

}  // namespace dui
