// The test program's Qt application and the skin-built window that records what its controls report.
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace dui::test {

namespace {
// Creates the QApplication before the first test and deletes it after the last one, as no QWidget
// may exist without it.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps referring to argc and argv for its whole life, so they are static rather
    // than locals of SetUp. The name is an array because argv needs writable characters.
    static int argc = 1;
    static char name[] = "dui_tests";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
    InstallMessageBackend();
  }
  void TearDown() override { delete m_app; }

 private:
  QApplication* m_app = nullptr;
};

// Only the registration matters, and it runs before main. gtest owns the environment and deletes
// it.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

QString SkinFolder() { return QStringLiteral(DUI_TEST_SKIN_DIR); }

SkinWindow::SkinWindow(QString skin, QString folder) : m_skin(std::move(skin)), m_folder(std::move(folder)) {}

// Records first, so an onNotify hook already finds its own message in the list. The base class
// comes last. A message without a sender is stored as "type:" with an empty name.
void SkinWindow::Notify(TNotifyUI& msg) {
  notifications.push_back(msg.sType + u':' + (msg.pSender ? msg.pSender->GetName() : QString()));
  if (onNotify) onNotify(msg);
  WindowImplBase::Notify(msg);
}

// Without a factory, nullptr tells the builder that the window has no control for this tag.
CControlUI* SkinWindow::CreateControl(const QString& className) { return factory ? factory(className) : nullptr; }

CControlUI* SkinWindow::Find(const QString& name) { return m_pm.FindControl(name); }

// The size is applied only if both numbers are positive, and before the window is shown. The
// result is also false if "windowinit" does not arrive within WaitUntil's default time.
bool SkinWindow::Open(int width, int height) {
  if (!Create(nullptr, QStringLiteral("test"), UI_WNDSTYLE_FRAME, 0)) return false;
  if (width > 0 && height > 0) ResizeClient(width, height);
  ShowWindow(true);
  return WaitUntil([this] { return !Of(QStringLiteral("windowinit")).empty(); });
}

std::vector<QString> SkinWindow::Of(const QString& type) const {
  std::vector<QString> names;
  // The colon belongs to the match, so asking for "click" does not pick up a type that merely
  // starts with it. "click:b" gives "b".
  for (const QString& entry : notifications)
    if (entry.startsWith(type + u':')) names.push_back(entry.mid(type.size() + 1));
  return names;
}

QString SkinWindow::GetWindowClassName() const { return QStringLiteral("SkinWindow"); }
QString SkinWindow::GetSkinFolder() { return m_folder; }
QString SkinWindow::GetSkinFile() { return m_skin; }

// A hook decides alone and has to set bHandled itself. Without one, false leaves the message to
// the window's normal handling.
LRESULT SkinWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (onMessage) return onMessage(uMsg, wParam, lParam, bHandled);
  bHandled = false;
  return 0;
}

void SkinWindow::OnFinalMessage(HWND hWnd) {
  finalMessageSeen = true;
  WindowImplBase::OnFinalMessage(hWnd);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) { return WaitWhilePumping(condition, timeoutMs); }

// Halves are cut off by integer division: left 10 and right 31 give 20. Click uses the point as a
// widget position without converting it.
QPoint CenterOf(const CControlUI* control) {
  const RECT& rc = control->GetPos();
  return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void Click(SkinWindow& window, const CControlUI* control, Qt::KeyboardModifiers modifiers) {
  QTest::mouseClick(window.GetWidget(), Qt::LeftButton, modifiers, CenterOf(control));
}

void ClickAt(SkinWindow& window, QPoint point) { QTest::mouseClick(window.GetWidget(), Qt::LeftButton, {}, point); }

void DoubleClick(SkinWindow& window, const CControlUI* control) {
  QTest::mouseDClick(window.GetWidget(), Qt::LeftButton, {}, CenterOf(control));
}

}  // namespace dui::test
