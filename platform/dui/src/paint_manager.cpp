// The paint manager: control names, notifications, message filters, timers, focus, fonts, images and styles.
#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include "control_map.h"
#include "window_host.h"
#include "window_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <atomic>

namespace dui {

namespace {
// Shared by all managers. SetInstance stores it with forward slashes and a closing slash; it is
// the default resource folder and the second place GetImage looks.
QString g_instancePath;
// The map is borrowed and must outlive its use here. The atomic protects swapping the pointer, not
// changes to the map's contents.
std::atomic<const TranslateMap*> g_translateMap{nullptr};

// Named styles every skin can use (style="primary"); a skin's own <Style> of the same name wins.
const std::pair<const char*, const char*> kBuiltInStyles[] = {
    {"primary",
     "bkcolor=\"#FFFFA302\" hotbkcolor=\"#FFFF973A\" pushedbkcolor=\"#FFE68F00\" disabledbkcolor=\"#FFE0E0E0\" "
     "textcolor=\"#FFFFFFFF\" disabledtextcolor=\"#FFA0A0A0\" borderround=\"8,8\" font=\"2\""},
    {"secondary",
     "bkcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFFFFFFF\" pushedbkcolor=\"#FFF4F5F7\" bordersize=\"1\" "
     "bordercolor=\"#FFE0E0E0\" hotbordercolor=\"#FFFF973A\" pushedbordercolor=\"#FFFFA302\" "
     "focusbordercolor=\"#FFFFA302\" textcolor=\"#FF202020\" hottextcolor=\"#FFFF973A\" "
     "disabledtextcolor=\"#FFA0A0A0\" borderround=\"8,8\" font=\"1\""},
    {"link", "textcolor=\"#FFFFA302\" hottextcolor=\"#FFFF973A\" disabledtextcolor=\"#FFA0A0A0\" font=\"0\""},
    {"icon", "hotbkcolor=\"#FFF4F5F7\" pushedbkcolor=\"#FFE0E0E0\" borderround=\"8,8\""},
    {"title", "textcolor=\"#FF202020\" font=\"3\""},
    {"maintitle", "textcolor=\"#FF202020\" font=\"4\""},
    {"body", "textcolor=\"#FF202020\" font=\"0\""},
    {"secondarytext", "textcolor=\"#FF808080\" font=\"0\""},
    {"error", "textcolor=\"#FFFF0000\" font=\"0\""},
    {"panel", "bkcolor=\"#FFFFFFFF\" borderround=\"12,12\""},
    {"separator", "bkcolor=\"#FFE0E0E0\" height=\"1\""},
    {"tab",
     "textcolor=\"#FF808080\" hottextcolor=\"#FF202020\" selectedtextcolor=\"#FFFFA302\" "
     "selectedbordercolor=\"#FFFFA302\" bottombordersize=\"2\" font=\"1\""},
};

struct FontSpec {
  int id;
  int pixelSize;
  bool bold;
};
// Body 12, buttons and labels 14, the default button 14 bold, dialog titles 16 bold, main title 20 bold.
constexpr FontSpec kBuiltInFonts[] = {{0, 12, false}, {1, 14, false}, {2, 14, true}, {3, 16, true}, {4, 20, true}};

// There is no default branch, so the compiler can warn when a new cursor has no shape here; a
// value that matches nothing ends up as the arrow.
Qt::CursorShape ToQtCursor(UiCursor cursor) {
  switch (cursor) {
    case UiCursor::Hand: return Qt::PointingHandCursor;
    case UiCursor::Cross: return Qt::CrossCursor;
    case UiCursor::IBeam: return Qt::IBeamCursor;
    case UiCursor::SizeWE: return Qt::SizeHorCursor;
    case UiCursor::SizeNS: return Qt::SizeVerCursor;
    case UiCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case UiCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case UiCursor::SizeAll: return Qt::SizeAllCursor;
    case UiCursor::Wait: return Qt::WaitCursor;
    case UiCursor::Arrow: break;
  }
  return Qt::ArrowCursor;
}
}  // namespace

// Control pointers in here are borrowed, except root, which the manager deletes. A new field that
// holds a control must also be cleared in ReapObjects, or it will dangle once that control is
// destroyed.
struct CPaintManagerUI::Impl {
  HWND hWnd = nullptr;
  // Turns null by itself when the widget is destroyed, which is why the methods test it before
  // use.
  QPointer<QWidget> widget;
  CControlUI* root = nullptr;
  // When several controls share a name, the first one registered keeps the entry.
  QHash<QString, CControlUI*> names;
  std::vector<INotifyUI*> notifiers;
  std::vector<IMessageFilterUI*> preFilters;
  std::vector<IMessageFilterUI*> filters;
  std::vector<TNotifyUI> asyncQueue;
  // True while a delivery call is queued, so a burst of notifications shares one call.
  bool asyncScheduled = false;
  // A life sign for queued calls: they hold a weak pointer to it and do nothing once the manager
  // is gone.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  std::map<QString, std::vector<CControlUI*>> optionGroups;
  // Keyed by control and id together, so two controls can use the same id.
  std::map<std::pair<CControlUI*, UINT>, std::unique_ptr<QTimer>> timers;
  CControlUI* focus = nullptr;
  CControlUI* hot = nullptr;
  // The control that holds the mouse from press to release; while it is set, moves go to it alone.
  CControlUI* click = nullptr;
  CControlUI* tooltipOwner = nullptr;
  QTimer hoverTimer;
  // The last pointer position in client coordinates, copied into events and notifications.
  POINT mouse{};
  // The layout is out of date; UpdateLayout does nothing unless this is set.
  bool needUpdate = true;
  bool layoutScheduled = false;
  bool laidOut = false;
  bool windowInitSent = false;
  SIZE initSize{};
  RECT sizeBox{};
  RECT caption{};
  SIZE roundCorner{};
  SIZE minInfo{};
  SIZE maxInfo{};
  DWORD fontColor = 0xFF202020;
  DWORD disabledColor = 0xFFA0A0A0;
  std::map<int, QFont> fonts;
  QFont defaultFont;
  QHash<QString, QString> defaultAttributes;
  QHash<QString, QString> styles;
  QString resourcePath;
  QHash<QString, QImage> images;
  std::unique_ptr<detail::ControlMapWriter> controlMap;
};

CPaintManagerUI::CPaintManagerUI() : d(std::make_unique<Impl>()) {
  const QString family = ResolveFontFamily(QStringLiteral("微软雅黑"));
  // Id 0 becomes the default font, which GetFont also returns for unknown ids. A later AddFont
  // with the same id replaces the built-in one.
  for (const FontSpec& spec : kBuiltInFonts)
    AddFont(spec.id, family, spec.pixelSize, spec.bold, false, false, spec.id == 0);
  for (const auto& [name, list] : kBuiltInStyles)
    d->styles.insert(QString::fromLatin1(name), QString::fromLatin1(list));
  d->hoverTimer.setSingleShot(true);
  d->hoverTimer.setInterval(500);
  // Fires half a second after the pointer entered a control. Moving about inside the same control
  // does not restart it.
  QObject::connect(&d->hoverTimer, &QTimer::timeout, [this] {
    CControlUI* hot = d->hot;
    if (!hot || !d->widget) return;
    TEventUI event;
    event.Type = UIEVENT_MOUSEHOVER;
    event.pSender = hot;
    event.ptMouse = d->mouse;
    hot->Event(event);
    // The hover handler may have changed the hot control or destroyed it, in which case
    // ReapObjects cleared d->hot. The old pointer must not be used for the tooltip then.
    if (d->hot != hot) return;
    const QString tip = hot->GetToolTip();
    if (tip.isEmpty()) return;
    d->tooltipOwner = hot;
    // Shown 20 pixels below the pointer so that the pointer does not cover it.
    QToolTip::showText(d->widget->mapToGlobal(QPoint(d->mouse.x, d->mouse.y + 20)), tip, d->widget);
  });
}

CPaintManagerUI::~CPaintManagerUI() {
  d->controlMap.reset();
  // The timers hold plain control pointers, so they go before the controls do.
  RemoveAllTimers();
  // The root is detached before it is deleted, so code run by dying controls finds no
  // half-destroyed tree through GetRoot.
  CControlUI* root = std::exchange(d->root, nullptr);
  delete root;
}

void CPaintManagerUI::Init(HWND hWnd) {
  d->hWnd = hWnd;
  // An unknown handle gives a null widget; painting, cursor and size calls then do nothing.
  d->widget = detail::WindowRegistry::Instance().Host(hWnd);
  d->controlMap = detail::ControlMapWriter::ForWindow(this, d->widget);
  // A resource path set before Init is kept; otherwise the program's folder is used.
  if (d->resourcePath.isEmpty()) d->resourcePath = g_instancePath;
}

HWND CPaintManagerUI::GetPaintWindow() const { return d->hWnd; }
QWidget* CPaintManagerUI::GetPaintWidget() const { return d->widget; }

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Done while the old tree still exists, because the control losing the focus gets an event and a
  // notification is sent for it.
  SetFocus(nullptr);
  d->hot = d->click = d->tooltipOwner = nullptr;
  // Attaching the same root again must not delete it; it is merely initialised anew.
  if (d->root && d->root != root) {
    CControlUI* old = std::exchange(d->root, nullptr);
    delete old;
  }
  // Groups and names start empty and are filled again by InitControls, where each option joins its
  // group in SetManager.
  RemoveAllOptionGroups();
  d->names.clear();
  d->root = root;
  d->needUpdate = true;
  // With this and the next flag reset, the new tree gets its own "windowinit" after its first
  // layout.
  d->laidOut = false;
  d->windowInitSent = false;
  const bool ok = InitControls(root);
  Invalidate();
  return ok;
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
  if (!control) return false;
  control->SetManager(this, parent ? parent : control->GetParent(), true);
  // Used as a plain walk: the callback returns false each time, so the search never stops early
  // and visits the whole tree.
  control->FindControlIf([this](CControlUI* c) {
    const QString name = c->GetName();
    if (!name.isEmpty() && !d->names.contains(name)) d->names.insert(name, c);
    return false;
  });
  return true;
}

