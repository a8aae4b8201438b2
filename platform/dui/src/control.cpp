// The base control: names, texts, colours, images, geometry, visibility, events and the common attributes.
#include <dui/control.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QPainter>

namespace dui {

// Holds a control's state and turns changes to it into requests to the manager. Setters that alter
// the look call Invalidate, while those that alter size or placement call NeedParentUpdate and
// take effect once layout calls SetPos. Skin attributes arrive as strings in SetAttribute, which
// parses them and mostly passes them to the same setters. Input comes in through Event, and what
// DoEvent does not consume climbs the parent chain. DoPaint stores the clipped area and then
// paints in layers from background to border. The manager pointer may be null, so a control can be
// filled in before it is attached.
CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Derived parts are already destroyed here, so a virtual call made from ReapObjects reaches this
  // class's version and not an override.
  if (m_pManager) m_pManager->ReapObjects(this);
}

QString CControlUI::GetClass() const { return QStringLiteral("ControlUI"); }

// The result has lost its type, so a caller must cast it back to exactly the type the name stands
// for. For "Control" that is CControlUI.
void* CControlUI::GetInterface(const QString& name) { return name == u"Control" ? this : nullptr; }

UINT CControlUI::GetControlFlags() const { return 0; }

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  m_pManager = manager;
  m_pParent = parent;
  // Both pointers are set first so that Init can use them. A control without a parent, such as a
  // root, gets no Init call from here even when init is true.
  if (init && m_pParent) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

QString CControlUI::GetName() const { return m_sName; }

void CControlUI::SetName(const QString& name) {
  if (name == m_sName) return;
  // GetName already gives the new name when RenameControl runs, so the old one has to be passed
  // along for the manager to know what was replaced.
  const QString old = std::exchange(m_sName, name);
  if (m_pManager) m_pManager->RenameControl(this, old);
}

