// The UI thread and work run on it, the clipboard, the program's fonts and the key state.
#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include <win/message_backend.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <future>
#include <mutex>

namespace dui {

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& work) {
  if (IsUiThread() || !QCoreApplication::instance()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

int RunModalOnUiThread(const std::function<int()>& showDialog) {
  if (IsUiThread()) return showDialog();
  // The dialog's nested loop runs inside the queued call; the worker waits for its result.
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> future = result->get_future();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [showDialog, result] { result->set_value(showDialog()); }, Qt::QueuedConnection);
  try {
    return future.get();
  } catch (const std::future_error&) {
    return -1;  // the application ended before it could show the dialog
  }
}

bool WaitWhilePumping(const std::function<bool()>& isDone, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!isDone()) {
    if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs) return false;
    // The window layer's own pump first: when the wait runs inside a message handler (a timer's,
    // say), the loop that called that handler cannot run its timers again until it returns.
    win::pump_messages();
    // Then Qt's events, sleeping briefly so that posts from the worker wake us.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void EndEveryLoop(int exitCode) {
  // A popup or dialog that stays open despite its close is left to the quit; the bounds end the walk.
  for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
  PostQuitMessage(exitCode);
}

void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString GetClipboardText() { return QGuiApplication::clipboard()->text(); }
void SetClipboardImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
QImage GetClipboardImage() { return QGuiApplication::clipboard()->image(); }

namespace {
// Faces the suite's windows name, and the font files the program folder provides for them.
struct FaceFile {
  const char16_t* face;
  const char16_t* file;
};
constexpr FaceFile kFaceFiles[] = {
    {u"微软雅黑", u"msyh.ttf"}, {u"Microsoft YaHei", u"msyh.ttf"}, {u"微软雅黑 Bold", u"msyhbd.ttf"}};

struct FontRegistration {
  int id = -1;
  int users = 0;
};

std::mutex font_files_lock;
QHash<QString, FontRegistration> font_files;  // by absolute, clean path

QString LoadProgramFont(const QString& file) {
  const QString path = QDir(CPaintManagerUI::GetInstancePath()).filePath(QStringLiteral("Fonts/") + file);
  if (CPaintManagerUI::GetInstancePath().isEmpty() || !QFileInfo::exists(path)) return QString();
  const int id = RegisterFontFile(path);
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  return families.isEmpty() ? QString() : families.first();
}

QString SystemCjkSans(bool japanese) {
  const QStringList families = QFontDatabase::families();
  const QStringList preferred =
      japanese ? QStringList{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK SC")}
               : QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP"),
                             QStringLiteral("Noto Sans CJK TC")};
  for (const QString& family : preferred)
    if (families.contains(family)) return family;
  return QStringLiteral("sans-serif");
}
}  // namespace

int RegisterFontFile(const QString& path) {
  const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  std::lock_guard lock(font_files_lock);
  FontRegistration& registration = font_files[key];
  if (registration.users == 0) registration.id = QFontDatabase::addApplicationFont(key);
  if (registration.id < 0) {
    font_files.remove(key);
    return -1;
  }
  ++registration.users;
  return registration.id;
}

void UnregisterFontFile(int id) {
  if (id < 0) return;
  std::lock_guard lock(font_files_lock);
  for (auto it = font_files.begin(); it != font_files.end(); ++it) {
    if (it->id != id) continue;
    if (--it->users == 0) {
      QFontDatabase::removeApplicationFont(id);
      font_files.erase(it);
    }
    return;
  }
}

QString ResolveFontFamily(const QString& requested) {
  static std::mutex mutex;
  static QHash<QString, QString> resolved;
  std::lock_guard lock(mutex);
  // Keyed by the program folder too: its "Fonts" decide once the folder is known.
  const QString key = CPaintManagerUI::GetInstancePath() + u'|' + requested;
  const auto it = resolved.constFind(key);
  if (it != resolved.constEnd()) return *it;
  QString family;
  for (const FaceFile& face : kFaceFiles)
    if (requested == QStringView(face.face)) family = LoadProgramFont(QString::fromUtf16(face.file));
  if (family.isEmpty() && !requested.isEmpty() && QFontDatabase::families().contains(requested)) family = requested;
  if (family.isEmpty()) {
    const bool japanese =
        requested.contains(QStringLiteral("Gothic")) || requested.contains(QStringLiteral("ゴシック"));
    family = SystemCjkSans(japanese);
  }
  resolved.insert(key, family);
  return family;
}

WPARAM VirtualKeyFromQt(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

bool IsKeyDown(WPARAM virtualKey) {
  const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
  switch (virtualKey) {
    case VK_LBUTTON: return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case VK_RBUTTON: return QGuiApplication::mouseButtons() & Qt::RightButton;
    case VK_SHIFT: return modifiers & Qt::ShiftModifier;
    case VK_CONTROL: return modifiers & Qt::ControlModifier;
    case VK_MENU: return modifiers & Qt::AltModifier;
    default: return false;
  }
}

}  // namespace dui