// Makes the manager forget a control that is going away. Focus, mouse and tooltip pointers, the
// name, timers, option groups and queued notifications can all still refer to it.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (!control) return;
  if (d->focus == control) d->focus = nullptr;
  if (d->hot == control) d->hot = nullptr;
  if (d->click == control) d->click = nullptr;
  if (d->tooltipOwner == control) {
    d->tooltipOwner = nullptr;
    QToolTip::hideText();
  }
  if (d->root == control) d->root = nullptr;
  const QString name = control->GetName();
  // The name may belong to another control with the same name, whose entry has to stay.
  if (!name.isEmpty() && d->names.value(name) == control) d->names.remove(name);
  KillTimer(control);
  for (auto& [group, members] : d->optionGroups) std::erase(members, control);
  // The message stays in the queue without a sender, and DeliverAsyncNotifications skips it.
  for (TNotifyUI& msg : d->asyncQueue)
    if (msg.pSender == control) msg.pSender = nullptr;
}

CControlUI* CPaintManagerUI::GetRoot() const { return d->root; }

CControlUI* CPaintManagerUI::FindControl(const QString& name) const { return d->names.value(name, nullptr); }

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  // Hit testing needs current positions, so a pending layout runs first. The const_cast is there
  // because that changes the manager's state.
  const_cast<CPaintManagerUI*>(this)->UpdateLayout();
  return d->root ? d->root->FindControlAt(pt, true) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const QString& name) const {
  if (!parent) return nullptr;
  // Compares names within the subtree, so it also finds a control whose name is registered to
  // another one elsewhere.
  return parent->FindControlIf([&name](CControlUI* c) { return c->GetName() == name; });
}