QString CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(const QString& text) {
  // Setting the same text again costs no repaint. A real change asks for a repaint only, not for a
  // new layout.
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

QString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(const QString& text) { m_sToolTip = text; }
QString CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(const QString& text) { m_sUserData = text; }
std::uintptr_t CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(std::uintptr_t tag) { m_pTag = tag; }

DWORD CControlUI::GetBkColor() const { return m_dwBackColor; }
// Colour 0 stands for no background: PaintBkColor then draws nothing.
void CControlUI::SetBkColor(DWORD color) {
  m_dwBackColor = color;
  Invalidate();
}
QString CControlUI::GetBkImage() const { return m_sBkImage; }
void CControlUI::SetBkImage(const QString& image) {
  m_sBkImage = image;
  Invalidate();
}
QString CControlUI::GetForeImage() const { return m_sForeImage; }
void CControlUI::SetForeImage(const QString& image) {
  m_sForeImage = image;
  Invalidate();
}
DWORD CControlUI::GetBorderColor() const { return m_dwBorderColor; }
void CControlUI::SetBorderColor(DWORD color) {
  m_dwBorderColor = color;
  Invalidate();
}
DWORD CControlUI::GetFocusBorderColor() const { return m_dwFocusBorderColor; }
void CControlUI::SetFocusBorderColor(DWORD color) {
  m_dwFocusBorderColor = color;
  Invalidate();
}
int CControlUI::GetBorderSize() const { return m_nBorderSize; }
void CControlUI::SetBorderSize(int size) {
  m_nBorderSize = size;
  Invalidate();
}
RECT CControlUI::GetBorderSizes() const { return m_rcBorderSize; }
// As soon as one of these four is positive, PaintBorderIn uses them in place of the single border
// size.
void CControlUI::SetBorderSizes(RECT sizes) {
  m_rcBorderSize = sizes;
  Invalidate();
}
int CControlUI::GetBorderStyle() const { return m_nBorderStyle; }
void CControlUI::SetBorderStyle(int style) {
  m_nBorderStyle = style;
  Invalidate();
}
SIZE CControlUI::GetBorderRound() const { return m_cxyBorderRound; }
void CControlUI::SetBorderRound(SIZE round) {
  m_cxyBorderRound = round;
  Invalidate();
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
  // A reversed rectangle collapses onto its left or top edge instead of giving a negative size:
  // left 50 and right 30 become 50 and 50, width 0.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  // Invalidate works on m_rcItem, so the old place must be reported before it is overwritten, or
  // the control's former pixels would stay on the screen. The call at the end covers the new
  // place.
  if (needInvalidate && !EqualRect(m_rcItem, rc)) Invalidate();
  m_rcItem = rc;
  // Being placed answers an earlier NeedUpdate, even when the rectangle stays the same.
  m_bUpdateNeeded = false;
  if (needInvalidate) Invalidate();
}

// The right and bottom edges lie outside the control, so left 10 and right 110 make a width of 100
// with no correction by one.
int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
RECT CControlUI::GetPadding() const { return m_rcPadding; }
void CControlUI::SetPadding(RECT padding) {
  m_rcPadding = padding;
  NeedParentUpdate();
}
SIZE CControlUI::GetFixedXY() const { return m_cXY; }
void CControlUI::SetFixedXY(SIZE xy) {
  m_cXY = xy;
  NeedParentUpdate();
}
int CControlUI::GetFixedWidth() const { return m_cxyFixed.cx; }
void CControlUI::SetFixedWidth(int cx) {
  // A negative size is ignored and the former one kept, unlike the minimum and maximum setters,
  // which store 0 for it.
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const { return m_cxyFixed.cy; }
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const { return m_cxyMin.cx; }
void CControlUI::SetMinWidth(int cx) {
  // Limits are stored without comparing them to each other or to the fixed size, so a minimum
  // above the maximum is accepted here.
  m_cxyMin.cx = std::max(0, cx);
  NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx; }
void CControlUI::SetMaxWidth(int cx) {
  m_cxyMax.cx = std::max(0, cx);
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return m_cxyMin.cy; }
void CControlUI::SetMinHeight(int cy) {
  m_cxyMin.cy = std::max(0, cy);
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy; }
void CControlUI::SetMaxHeight(int cy) {
  m_cxyMax.cy = std::max(0, cy);
  NeedParentUpdate();
}

// The space on offer is ignored and the minimum and maximum are not applied: the answer is just
// the fixed size.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool isFloat) {
  if (m_bFloat == isFloat) return;
  m_bFloat = isFloat;
  NeedParentUpdate();
}

// Two independent switches: the control's own setting and one set through SetInternVisible. Both
// must be on, and IsOwnVisible tells the first apart.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }
bool CControlUI::IsOwnVisible() const { return m_bVisible; }

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  // Taken before the flag changes, to learn whether the effective visibility changes. With the
  // internal switch off, showing the control alters nothing on the screen, so no layout is
  // requested.
  const bool wasVisible = IsVisible();
  m_bVisible = visible;
  // A hidden control must not keep the keyboard focus.
  if (m_bFocused && !visible && m_pManager) m_pManager->SetFocus(nullptr);
  if (IsVisible() != wasVisible) {
    // Showing or hiding a control can move its siblings, so the parent is laid out again. A
    // control without a parent turns to the manager directly.
    if (m_pParent)
      m_pParent->NeedUpdate();
    else if (m_pManager)
      m_pManager->NeedUpdate();
    // This counts when the control appears. When it disappears, Invalidate does nothing because
    // IsVisible is already false, and the update requested above has to do the work.
    Invalidate();
  }
}

// Leaves the control's own setting alone, so that it holds again once the internal switch is back
// on. No layout or repaint is requested here, so the caller has to see to that.
void CControlUI::SetInternVisible(bool visible) {
  m_bInternVisible = visible;
  if (!visible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }
void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool enabled) { m_bKeyboardEnabled = enabled; }
bool CControlUI::IsFocused() const { return m_bFocused; }
// Only asks the manager. m_bFocused changes later, when the focus events reach DoEvent, and
// without a manager nothing happens.
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}
bool CControlUI::IsContextMenuUsed() const { return m_bMenuUsed; }
void CControlUI::SetContextMenuUsed(bool used) { m_bMenuUsed = used; }
UiCursor CControlUI::GetCursor() const { return m_cursor; }
void CControlUI::SetCursor(UiCursor cursor) { m_cursor = cursor; }

