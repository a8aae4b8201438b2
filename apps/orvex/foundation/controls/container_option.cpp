// CContainerOption: a container button that toggles, or selects one member of its group.
#include <QPainter>

#include <dui/paint_manager.h>
#include <dui/render.h>

#include "controls/container_button.h"

CContainerOption::~CContainerOption() {
  // The manager's group holds plain pointers to its members, so an option has to leave it before
  // it is gone; otherwise Selected on another member would call into a destroyed object.
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

QString CContainerOption::GetClass() const { return QStringLiteral("CContainerOptionUI"); }

void* CContainerOption::GetInterface(const QString& name) {
  if (name == QLatin1String(kContainerOptionTag)) return this;
  return CContainerButton::GetInterface(name);
}

// A group name set before the manager was known could not be registered in SetGroup, so the
// registration is made up for here.
void CContainerOption::SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init) {
  dui::CContainerUI::SetManager(manager, parent, init);
  if (init && manager && !m_sGroupName.isEmpty()) manager->AddOptionGroup(m_sGroupName, this);
}

// "click" always goes out before "selectchanged".
bool CContainerOption::Activate() {
  if (!CContainerButton::Activate()) return false;
  // Without a group each activation flips the state. In a group it can only select: activating the
  // selected member again sends "click" but no "selectchanged", because Selected returns when
  // nothing changes.
  Selected(m_sGroupName.isEmpty() ? !m_bSelected : true);
  return true;
}

void CContainerOption::SetEnabled(bool enabled) {
  CContainerButton::SetEnabled(enabled);
  // The base method has just cleared all state bits, so the selected bit is put back from
  // m_bSelected, which disabling does not change.
  if (!IsEnabled()) m_uButtonState = m_bSelected ? dui::UISTATE_SELECTED : 0;
}

void CContainerOption::SetGroup(const QString& group) {
  if (group == m_sGroupName) return;
  // Leaving the old group needs the old name, so this comes before the assignment, and joining
  // comes after it.
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = group;
  if (m_pManager && !m_sGroupName.isEmpty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

// The new state is stored before the other members are told. A member deselected from the loop
// sends nothing, since it has a group and is not selected; so changing from A to B gives one
// "selectchanged", sent by B after A is off.
void CContainerOption::Selected(bool selected) {
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  if (m_bSelected)
    m_uButtonState |= dui::UISTATE_SELECTED;
  else
    m_uButtonState &= ~dui::UISTATE_SELECTED;
  if (m_pManager) {
    const QString changed = QString::fromLatin1(dui::DUI_MSGTYPE_SELECTCHANGED);
    if (m_sGroupName.isEmpty()) {
      SendNotify(changed);
    } else if (m_bSelected) {
      if (auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
        const std::vector<dui::CControlUI*> members = *group;  // deselecting may change the group
        for (dui::CControlUI* member : members) {
          // Members are asked for the option interface because the group lists general controls;
          // one that is no container option yields null and is passed over.
          auto* option = static_cast<CContainerOption*>(member->GetInterface(QLatin1String(kContainerOptionTag)));
          if (option != nullptr && option != this) option->Selected(false);
        }
      }
      SendNotify(changed);
    }
  }
  Invalidate();
}

void CContainerOption::SetAttribute(const QString& name, const QString& value) {
  if (name == u"group") {
    SetGroup(value);
  } else if (name == u"selected") {
    // Only the exact text "true" selects. Attributes act in the order they arrive: while the group
    // name is still empty, selecting does not deselect anyone else.
    Selected(value == u"true");
  } else if (name == u"selectedimage") {
    m_sSelectedImage = value;
    Invalidate();
  } else if (name == u"selectedhotimage") {
    m_sSelectedHotImage = value;
    Invalidate();
  } else if (name == u"foreimage") {
    // Kept apart from the foreground image of the base class, so that PaintStatusImage below can
    // draw it last, over whichever picture was chosen.
    m_sOptionForeImage = value;
    Invalidate();
  } else if (name == u"selectedbkcolor") {
    m_dwSelectedBkColor = ParseSkinColor(value);
  } else if (name == u"selectedtextcolor") {
    m_dwSelectedTextColor = ParseSkinColor(value);
  } else if (name == u"selectedbordercolor") {
    m_dwSelectedBorderColor = ParseSkinColor(value);
  } else {
    CContainerButton::SetAttribute(name, value);
  }
}

void CContainerOption::PaintStatusImage(QPainter& painter) {
  // An option has no pushed look: with the bit gone, the button's painting goes on to the hot,
  // focused or normal one.
  m_uButtonState &= ~dui::UISTATE_PUSHED;
  const bool hot = (m_uButtonState & dui::UISTATE_HOT) != 0;
  if (hot && m_bSelected && !m_sSelectedHotImage.isEmpty()) {
    // When the picture fails, the button's look fills in for this paint. The failed name is
    // emptied by then, so the next paint tries the plain selected image.
    if (!DrawStateImage(painter, m_sSelectedHotImage)) CContainerButton::PaintStatusImage(painter);
  } else if (m_bSelected) {
    if (!m_sSelectedImage.isEmpty()) {
      if (!DrawStateImage(painter, m_sSelectedImage)) CContainerButton::PaintStatusImage(painter);
    } else if (m_dwSelectedBkColor != 0) {
      dui::CRenderEngine::DrawColor(painter, m_rcPaint, GetAdjustColor(m_dwSelectedBkColor));
      // A selected option drawn with a colour ends here, without the foreground image.
      return;
    } else {
      CContainerButton::PaintStatusImage(painter);
    }
  } else {
    CContainerButton::PaintStatusImage(painter);
  }
  DrawStateImage(painter, m_sOptionForeImage);
}

void CContainerOption::PaintBorder(QPainter& painter) {
  // The selected colour goes before the hot and pushed ones; 0 means not set and leaves the choice
  // to the button.
  if (m_bSelected && m_dwSelectedBorderColor != 0) {
    PaintBorderIn(painter, m_dwSelectedBorderColor);
    return;
  }
  CContainerButton::PaintBorder(painter);
}