// Call this after the control has its new name, since that is read from the control. The old entry
// goes only if it was this control's, and a new name already taken stays with its first owner.
void CPaintManagerUI::RenameControl(CControlUI* control, const QString& oldName) {
  if (!oldName.isEmpty() && d->names.value(oldName) == control) d->names.remove(oldName);
  const QString name = control->GetName();
  if (!name.isEmpty() && !d->names.contains(name)) d->names.insert(name, control);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Duplicates are refused, so a notifier is called once per message.
  if (!notifier || std::find(d->notifiers.begin(), d->notifiers.end(), notifier) != d->notifiers.end()) return false;
  d->notifiers.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return std::erase(d->notifiers, notifier) > 0; }

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
  // Overwrites whatever position the caller filled in.
  msg.ptMouse = d->mouse;
  if (async) {
    // The message is copied, so the caller's object may go out of scope before delivery.
    d->asyncQueue.push_back(msg);
    if (!d->asyncScheduled) {
      d->asyncScheduled = true;
      std::weak_ptr<int> alive = d->alive;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive] {
            if (!alive.expired()) DeliverAsyncNotifications();
          },
          Qt::QueuedConnection);
    }
    return;
  }
  // A copy, because a notifier may add or remove notifiers while it runs.
  const std::vector<INotifyUI*> notifiers = d->notifiers;
  for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
}

