// The combo box: its items in a drop-down popup, the selection and the closed box's painting.
#include <dui/list.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace dui {

namespace {
// The item a step (-1 or +1) from index lands on, passing over items the window hid; index itself
// when there is none that way.
int ShownItemFrom(const CContainerUI& items, int index, int step) {
  for (int i = index + step; i >= 0 && i < items.GetCount(); i += step)
    if (items.GetItemAt(i)->IsOwnVisible()) return i;
  return index;
}
}  // namespace

// The dropped-down item list: a popup frame around the list. A list view takes no part in closing its
// popup (clicks outside it and Escape never reach the view's own window), the frame closes it as any
// popup closes: on a click outside it and on Escape. Its rows are the items the window shows.
class CComboUI::DropDown : public QFrame {
 public:
  DropDown(CComboUI* owner, std::vector<int> items)
      : QFrame(owner->GetManager()->GetPaintWidget(), Qt::Popup),
        m_list(new QListWidget(this)),
        m_owner(owner),
        m_items(std::move(items)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { background: #FFFFFF; border: 1px solid #E0E0E0; outline: 0; color: #202020; }"
                       "QListWidget::item { height: 30px; padding-left: 8px; }"
                       "QListWidget::item:hover { background: #F4F5F7; }"
                       "QListWidget::item:selected { background: rgba(255,163,2,42); color: #202020; }"));
    m_list->setFont(owner->GetManager()->GetFont(owner->m_ListInfo.nFont));
    for (const int index : m_items) m_list->addItem(owner->GetItemAt(index)->GetText());
    const auto current = std::find(m_items.begin(), m_items.end(), owner->m_iCurSel);
    m_list->setCurrentRow(current == m_items.end() ? -1 : static_cast<int>(current - m_items.begin()));
    // A click chooses an item; Return chooses the current one.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Choose(m_list->row(item)); });
    setFocusProxy(m_list);
  }
  ~DropDown() override { Forget(); }
  // Hidden means closed: the combo no longer refers to the popup, which deletes itself later.
  void Forget() {
    if (m_owner) m_owner->m_pDropDown = nullptr;
    m_owner = nullptr;
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    Forget();
    QFrame::hideEvent(event);
  }

 private:
  void Choose(int row) {
    CComboUI* combo = m_owner;
    close();
    if (combo && row >= 0 && row < static_cast<int>(m_items.size())) combo->SelectItem(m_items[row]);
  }

  QListWidget* m_list;
  CComboUI* m_owner;
  const std::vector<int> m_items;
};

CComboUI::CComboUI() {
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFE0E0E0;
  m_dwFocusBorderColor = 0xFFFFA302;
  m_nBorderSize = 1;
  m_cxyBorderRound = SIZE{8, 8};
  m_cursor = UiCursor::Hand;
}

CComboUI::~CComboUI() {
  if (DropDown* dropDown = m_pDropDown) {
    dropDown->Forget();
    dropDown->close();
  }
}

QString CComboUI::GetClass() const { return QStringLiteral("ComboUI"); }

void* CComboUI::GetInterface(const QString& name) {
  if (name == u"Combo") return this;
  if (name == u"IListOwner") return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(name);
}

UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

QString CComboUI::GetText() const {
  CControlUI* item = GetItemAt(m_iCurSel);
  return item ? item->GetText() : QString();
}

bool CComboUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (IListItemUI* item = ListItemOf(control)) item->SetOwner(this);
  if (m_iCurSel >= index) ++m_iCurSel;
  Reindex();
  return true;
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
  const int index = GetItemIndex(control);
  if (index < 0 || !CContainerUI::Remove(control, doNotDestroy)) return false;
  if (m_iCurSel == index)
    m_iCurSel = -1;
  else if (m_iCurSel > index)
    --m_iCurSel;
  Reindex();
  return true;
}

void CComboUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

void CComboUI::Reindex() {
  for (int i = 0; i < GetCount(); ++i)
    if (IListItemUI* item = ListItemOf(GetItemAt(i))) item->SetIndex(i);
}

TListInfoUI* CComboUI::GetListInfo() { return &m_ListInfo; }
int CComboUI::GetCurSel() const { return m_iCurSel; }

bool CComboUI::SelectItem(int index, bool, bool triggerEvent) {
  if (index == m_iCurSel) return true;
  const int old = m_iCurSel;
  if (IListItemUI* previous = ListItemOf(GetItemAt(old))) previous->Select(false, false);
  m_iCurSel = -1;
  IListItemUI* item = ListItemOf(GetItemAt(index));
  if (!item) return false;
  item->Select(true, false);
  m_iCurSel = index;
  Invalidate();
  if (triggerEvent) SendNotify(QString::fromLatin1(DUI_MSGTYPE_ITEMSELECT), index, old);
  return true;
}

