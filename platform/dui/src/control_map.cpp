// The control map a test reads to find a window's controls on the screen.
#include "control_map.h"

#include <dui/basic_controls.h>
#include <dui/list.h>
#include <dui/paint_manager.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QWidget>
#include <atomic>

namespace dui::detail {

namespace {
// Keeps a JSON file in step with what a window shows. ForWindow decides whether a window gets a
// writer. The writer then watches the widget's events and, through a timer or at once on hiding,
// calls Write, which replaces the file if the text from Describe has changed. The manager is held
// as a plain pointer and must outlive the writer's use of it, while the widget's destruction is
// noticed and ends the writing.
constexpr char kFolderVariable[] = "ORVEX_CONTROL_MAP";

QJsonArray Rectangle(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// What of the control the user can see: its place cut by every container it sits in (a list
// scrolled past it leaves nothing), on the screen.
QRect ShownRect(const CControlUI* control, QPoint origin) {
  // RECT excludes its right and bottom edges but QRect's corner points are included, hence the
  // minus one: 10 to 110 becomes 10 to 109, still 100 wide.
  auto rect = [](const RECT& rc) { return QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)); };
  QRect shown = rect(control->GetPos());
  // A child from 20 to 140 in a parent from 0 to 100 is cut to 20 to 99, a width of 80.
  for (const CControlUI* parent = control->GetParent(); parent; parent = parent->GetParent())
    shown &= rect(parent->GetPos());
  // With nothing left to see, a size of 0 by 0 is given, so a reader can test for that.
  return shown.isValid() ? shown.translated(origin) : QRect(shown.topLeft() + origin, QSize(0, 0));
}

// The list item a control belongs to (itself included), or null.
IListItemUI* EnclosingItem(CControlUI* control) {
  // The search starts at the control and goes upward, so with nested lists the innermost item is
  // found.
  for (CControlUI* c = control; c; c = c->GetParent())
    if (IListItemUI* item = ListItemOf(c)) return item;
  return nullptr;
}

QJsonObject DescribeControl(CControlUI* control, QPoint origin) {
  QJsonObject entry{{"name", control->GetName()},
                    {"class", control->GetClass()},
                    {"rect", Rectangle(ShownRect(control, origin))},
                    {"visible", control->IsVisible()},
                    {"enabled", control->IsEnabled()},
                    {"focused", control->IsFocused()},
                    {"text", control->GetText()}};
  // The cast from void* is valid only because the requested name matches the type. Other controls
  // return null and get no such key.
  if (auto* option = static_cast<COptionUI*>(control->GetInterface(QStringLiteral("Option"))))
    entry.insert("selected", option->IsSelected());
  if (auto* progress = static_cast<CProgressUI*>(control->GetInterface(QStringLiteral("Progress"))))
    entry.insert("value", progress->GetValue());
  if (IListItemUI* item = EnclosingItem(control)) {
    entry.insert("item", item->GetIndex());
    // The owner is reached through a list interface, so whether it is also a control has to be
    // tested at run time.
    if (auto* owner = dynamic_cast<CControlUI*>(item->GetOwner())) entry.insert("list", owner->GetName());
    if (ListItemOf(control) == item) {
      entry.insert("listitem", true);
      // Inserting replaces an existing key, so for an item that is also an option the list's
      // selection is the one reported.
      entry.insert("selected", item->IsSelected());
    }
  }
  return entry;
}
}  // namespace

std::unique_ptr<ControlMapWriter> ControlMapWriter::ForWindow(CPaintManagerUI* manager, QWidget* widget) {
  const QString folder = qEnvironmentVariable(kFolderVariable);
  if (folder.isEmpty() || !widget || !widget->isWindow()) return nullptr;
  // Shared by all windows of the process and only ever raised, so file names do not repeat:
  // process 1234 writes 1234-1.json, then 1234-2.json.
  static std::atomic<int> windows{0};
  const QString file = QStringLiteral("%1-%2.json").arg(QCoreApplication::applicationPid()).arg(++windows);
  return std::make_unique<ControlMapWriter>(manager, widget, QDir(folder).filePath(file));
}

ControlMapWriter::ControlMapWriter(CPaintManagerUI* manager, QWidget* widget, QString path)
    : m_manager(manager), m_widget(widget), m_path(std::move(path)) {
  m_pending.setSingleShot(true);
  // A zero interval fires once the waiting events are handled, and starting the timer again while
  // it runs does not add a second write.
  m_pending.setInterval(0);
  connect(&m_pending, &QTimer::timeout, this, &ControlMapWriter::Write);
  // The widget can go before the writer. Clearing the pointer keeps Write and the destructor from
  // touching it afterwards.
  connect(widget, &QObject::destroyed, this, [this] {
    m_widget = nullptr;
    m_pending.stop();
    QFile::remove(m_path);
  });
  widget->installEventFilter(this);
}

ControlMapWriter::~ControlMapWriter() {
  if (m_widget) m_widget->removeEventFilter(this);
  QFile::remove(m_path);
}

bool ControlMapWriter::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    // A hidden window takes no more clicks: said at once, before anything else runs.
    case QEvent::Hide: Write(); break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowTitleChange: m_pending.start(); break;
    default: break;
  }
  // The filter only observes, so the widget still receives the event.
  return false;
}

QByteArray ControlMapWriter::Describe() const {
  const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
  QJsonArray controls;
  if (CControlUI* root = m_manager->GetRoot()) {
    root->FindControlIf([&](CControlUI* control) {
      // List items are included even without a name, since their index and list can identify them.
      if (!control->GetName().isEmpty() || ListItemOf(control)) controls.append(DescribeControl(control, origin));
      // Returning false keeps the search from stopping at this control.
      return false;
    });
  }
  // The window id is written as a string because a JSON number, read as a double, is exact only up
  // to 2^53.
  const QJsonObject window{{"pid", QCoreApplication::applicationPid()},
                           {"window", QString::number(m_widget->internalWinId())},
                           {"class", m_widget->objectName()},
                           {"title", m_widget->windowTitle()},
                           {"visible", m_widget->isVisible()},
                           {"active", m_widget->isActiveWindow()},
                           {"rect", Rectangle(QRect(origin, m_widget->size()))},
                           {"controls", controls}};
  return QJsonDocument(window).toJson(QJsonDocument::Indented);
}

void ControlMapWriter::Write() {
  // A direct call on hiding makes a waiting write unnecessary.
  m_pending.stop();
  if (!m_widget) return;
  const QByteArray text = Describe();
  // Paint events come often and mostly change nothing here, so equal text is not written again.
  if (text == m_written) return;
  // A reader sees the old map or the new one, never half of one.
  QSaveFile file(m_path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) return;
  // Set only after a successful commit, so a failed write is tried again at the next event.
  m_written = text;
}

}  // namespace dui::detail