void CPaintManagerUI::SendNotify(CControlUI* control, const QString& type, WPARAM wParam, LPARAM lParam, bool async) {
  TNotifyUI msg;
  msg.pSender = control;
  msg.sType = type;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, async);
}

void CPaintManagerUI::DeliverAsyncNotifications() {
  // Reset before the handlers run, so that an asynchronous notification sent by one of them
  // schedules a new delivery.
  d->asyncScheduled = false;
  std::vector<TNotifyUI> queue;
  // Takes the current batch; messages added meanwhile wait for the next delivery, which keeps this
  // loop finite.
  queue.swap(d->asyncQueue);
  std::weak_ptr<int> alive = d->alive;
  for (TNotifyUI& msg : queue) {
    // Checked before each message, because a handler of the previous one may have destroyed this
    // manager.
    if (alive.expired()) return;
    if (!msg.pSender) continue;  // the control went away while the notification waited
    const std::vector<INotifyUI*> notifiers = d->notifiers;
    for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
  }
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  if (!filter || std::find(d->preFilters.begin(), d->preFilters.end(), filter) != d->preFilters.end()) return false;
  d->preFilters.push_back(filter);
  return true;
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return std::erase(d->preFilters, filter) > 0; }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
  if (!filter || std::find(d->filters.begin(), d->filters.end(), filter) != d->filters.end()) return false;
  d->filters.push_back(filter);
  return true;
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return std::erase(d->filters, filter) > 0; }