// The notification goes out before the popup shows: a window may close it there and open a chooser of
// its own instead. A combo without an item to show has nothing to drop down and opens no popup.
bool CComboUI::Activate() {
  if (!CControlUI::Activate() || !m_pManager || !m_pManager->GetPaintWidget()) return false;
  if (m_pDropDown) return true;
  std::vector<int> shown;
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemAt(i)->IsOwnVisible()) shown.push_back(i);
  if (shown.empty()) {
    SendNotify(QString::fromLatin1(DUI_MSGTYPE_DROPDOWN));
    return true;
  }
  const int rows = std::min(static_cast<int>(shown.size()), 8);
  auto* dropDown = new DropDown(this, std::move(shown));
  QWidget* host = m_pManager->GetPaintWidget();
  dropDown->setGeometry(QRect(host->mapToGlobal(QPoint(m_rcItem.left, m_rcItem.bottom + 2)),
                              QSize(m_rcItem.right - m_rcItem.left, rows * 30 + 2)));
  m_pDropDown = dropDown;
  SendNotify(QString::fromLatin1(DUI_MSGTYPE_DROPDOWN));
  if (m_pDropDown) m_pDropDown->show();
  return true;
}

bool CComboUI::IsDroppedDown() const { return m_pDropDown != nullptr; }

// Closed before it was shown (from the drop-down notification), the popup is forgotten at once.
void CComboUI::CloseDropDown() {
  if (DropDown* dropDown = m_pDropDown) {
    dropDown->Forget();
    dropDown->close();
  }
}

void CComboUI::SetPos(RECT rc, bool needInvalidate) {
  // The items live in the drop-down; only the closed box takes space.
  CControlUI::SetPos(rc, needInvalidate);
}

void CComboUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED;
        Activate();
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      m_uButtonState &= ~UISTATE_PUSHED;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      if (event.wParam == 0x26)
        SelectItem(ShownItemFrom(*this, m_iCurSel, -1));
      else if (event.wParam == 0x28)
        SelectItem(ShownItemFrom(*this, m_iCurSel, +1));
      else if (event.wParam == 0x20 || event.wParam == 0x0D)
        Activate();
      return;
    case UIEVENT_SCROLLWHEEL: SelectItem(ShownItemFrom(*this, m_iCurSel, event.wParam == 0 ? -1 : +1)); return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) m_uButtonState |= UISTATE_HOT, Invalidate();
      return;
    case UIEVENT_MOUSELEAVE: m_uButtonState &= ~UISTATE_HOT, Invalidate(); return;
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(IsEnabled() ? UiCursor::Hand : UiCursor::Arrow);
      return;
    default: CControlUI::DoEvent(event);
  }
}

void CComboUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"textpadding")
    m_rcTextPadding = attr::Rect(name, value);
  else if (name == u"textcolor")
    m_dwTextColor = attr::Color(name, value);
  else if (name == u"font")
    m_iFont = attr::Int(name, value);
  else if (name == u"itemfont")
    m_ListInfo.nFont = attr::Int(name, value);
  else if (name == u"itemtextcolor")
    m_ListInfo.dwTextColor = attr::Color(name, value);
  else if (name == u"selectedid")
    SelectItem(attr::Int(name, value), false, false);
  else if (name == u"normalimage")
    SetNormalImage(value);
  else
    CContainerUI::SetAttribute(name, value);
}

QString CComboUI::GetNormalImage() const { return m_sNormalImage; }

void CComboUI::SetNormalImage(const QString& image) {
  m_sNormalImage = image;
  Invalidate();
}

void CComboUI::DoPaint(QPainter& painter, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(painter);
  PaintBkImage(painter);
  // An image that cannot be drawn is not tried again.
  if (!m_sNormalImage.isEmpty() && !DrawImage(painter, m_sNormalImage)) m_sNormalImage.clear();
  const RECT text{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                  m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  CRenderEngine::DrawText(painter, m_pManager, text, GetText(), IsEnabled() ? m_dwTextColor : 0xFFA0A0A0, m_iFont,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // A chevron at the right end.
  const qreal cx = m_rcItem.right - 14.0, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
  QPainterPath chevron;
  chevron.moveTo(cx - 4, cy - 2);
  chevron.lineTo(cx, cy + 2);
  chevron.lineTo(cx + 4, cy - 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ToQColor(IsEnabled() ? 0xFF808080 : 0xFFA0A0A0), 1.5));
  painter.drawPath(chevron);
  painter.restore();
  const DWORD border = (m_uButtonState & UISTATE_HOT) || IsFocused() || m_pDropDown ? 0xFFFF973A : m_dwBorderColor;
  PaintBorderIn(painter, border);
}

// The closed box is one control: its items are found in the drop-down, not under the mouse.
CControlUI* CComboUI::FindControlAt(POINT pt, bool mouseEnabledOnly) {
  return CControlUI::FindControlAt(pt, mouseEnabledOnly);
}

}  // namespace dui