// The right and bottom edges do not count as inside: a control from 0 to 100 misses x = 100. A
// disabled control is still found, since only visibility and, on request, the mouse setting are
// tested.
CControlUI* CControlUI::FindControlAt(POINT pt, bool mouseEnabledOnly) {
  if (!IsVisible() || !PtInRect(m_rcItem, pt)) return nullptr;
  if (mouseEnabledOnly && !IsMouseEnabled()) return nullptr;
  return this;
}

// Offers only the control itself to the visitor. A visitor that returns true ends the search with
// this control as the result.
CControlUI* CControlUI::FindControlIf(const std::function<bool(CControlUI*)>& visit) {
  return visit(this) ? this : nullptr;
}

void CControlUI::Invalidate() {
  // Skipping hidden and unattached controls here lets setters call this without checks of their
  // own.
  if (m_pManager && IsVisible()) m_pManager->Invalidate(m_rcItem);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

void CControlUI::NeedUpdate() {
  // The mark stays until SetPos clears it.
  m_bUpdateNeeded = true;
  if (m_pManager) m_pManager->NeedUpdate();
}

// A control's size matters to whoever arranges it, so the parent is marked and not the control.
// Only a control without a parent marks itself.
void CControlUI::NeedParentUpdate() {
  if (m_pParent)
    m_pParent->NeedUpdate();
  else
    NeedUpdate();
}

// The background and border colours pass through here just before drawing, so an override can
// change them while the stored values stay as set.
DWORD CControlUI::GetAdjustColor(DWORD color) const { return color; }

void CControlUI::Init() { DoInit(); }
void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
  // Cases that return consume the event, and those that break pass it on to the parent. Focus
  // events are consumed so that a parent does not mark itself focused for its child.
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(m_cursor);
      return;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER: SendNotify(QString::fromLatin1(DUI_MSGTYPE_TIMER), event.wParam, event.lParam); return;
    // A control that does not use menus lets the request climb, so the nearest ancestor that does
    // sends the notification, with itself as the sender.
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed()) {
        SendNotify(QString::fromLatin1(DUI_MSGTYPE_MENU), event.wParam, event.lParam);
        return;
      }
      break;
    default: break;
  }
  // Forwarding calls the parent's DoEvent, not its Event, so an override of Event there does not
  // see events coming up from children.
  if (m_pParent) m_pParent->DoEvent(event);
}

namespace {
// Names must match exactly, in lower case. An unknown one is reported and gives the arrow, so the
// skin still loads with a usable cursor.
UiCursor CursorByName(const QString& name, const QString& value) {
  static const std::pair<const char16_t*, UiCursor> kCursors[] = {
      {u"arrow", UiCursor::Arrow},       {u"hand", UiCursor::Hand},         {u"cross", UiCursor::Cross},
      {u"ibeam", UiCursor::IBeam},       {u"sizewe", UiCursor::SizeWE},     {u"sizens", UiCursor::SizeNS},
      {u"sizenwse", UiCursor::SizeNWSE}, {u"sizenesw", UiCursor::SizeNESW}, {u"sizeall", UiCursor::SizeAll},
      {u"wait", UiCursor::Wait}};
  for (const auto& [text, cursor] : kCursors)
    if (value == text) return cursor;
  attr::ReportBadValue(name, value, "a cursor name (arrow, hand, cross, ibeam, sizewe, sizens, ...)");
  return UiCursor::Arrow;
}

// Accepts a word or its digit: "dash" and "1" both give PS_DASH. Other values are reported and
// drawn solid.
int BorderStyleByName(const QString& name, const QString& value) {
  if (value == u"solid" || value == u"0") return PS_SOLID;
  if (value == u"dash" || value == u"1") return PS_DASH;
  if (value == u"dot" || value == u"2") return PS_DOT;
  attr::ReportBadValue(name, value, "solid, dash or dot");
  return PS_SOLID;
}
}  // namespace

void CControlUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"pos") {
    // Left 10, top 20, right 110 and bottom 50 give the offset 10,20 and a fixed size of 100 by
    // 30. Reversed edges give size 0. m_rcItem is untouched until layout calls SetPos.
    const RECT rc = attr::Rect(name, value);
    m_cXY = SIZE{rc.left, rc.top};
    m_cxyFixed = SIZE{std::max<LONG>(0, rc.right - rc.left), std::max<LONG>(0, rc.bottom - rc.top)};
    NeedParentUpdate();
  } else if (name == u"padding") {
    SetPadding(attr::Rect(name, value));
  } else if (name == u"bkcolor") {
    SetBkColor(attr::Color(name, value));
  } else if (name == u"bordercolor") {
    SetBorderColor(attr::Color(name, value));
  } else if (name == u"focusbordercolor") {
    SetFocusBorderColor(attr::Color(name, value));
  } else if (name == u"bordersize") {
    // A comma selects the four separate sides, a lone number the uniform size. Setting the uniform
    // size does not reset the sides, which still win in PaintBorderIn if one is positive.
    if (value.contains(u',')) {
      SetBorderSizes(attr::Rect(name, value));
    } else {
      SetBorderSize(attr::Int(name, value));
    }
  } else if (name == u"leftbordersize") {
    m_rcBorderSize.left = attr::Int(name, value);
  } else if (name == u"topbordersize") {
    m_rcBorderSize.top = attr::Int(name, value);
  } else if (name == u"rightbordersize") {
    m_rcBorderSize.right = attr::Int(name, value);
  } else if (name == u"bottombordersize") {
    m_rcBorderSize.bottom = attr::Int(name, value);
  } else if (name == u"borderstyle") {
    SetBorderStyle(BorderStyleByName(name, value));
  } else if (name == u"borderround") {
    SetBorderRound(attr::Size(name, value));
  } else if (name == u"bkimage") {
    SetBkImage(value);
  } else if (name == u"foreimage") {
    SetForeImage(value);
  } else if (name == u"width") {
    SetFixedWidth(attr::Int(name, value));
  } else if (name == u"height") {
    SetFixedHeight(attr::Int(name, value));
  } else if (name == u"minwidth") {
    SetMinWidth(attr::Int(name, value));
  } else if (name == u"minheight") {
    SetMinHeight(attr::Int(name, value));
  } else if (name == u"maxwidth") {
    SetMaxWidth(attr::Int(name, value));
  } else if (name == u"maxheight") {
    SetMaxHeight(attr::Int(name, value));
  } else if (name == u"name") {
    SetName(value);
  } else if (name == u"text") {
    SetText(value);
  } else if (name == u"tooltip") {
    SetToolTip(value);
  } else if (name == u"userdata") {
    SetUserData(value);
  } else if (name == u"enabled") {
    SetEnabled(attr::Bool(name, value));
  } else if (name == u"mouse") {
    SetMouseEnabled(attr::Bool(name, value));
  } else if (name == u"keyboard") {
    SetKeyboardEnabled(attr::Bool(name, value));
  } else if (name == u"visible") {
    SetVisible(attr::Bool(name, value));
  } else if (name == u"float") {
    SetFloat(attr::Bool(name, value));
  } else if (name == u"menu") {
    SetContextMenuUsed(attr::Bool(name, value));
  } else if (name == u"cursor") {
    SetCursor(CursorByName(name, value));
  } else if (name == u"style") {
    // Styles are looked up in the manager, so the control must be attached first. The style's list
    // comes back through SetAttribute at this point in the order: with width 10 before a style
    // that sets 20 the result is 20, and with width 10 after it the result is 10.
    if (!m_pManager || m_pManager->GetStyle(value).isNull())
      attr::ReportBadValue(name, value, "the name of a <Style> of the skin");
    else
      ApplyAttributeList(m_pManager->GetStyle(value));
  } else if (name == u"virtualwnd") {
    // Notifications are routed by control name only; kept for skins written that way.
  } else {
    attr::ReportUnknown(name);
  }
}

CControlUI* CControlUI::ApplyAttributeList(const QString& list) {
  std::vector<std::pair<QString, QString>> pairs;
  // The whole list is parsed before the first pair is applied, so a malformed one changes nothing.
  // Pairs then apply in order, and of two that set the same thing the last holds. The control is
  // returned in both cases, for chaining.
  if (!attr::ParseList(list, &pairs)) {
    attr::ReportBadValue(QStringLiteral("attribute list"), list, "name=\"value\" pairs");
    return this;
  }
  for (const auto& [name, value] : pairs) SetAttribute(name, value);
  return this;
}