bool CPaintManagerUI::RunFilters(const std::vector<IMessageFilterUI*>& filters, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 LRESULT& lRes) {
  // A copy: a filter may remove itself while it runs.
  const std::vector<IMessageFilterUI*> snapshot = filters;
  for (IMessageFilterUI* filter : snapshot) {
    bool handled = false;
    const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
    // The first filter that reports the message as handled ends the round; lRes is left alone if
    // none does.
    if (handled) {
      lRes = result;
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  return RunFilters(d->preFilters, uMsg, wParam, lParam, lRes);
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // Filters come first and can keep a message from the painting, mouse and key handling below. A
  // true result means the message is finished here, false lets the window go on with it.
  if (RunFilters(d->filters, uMsg, wParam, lParam, lRes)) return true;
  switch (uMsg) {
    case WM_PAINT: {
      auto* host = dynamic_cast<WindowHost*>(d->widget.data());
      if (!host) return false;
      if (!host->CurrentPainter()) {
        // Sent by the program itself: paint now, synchronously.
        host->repaint();
        lRes = 0;
        return true;
      }
      const QRect r = host->CurrentPaintRect();
      // QRect counts its right and bottom pixel as inside, RECT does not: a width of 100 from 0
      // has right() 99 and must become 100.
      Paint(*host->CurrentPainter(), RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
      lRes = 0;
      return true;
    }
    // Marks the layout as stale but returns false, so the window still does its own handling of
    // the size.
    case WM_SIZE: NeedUpdate(); return false;
    case WM_SHOWWINDOW:
      if (wParam) NeedUpdate();
      return false;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      DispatchMouse(uMsg, wParam, lParam);
      lRes = 0;
      // Leaving is processed here but reported as not handled, unlike the other mouse messages.
      return uMsg != WM_MOUSELEAVE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      DispatchKey(uMsg, wParam, lParam);
      lRes = 0;
      return true;
    default: return false;
  }
}

namespace {
TEventUI MakeEvent(int type, CControlUI* sender, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0) {
  TEventUI event;
  event.Type = type;
  event.pSender = sender;
  event.ptMouse = pt;
  event.wParam = wParam;
  event.lParam = lParam;
  return event;
}
}  // namespace

void CPaintManagerUI::DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  UpdateLayout();
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Wheel and context menu messages carry screen coordinates and are converted to client ones. The
  // others are in client coordinates already, and only they update the remembered position.
  if (uMsg == WM_MOUSEWHEEL || uMsg == WM_CONTEXTMENU) {
    if (d->widget) {
      const QPoint local = d->widget->mapFromGlobal(QPoint(pt.x, pt.y));
      pt = POINT{local.x(), local.y()};
    }
  } else {
    d->mouse = pt;
  }
  // The low word holds the key flags; for the wheel the high word is the distance, which must not
  // get mixed in.
  const UINT keys = static_cast<UINT>(wParam & 0xFFFF);
  // A null target is ignored, so hit test results can be passed in directly.
  auto send = [&](CControlUI* target, int type, WPARAM w = 0, LPARAM l = 0) {
    if (!target) return;
    TEventUI event = MakeEvent(type, target, pt, w, l);
    event.wKeyState = keys;
    target->Event(event);
  };
  switch (uMsg) {
    case WM_MOUSEMOVE: {
      // During a press neither the hot control nor the cursor changes, even when the pointer is
      // over something else.
      if (d->click) {
        send(d->click, UIEVENT_MOUSEMOVE, wParam);
        return;
      }
      CControlUI* control = FindControl(pt);
      if (control != d->hot) {
        if (d->tooltipOwner) {
          QToolTip::hideText();
          d->tooltipOwner = nullptr;
        }
        // The old control is told before the new one, so two controls are not lit at once.
        send(d->hot, UIEVENT_MOUSELEAVE);
        d->hot = control;
        send(d->hot, UIEVENT_MOUSEENTER);
        d->hoverTimer.start();
      }
      // The arrow is the default; the control under the pointer may replace it when it gets the
      // next event.
      SetCursor(UiCursor::Arrow);
      send(d->hot, UIEVENT_SETCURSOR);
      send(d->hot, UIEVENT_MOUSEMOVE, wParam);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CControlUI* control = FindControl(pt);
      if (!control) return;
      d->hoverTimer.stop();
      if (d->tooltipOwner) QToolTip::hideText(), d->tooltipOwner = nullptr;
      // Recorded before the focus changes, because a focus handler can destroy the control.
      // ReapObjects then clears d->click, and the press below, sent to d->click and not to the
      // local pointer, goes nowhere.
      d->click = control;
      control->SetFocus();
      const QWidget* popupBefore = QApplication::activePopupWidget();
      send(d->click, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, wParam);
      // A popup the press opened (a combo's drop-down) takes the release and the pointer: the press
      // ends here, or every later move would go to the pressed control and none would hover.
      if (QApplication::activePopupWidget() != popupBefore) {
        d->click = nullptr;
        send(std::exchange(d->hot, nullptr), UIEVENT_MOUSELEAVE);
      }
      return;
    }
    case WM_LBUTTONUP: {
      // The release goes to the control that was pressed, wherever the pointer is now. The press
      // is cleared first, so a handler that opens another window does not leave the mouse
      // captured.
      CControlUI* control = std::exchange(d->click, nullptr);
      send(control, UIEVENT_BUTTONUP, wParam);
      return;
    }
    case WM_RBUTTONDOWN: {
      CControlUI* control = FindControl(pt);
      if (!control) return;
      control->SetFocus();
      send(control, UIEVENT_RBUTTONDOWN, wParam);
      return;
    }
    case WM_CONTEXTMENU: send(FindControl(pt), UIEVENT_CONTEXTMENU, wParam, lParam); return;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // The direction goes in wParam and the distance in lParam: a delta of 120 gives 0 and 120, a
      // delta of -120 gives 1 and -120.
      send(FindControl(pt), UIEVENT_SCROLLWHEEL, delta > 0 ? 0 : 1, delta);
      return;
    }
    case WM_MOUSELEAVE:
      d->hoverTimer.stop();
      if (d->tooltipOwner) QToolTip::hideText(), d->tooltipOwner = nullptr;
      // While a button is held the hot control is kept, as the pressed control still owns the
      // mouse.
      if (!d->click) send(std::exchange(d->hot, nullptr), UIEVENT_MOUSELEAVE);
      return;
    default: return;
  }
}

void CPaintManagerUI::DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Tab is taken before the focused control sees the key press, and moves on even when nothing has
  // the focus. Shift reverses the direction.
  if (uMsg == WM_KEYDOWN && wParam == VK_TAB) {
    SetNextTabControl(!IsKeyDown(VK_SHIFT));
    return;
  }
  if (!d->focus) return;
  TEventUI event = MakeEvent(uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN
                             : uMsg == WM_KEYUP ? UIEVENT_KEYUP
                                                : UIEVENT_CHAR,
                             d->focus, d->mouse, wParam, lParam);
  // Only the low 16 bits fit. For key presses and releases this is the key code, not a typed
  // character.
  event.chKey = QChar(static_cast<char16_t>(wParam));
  d->focus->Event(event);
}

bool CPaintManagerUI::AddOptionGroup(const QString& group, CControlUI* control) {
  // Looking the group up creates it if it is new.
  auto& members = d->optionGroups[group];
  if (std::find(members.begin(), members.end(), control) != members.end()) return false;
  members.push_back(control);
  return true;
}

