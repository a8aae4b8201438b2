// Start-up steps that stop the program, run in this process with the plain box recorded:
// no data home, a missing device file, an unknown device; the model code and device rules.
#include "app_paths.h"
#include "logger.h"
#include "program_globals.h"
#include "startup.h"
#include "startup_steps.h"
#include "window_test_support.h"

#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <win/text.h>

#include <dui/window.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs the real start-up in this process against a temporary home and a private copy of the
// program folder. A timer records and accepts the message boxes, which would otherwise block the
// test.
class StartupSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without XDG_DATA_HOME the data folders fall under HOME/.local/share, which is where the
    // tests look for them. The variables hold for the whole process, so nothing set outside, such
    // as a virtual camera, may leak in.
    setenv("HOME", (m_root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("ORVEX_VIRTUAL_CAMERA");
    fs::create_directories(m_root / "runtime");
    setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
    // A program folder of its own, with what the build put into the real one.
    fs::create_directories(m_root / "program");
    // A copy lets a test remove a device file without touching the build's own.
    fs::copy(startup_test::ProgramFolder().toStdString() + "skin", m_root / "program" / "skin",
             fs::copy_options::recursive);
    // Code appends names directly to this path, so it must end with a slash.
    g_appPaths.programFolder = win::utf8_to_utf16((m_root / "program").string()) + u"/";
    m_boxes.clear();
    // A message box runs its own event loop inside WinMain, and this timer keeps firing there.
    // Every 20 ms it looks for an active box, stores its text and accepts it, so start-up can go
    // on. The cast gives null when there is no modal widget or it is not a message box.
    m_poll.callOnTimeout([this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        m_boxes.push_back(box->text());
        box->accept();
      }
    });
    m_poll.start(20);
  }

  int RunStartup() { return WinMain(MainWindowFactory()); }

  test_support::TemporaryFolder m_root;
  std::vector<QString> m_boxes;
  QTimer m_poll;
};

TEST_F(StartupSteps, NoDataHomeStopsWithABoxAndTouchesNothingHere) {
  test_support::write_file(m_root / "file", "not a folder");
  // The data home lies below a regular file, so no folder can be created there.
  setenv("XDG_DATA_HOME", (m_root / "file" / "share").c_str(), 1);
  // A folder named like one of the program's work folders sits in the current directory. It would
  // be hit if start-up went on with relative paths after failing to find a data home.
  fs::create_directories(m_root / "work" / "sources");
  const fs::path before = fs::current_path();
  fs::current_path(m_root / "work");
  const int exitCode = RunStartup();
  // Restored before the checks, because a failing ASSERT leaves the test at once.
  fs::current_path(before);
  EXPECT_EQ(exitCode, -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].contains(QString::fromStdString((m_root / "file" / "share" / "OrvexInfo").string())))
      << m_boxes[0].toStdString();
  EXPECT_TRUE(fs::is_directory(m_root / "work" / "sources"));
  EXPECT_EQ(test_support::folder_entries(m_root / "work"), std::vector<std::string>{"sources"});
}

TEST_F(StartupSteps, MissingDeviceFileStopsWithABox) {
  fs::remove(m_root / "program" / "skin" / "DeviceUILimit.xec");
  EXPECT_EQ(RunStartup(), -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("DeviceUILimit.xec"))) << m_boxes[0].toStdString();
  const fs::path info = m_root / "home" / ".local" / "share" / "OrvexInfo";
  // DeviceSetting.xec is there because it is copied before the missing file stops the start.
  EXPECT_TRUE(fs::exists(info / "DeviceSetting.xec"));
  EXPECT_FALSE(fs::exists(info / "DeviceUILimit.xec"));
  for (const std::string& name : test_support::folder_entries(info))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;  // no half copy left behind
}

TEST_F(StartupSteps, NoKnownDeviceEndsWithZero) {
  // An unknown device also shows one box, but ends with 0, unlike the -1 of the failed steps
  // above.
  EXPECT_EQ(RunStartup(), 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], QStringLiteral("Current Device Not Define In Config file"));
}

TEST(StartupRules, ModelCodeOfDeviceId) {
  struct Case {
    std::u16string id, code;
  };
  // The code is the five characters after the first: VC00000000000001 gives C0000. An id needs at
  // least seven characters; ABCDEF has only six and gives an empty code, although five follow its
  // first.
  for (const Case& c : {Case{u"VC00000000000001", u"C0000"}, Case{u"KWVCAM0000000001", u"WVCAM"},
                        Case{u"ABCDEFG", u"BCDEF"}, Case{u"ABCDEF", u""}, Case{u"", u""}})
    EXPECT_EQ(ModelCodeOfDeviceId(c.id), c.code) << win::utf16_to_utf8(c.id);
}

TEST(StartupRules, FirstDeviceWithTheShowNameWins) {
  auto entry = [](const char16_t* name, const char16_t* pid, const char16_t* show) {
    // Zeroed first because copy() writes no terminator.
    CPublicData::DEVICE_PARAM device{};
    std::u16string(name).copy(device.name, 49);
    std::u16string(pid).copy(device.pid, 9);
    std::u16string(show).copy(device.ShowName, 259);
    return device;
  };
  g_vecDeviceParam = {entry(u"Other", u"0001", u"X1234"), entry(u"First", u"1111", u"C0000"),
                      entry(u"Second", u"2222", u"C0000")};
  g_deviceName.clear();
  g_devicePid.clear();
  // A failed search must leave the name and pid as they were, here empty.
  EXPECT_FALSE(SelectCurrentDevice(u"c0000"));  // with case
  EXPECT_TRUE(g_devicePid.empty());
  // Two entries show C0000; the earlier one in the list is taken.
  EXPECT_TRUE(SelectCurrentDevice(u"C0000"));
  EXPECT_EQ(g_deviceName, u"First");
  EXPECT_EQ(g_devicePid, u"1111");
  g_vecDeviceParam.clear();
}

// A second start brings the running copy's window back, minimised or not.
TEST(StartupRules, RunningWindowComesToTheFront) {
  class Plain : public dui::CWindowWnd {
    QString GetWindowClassName() const override { return QStringLiteral("Plain"); }
  } window;
  // The title is what BringWindowToFront searches for below, so the two must agree.
  ASSERT_NE(window.Create(nullptr, QStringLiteral("Tavo Orvex"), dui::WS_VISIBLE | dui::WS_POPUP, 0, 0, 0, 200, 100),
            nullptr);
  window.Minimize();
  // Waits for the minimised state first; otherwise the check after the call could pass before the
  // window was ever minimised.
  ASSERT_TRUE(startup_test::WaitUntil([&] { return window.GetWidget()->isMinimized(); }));
  BringWindowToFront(QStringLiteral("Tavo Orvex"));
  EXPECT_TRUE(startup_test::WaitUntil([&] { return !window.GetWidget()->isMinimized(); }));
  EXPECT_TRUE(window.GetWidget()->isVisible());
}

}  // namespace