void CControlUI::DoPaint(QPainter& painter, const RECT& rcPaint) {
  // The overlap is kept in a member because DrawImage needs it later as the clip area. The calls
  // below run from back to front, so each layer covers the earlier ones and the border ends up on
  // top.
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  PaintBorder(painter);
}

void CControlUI::PaintBkColor(QPainter& painter) {
  if (m_dwBackColor == 0) return;
  // One positive radius is enough to select the rounded shape.
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
    CRenderEngine::DrawRoundColor(painter, m_rcItem, m_cxyBorderRound, GetAdjustColor(m_dwBackColor));
  else
    CRenderEngine::DrawColor(painter, m_rcItem, GetAdjustColor(m_dwBackColor));
}

void CControlUI::PaintBkImage(QPainter& painter) {
  if (m_sBkImage.isEmpty()) return;
  // An image that cannot be drawn is forgotten, so it is not tried again at each repaint.
  // GetBkImage then returns an empty string until a new image is set.
  if (!DrawImage(painter, m_sBkImage)) m_sBkImage.clear();
}

// The base class has a single foreground image, whatever state the control is in. It is dropped on
// failure in the same way as the background.
void CControlUI::PaintStatusImage(QPainter& painter) {
  if (m_sForeImage.isEmpty()) return;
  if (!DrawImage(painter, m_sForeImage)) m_sForeImage.clear();
}

// The base class stores a text but draws none; an override can draw it here, above the images and
// below the border.
void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintBorder(QPainter& painter) {
  // A focus colour of 0 means none is set, so a focused control then keeps its ordinary border
  // colour.
  const DWORD color = (IsFocused() && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
  PaintBorderIn(painter, color);
}

void CControlUI::PaintBorderIn(QPainter& painter, DWORD color) {
  if (color == 0) return;
  const RECT& rc = m_rcItem;
  // One positive side switches to separate lines, and the uniform size and the rounding are then
  // ignored. With sides 0,0,0,1 and a uniform size of 2, only a bottom line of width 1 is drawn.
  const bool perSide =
      m_rcBorderSize.left > 0 || m_rcBorderSize.top > 0 || m_rcBorderSize.right > 0 || m_rcBorderSize.bottom > 0;
  if (!perSide) {
    if (m_nBorderSize <= 0) return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
      CRenderEngine::DrawRoundRect(painter, rc, m_nBorderSize, m_cxyBorderRound, GetAdjustColor(color), m_nBorderStyle);
    else
      CRenderEngine::DrawRect(painter, rc, m_nBorderSize, GetAdjustColor(color), m_nBorderStyle);
    return;
  }
  const DWORD c = GetAdjustColor(color);
  if (m_rcBorderSize.left > 0)
    CRenderEngine::DrawLine(painter, RECT{rc.left, rc.top, rc.left, rc.bottom}, m_rcBorderSize.left, c, m_nBorderStyle);
  if (m_rcBorderSize.top > 0)
    CRenderEngine::DrawLine(painter, RECT{rc.left, rc.top, rc.right, rc.top}, m_rcBorderSize.top, c, m_nBorderStyle);
  // The right edge lies outside the control, so the line runs one pixel further in: with right at
  // 110 it is drawn at x = 109. The bottom line follows the same rule.
  if (m_rcBorderSize.right > 0)
    CRenderEngine::DrawLine(painter, RECT{rc.right - 1, rc.top, rc.right - 1, rc.bottom}, m_rcBorderSize.right, c,
                            m_nBorderStyle);
  if (m_rcBorderSize.bottom > 0)
    CRenderEngine::DrawLine(painter, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom - 1}, m_rcBorderSize.bottom, c,
                            m_nBorderStyle);
}

// Relies on m_rcPaint as set by DoPaint, so it gives a correct clip only during painting.
bool CControlUI::DrawImage(QPainter& painter, const QString& image, const QString& modify) {
  return CRenderEngine::DrawImage(painter, m_pManager, m_rcItem, m_rcPaint, image, modify);
}

// Without a manager the notification is dropped silently.
void CControlUI::SendNotify(const QString& type, WPARAM wParam, LPARAM lParam, bool async) {
  if (m_pManager) m_pManager->SendNotify(this, type, wParam, lParam, async);
}

}  // namespace dui