// The pointer refers to the manager's own list and ends with the group, which RemoveOptionGroup
// erases once its last member leaves. Copy the list if handlers may run while it is used.
std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(const QString& group) {
  const auto it = d->optionGroups.find(group);
  return it == d->optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(const QString& group, CControlUI* control) {
  const auto it = d->optionGroups.find(group);
  if (it == d->optionGroups.end()) return;
  std::erase(it->second, control);
  if (it->second.empty()) d->optionGroups.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() { d->optionGroups.clear(); }

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!control) return false;
  // Setting an existing timer again finds the same entry, so it restarts with the new interval and
  // no second timer appears.
  auto& timer = d->timers[{control, id}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // The lambda keeps the bare control pointer; this holds because ReapObjects kills a control's
    // timers when it goes. The timer repeats until then or until KillTimer.
    QObject::connect(timer.get(), &QTimer::timeout, [this, control, id] {
      TEventUI event = MakeEvent(UIEVENT_TIMER, control, d->mouse, id);
      control->Event(event);
    });
  }
  timer->start(static_cast<int>(elapseMs));
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
  const auto it = d->timers.find({control, id});
  if (it == d->timers.end()) return false;
  // The control may kill its timer from inside that timer's own timeout.
  it->second->stop();
  // Ownership passes to Qt's event loop. Letting the unique_ptr delete the timer would destroy it
  // while its own signal is still running.
  it->second.release()->deleteLater();
  d->timers.erase(it);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
  for (auto it = d->timers.begin(); it != d->timers.end();) {
    if (it->first.first != control) {
      ++it;
      continue;
    }
    it->second->stop();
    it->second.release()->deleteLater();
    // erase returns the next entry, so the loop does not advance the iterator again here.
    it = d->timers.erase(it);
  }
}

void CPaintManagerUI::RemoveAllTimers() { d->timers.clear(); }

CControlUI* CPaintManagerUI::GetFocus() const { return d->focus; }

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == d->focus) return;
  // The focus is emptied before the old control hears of it, so its handler sees no focused
  // control and a nested call does not notify it twice.
  if (CControlUI* old = std::exchange(d->focus, nullptr)) {
    TEventUI event = MakeEvent(UIEVENT_KILLFOCUS, old, d->mouse);
    old->Event(event);
    SendNotify(old, QString::fromLatin1(DUI_MSGTYPE_KILLFOCUS));
  }
  // A hidden or disabled control cannot take the focus, but the old one has already lost it, so
  // nothing has the focus afterwards.
  if (!control || !control->IsVisible() || !control->IsEnabled()) return;
  // Set before the event, so a handler asking for the focus again returns at the first check and
  // does not loop.
  d->focus = control;
  TEventUI event = MakeEvent(UIEVENT_SETFOCUS, control, d->mouse);
  control->Event(event);
  SendNotify(control, QString::fromLatin1(DUI_MSGTYPE_SETFOCUS));
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
  if (!d->root) return false;
  std::vector<CControlUI*> stops;
  // Tab order is the order in which this walk meets the controls; the callback returns false to
  // visit them all.
  d->root->FindControlIf([&stops](CControlUI* c) {
    if ((c->GetControlFlags() & UIFLAG_TABSTOP) && c->IsVisible() && c->IsEnabled() && c->IsKeyboardEnabled())
      stops.push_back(c);
    return false;
  });
  if (stops.empty()) return false;
  // If the focus is on nothing or on a control that is no stop, the search fails: forward then
  // starts at the first stop, backward at the last.
  const auto it = std::find(stops.begin(), stops.end(), d->focus);
  std::size_t index = 0;
  if (it != stops.end()) {
    const std::size_t current = static_cast<std::size_t>(it - stops.begin());
    // Wraps around at both ends. Adding the size first keeps the unsigned value from going below
    // zero: with 3 stops, back from 0 is (0 + 3 - 1) % 3 = 2.
    index = forward ? (current + 1) % stops.size() : (current + stops.size() - 1) % stops.size();
  } else if (!forward) {
    index = stops.size() - 1;
  }
  stops[index]->SetFocus();
  return true;
}

// Shares the field used for a mouse press, so the next left button release ends the capture too.
void CPaintManagerUI::SetCapture(CControlUI* control) { d->click = control; }
CControlUI* CPaintManagerUI::GetCapture() const { return d->click; }
CControlUI* CPaintManagerUI::GetHot() const { return d->hot; }
POINT CPaintManagerUI::GetMousePos() const { return d->mouse; }

