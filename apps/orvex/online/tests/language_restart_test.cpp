// The language change in the real start-up (a stand-in main window opens the options dialog):
// the choice is written, the running image server is told to stop, the log is closed, the
// program ends with 0 and a new copy of the main program comes up.
#include <test_support/files.h>
#include <test_support/program_home.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>
#include <test_support/wait.h>
#include <win/named_lock.h>
#include <win/process.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;
using test_support::read_file;

namespace {

// Conditions of the program are polled until they hold; false after the time-out.
bool WaitFor(const std::function<bool()>& condition) {
  return test_support::wait_until(condition, std::chrono::minutes(1));
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Milliseconds of the day at which the log line holding text for the nth time was written; -1
// when there is none. Lines start with "HH:MM:SS:mmm".
long long TimeOfLine(const std::string& log, const std::string& text, std::size_t nth) {
  std::size_t at = std::string::npos;
  for (std::size_t seen = 0; seen < nth; ++seen) {
    at = log.find(text, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return -1;
  }
  const std::size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  int hours = 0, minutes = 0, seconds = 0, millis = 0;
  if (std::sscanf(log.c_str() + start, "%d:%d:%d:%d", &hours, &minutes, &seconds, &millis) != 4) return -1;
  return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis;
}

class LanguageRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_root / "markers");
    setenv("ORVEX_PROBE_FOLDER", (m_root / "markers").c_str(), 1);
    setenv("ORVEX_PROGRAM_INI", (ProgramFolder() / "program.ini").c_str(), 1);
  }
  void TearDown() override {
    for (win::Process* process : {&m_probe, &m_server})
      if (process->is_running()) process->terminate();
    EndNewCopy();
  }

  fs::path Info() const { return m_home.info(); }
  static fs::path ProgramFolder() { return std::getenv("ORVEX_PROGRAM_DIR"); }
  fs::path TodaysLog() const { return m_home.todays_log(); }

  // The new copy is no child of this test: it is found by its program and this test's HOME,
  // and ended by its id.
  void EndNewCopy() {
    const std::string home = "HOME=" + (m_root / "home").string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error) != ProgramFolder() / "TavoOrvex") continue;
      const std::string environment = read_file(entry.path() / "environ");
      if (environment.find(home + '\0') == std::string::npos) continue;
      const pid_t id = std::stoi(entry.path().filename().string());
      ::kill(id, SIGKILL);
      WaitFor([id] { return ::kill(id, 0) != 0; });
    }
  }

  void ChangeLanguageTo(const std::string& code) {
    setenv("ORVEX_PROBE_LANGUAGE", code.c_str(), 1);
    m_probe = win::Process::start(ORVEX_LANGUAGE_PROBE, {});
    ASSERT_TRUE(m_probe.is_started()) << m_probe.error();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_root / "markers" / "ready"); }));
    // An image server runs when the language is changed.
    m_server = win::Process::start(ProgramFolder() / "TavoScanImgPro_ORVEX01", {});
    ASSERT_TRUE(m_server.is_started()) << m_server.error();
    ASSERT_TRUE(WaitFor([] { return win::NamedLock::is_held_elsewhere("MUTEX_TAVO_ORVEX_IMG_PROCESS_01"); }));
    std::ofstream(m_root / "markers" / "go") << "go";

    EXPECT_EQ(m_probe.wait(60000), 0);
    EXPECT_TRUE(m_server.wait(30000).has_value()) << "the image server was told to stop";
    EXPECT_NE(read_file(Info() / "config.ini").find("LanguageTypeSelect = " + code), std::string::npos);
    // The new copy passes the one-copy check and starts: its own first log line follows.
    ASSERT_TRUE(WaitFor([&] { return Count(read_file(TodaysLog()), "MainVer(FRE11)") == 2; }))
        << read_file(TodaysLog());
    EXPECT_TRUE(WaitFor([] { return win::NamedLock::is_held_elsewhere("Tavo Orvex"); }));
    // The server ended before the new copy began, which would stop a server of its own accord.
    fs::path serverLog = TodaysLog();
    serverLog.replace_filename(serverLog.stem().string() + "_ImgPro.log");
    const long long serverEnd = TimeOfLine(read_file(serverLog), "ImgPro Pipe End", 1);
    ASSERT_NE(serverEnd, -1) << read_file(serverLog);
    EXPECT_LE(serverEnd, TimeOfLine(read_file(TodaysLog()), "MainVer(FRE11)", 2));
    EXPECT_EQ(read_file(TodaysLog()).find("written after the restart"), std::string::npos);
  }

  test_support::TemporaryFolder m_root;
  test_support::ProgramHome m_home{m_root.path()};
  test_support::VirtualCameraFolder m_camera{""};
  win::Process m_probe;
  win::Process m_server;
};

TEST_F(LanguageRestart, AnotherLanguageIsWrittenAndANewCopyStarts) { ChangeLanguageTo("zho"); }

// No language was chosen before: the program runs in English, and choosing it restarts too.
TEST_F(LanguageRestart, TheActiveLanguageRestartsToo) { ChangeLanguageTo("eng"); }

}  // namespace
