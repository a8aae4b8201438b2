// A Qt application for the whole test program, with the window library's message backend.
#include "window_test_support.h"

#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace startup_test {

namespace {
// Starts one QApplication for the whole test program and offers helpers that wait for a condition
// and save screenshots. Registration happens while static objects are set up, so googletest runs
// SetUp before the first test and TearDown after the last. Both screenshot helpers end in the one
// that takes a paint manager.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "orvex_window_tests";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
    dui::InstallMessageBackend();
    dui::CPaintManagerUI::SetInstance(ProgramFolder());
  }
  void TearDown() override { delete m_app; }

 private:
  QApplication* m_app = nullptr;
};

// googletest owns the registered environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

QString ProgramFolder() {
  const char* folder = std::getenv("ORVEX_PROGRAM_DIR");
  return QString::fromLocal8Bit(folder ? folder : ".") + u'/';
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  return dui::WaitWhilePumping(condition, timeoutMs);
}

void SaveScreenshot(dui::CPaintManagerUI& window, const QString& name, const QString& area) {
  const QString folder = QStringLiteral("screenshots/") + area;
  QDir().mkpath(folder);
  const QImage picture = window.RenderToImage();
  // A failed assertion leaves only this helper; the calling test goes on with the failure
  // recorded.
  ASSERT_FALSE(picture.isNull()) << name.toStdString();
  ASSERT_TRUE(picture.save(folder + u'/' + name + QStringLiteral(".png")));
}

void SaveScreenshot(dui::WindowImplBase& window, const QString& name, const QString& area) {
  SaveScreenshot(window.GetPaintManager(), name, area);
}

}  // namespace startup_test