void CPaintManagerUI::SetCursor(UiCursor cursor) {
  if (d->widget) d->widget->setCursor(ToQtCursor(cursor));
}

SIZE CPaintManagerUI::GetInitSize() const { return d->initSize; }
void CPaintManagerUI::SetInitSize(int cx, int cy) { d->initSize = SIZE{cx, cy}; }
RECT CPaintManagerUI::GetSizeBox() const { return d->sizeBox; }
void CPaintManagerUI::SetSizeBox(RECT box) { d->sizeBox = box; }
RECT CPaintManagerUI::GetCaptionRect() const { return d->caption; }
void CPaintManagerUI::SetCaptionRect(RECT caption) { d->caption = caption; }
SIZE CPaintManagerUI::GetRoundCorner() const { return d->roundCorner; }
void CPaintManagerUI::SetRoundCorner(int cx, int cy) { d->roundCorner = SIZE{cx, cy}; }
SIZE CPaintManagerUI::GetMinInfo() const { return d->minInfo; }
void CPaintManagerUI::SetMinInfo(int cx, int cy) {
  d->minInfo = SIZE{cx, cy};
  // Only a top-level widget gets the limit; an embedded one is sized by its parent, and the value
  // is just stored.
  if (d->widget && d->widget->isWindow()) d->widget->setMinimumSize(cx, cy);
}
SIZE CPaintManagerUI::GetMaxInfo() const { return d->maxInfo; }
void CPaintManagerUI::SetMaxInfo(int cx, int cy) {
  d->maxInfo = SIZE{cx, cy};
  // A maximum of 0 is stored but not passed on, since Qt would take it as a real limit and shrink
  // the window to nothing.
  if (d->widget && d->widget->isWindow() && cx > 0 && cy > 0) d->widget->setMaximumSize(cx, cy);
}
DWORD CPaintManagerUI::GetDefaultDisabledColor() const { return d->disabledColor; }
DWORD CPaintManagerUI::GetDefaultFontColor() const { return d->fontColor; }
void CPaintManagerUI::SetDefaultFontColor(DWORD color) { d->fontColor = color; }

void CPaintManagerUI::AddFont(int id, const QString& family, int pixelSize, bool bold, bool underline, bool italic,
                              bool makeDefault) {
  QFont font(ResolveFontFamily(family));
  // Qt does not accept a pixel size of 0 or less.
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setUnderline(underline);
  font.setItalic(italic);
  d->fonts[id] = font;
  if (makeDefault) d->defaultFont = font;
}

const QFont& CPaintManagerUI::GetFont(int id) const {
  const auto it = d->fonts.find(id);
  // An unknown id gives the default font. The returned reference follows later changes, because
  // AddFont overwrites the stored font in place.
  return it == d->fonts.end() ? d->defaultFont : it->second;
}

const QFont& CPaintManagerUI::GetDefaultFont() const { return d->defaultFont; }

void CPaintManagerUI::AddDefaultAttributeList(const QString& controlClass, const QString& list) {
  d->defaultAttributes.insert(controlClass, list);
}
QString CPaintManagerUI::GetDefaultAttributeList(const QString& controlClass) const {
  return d->defaultAttributes.value(controlClass);
}
void CPaintManagerUI::AddStyle(const QString& name, const QString& list) { d->styles.insert(name, list); }
QString CPaintManagerUI::GetStyle(const QString& name) const { return d->styles.value(name); }

QString CPaintManagerUI::GetResourcePath() const { return d->resourcePath; }
void CPaintManagerUI::SetResourcePath(const QString& path) {
  // Turns a path like skins\main into skins/main/; an empty path stays empty and does not become
  // the root folder.
  QString normalised = QDir::fromNativeSeparators(QString(path).replace(u'\\', u'/'));
  if (!normalised.isEmpty() && !normalised.endsWith(u'/')) normalised += u'/';
  d->resourcePath = normalised;
}

QImage CPaintManagerUI::GetImage(const QString& file) {
  // The cache key is the name exactly as given, so the same file written with other slashes is
  // loaded and stored again.
  const auto it = d->images.constFind(file);
  if (it != d->images.constEnd()) return *it;
  const QString relative = QString(file).replace(u'\\', u'/');
  QImage image;
  if (QDir::isAbsolutePath(relative)) {
    image.load(relative);
  } else {
    // The resource folder comes first, the program's folder second; the first file that loads is
    // taken.
    for (const QString& base : {d->resourcePath, g_instancePath}) {
      if (!base.isEmpty() && image.load(QDir(base).filePath(relative))) break;
    }
  }
  // Premultiplied pixels are the form QPainter blends fastest.
  if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A failed load is stored as well, as a null image, so a missing file is not searched for on
  // each paint. RemoveImage makes the next call look again.
  d->images.insert(file, image);
  return image;
}

void CPaintManagerUI::RemoveImage(const QString& file) { d->images.remove(file); }
void CPaintManagerUI::RemoveAllImages() { d->images.clear(); }

void CPaintManagerUI::Invalidate() {
  if (d->widget) d->widget->update();
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (d->widget && !IsRectEmpty(rc)) d->widget->update(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
}

void CPaintManagerUI::NeedUpdate() {
  d->needUpdate = true;
  Invalidate();
  // Laid out soon even when no paint comes (a window not yet exposed still gets "windowinit").
  if (d->layoutScheduled || !d->widget || !d->widget->isVisible()) return;
  // Later requests return early until this pass has run. A hidden window queues nothing and relies
  // on WM_SHOWWINDOW to ask again.
  d->layoutScheduled = true;
  std::weak_ptr<int> alive = d->alive;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (alive.expired()) return;
        d->layoutScheduled = false;
        UpdateLayout();
      },
      Qt::QueuedConnection);
}

bool CPaintManagerUI::IsUpdateNeeded() const { return d->needUpdate; }

RECT CPaintManagerUI::GetClientRect() const {
  if (!d->widget) return RECT{};
  return RECT{0, 0, d->widget->width(), d->widget->height()};
}

void CPaintManagerUI::UpdateLayout() {
  if (!d->root || !d->needUpdate) return;
  const RECT client = GetClientRect();
  // The request stays pending while the window has no area, so layout happens once it has a size.
  if (IsRectEmpty(client)) return;
  // A layout pass can ask for another one (a scroll bar appearing); a few passes settle it.
  for (int pass = 0; pass < 3 && d->needUpdate; ++pass) {
    // Cleared before the pass, so that a request made during it is noticed and leads to another
    // one. If the third pass still asks for more, the flag stays set for the next call.
    d->needUpdate = false;
    d->root->SetPos(client, false);
  }
  if (!d->laidOut) {
    // Set before sending, so later layouts of the same tree do not announce it again.
    d->laidOut = true;
    SendWindowInit();
  }
}

void CPaintManagerUI::SendWindowInit() {
  if (d->windowInitSent) return;
  d->windowInitSent = true;
  std::weak_ptr<int> alive = d->alive;
  // Queued, so handlers run after the layout or paint that led here has returned. The root is
  // tested again because it may be gone by then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (!alive.expired() && d->root) SendNotify(d->root, QString::fromLatin1(DUI_MSGTYPE_WINDOWINIT));
      },
      Qt::QueuedConnection);
}

void CPaintManagerUI::Paint(QPainter& painter, const RECT& rcPaint) {
  // A pending layout runs first, so controls are not drawn at old positions.
  UpdateLayout();
  if (!d->root) return;
  d->root->DoPaint(painter, rcPaint);
}

QImage CPaintManagerUI::RenderToImage() {
  UpdateLayout();
  if (!d->widget) return QImage();
  return d->widget->grab().toImage();
}

void CPaintManagerUI::SetInstance(const QString& programFolder) {
  QString path = QString(programFolder).replace(u'\\', u'/');
  if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
  // GetImage looks here at once, but managers that are already initialised keep the resource path
  // they have.
  g_instancePath = path;
}

QString CPaintManagerUI::GetInstancePath() { return g_instancePath; }

void CPaintManagerUI::SetTranslateMap(const TranslateMap* map) { g_translateMap.store(map); }

bool CPaintManagerUI::HasTranslateMap() { return g_translateMap.load() != nullptr; }

QString CPaintManagerUI::FindTranslateTextByKey(const QString& key) {
  const TranslateMap* map = g_translateMap.load();
  if (!map) return QString();
  const auto it = map->find(key.toStdU16String());
  // A null string means that there is no map or no such key; TranslateText relies on this to fall
  // back to the text it was given.
  if (it == map->end()) return QString();
  return QString::fromStdU16String(it->second);
}

QString CPaintManagerUI::TranslateText(const QString& text) {
  const QString translated = FindTranslateTextByKey(text);
  return translated.isNull() ? text : translated;
}

}  // namespace dui
