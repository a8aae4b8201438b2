// The real program in a private HOME: what a first and a second start leave in the info
// folder, the main window keeping it running after the splash, a second copy that ends at once,
// and the signals that end it.
#include <test_support/files.h>
#include <test_support/program_home.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>
#include <test_support/wait.h>
#include <win/process.h>

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

class StartupProgram : public ::testing::Test {
 protected:
  fs::path Info() const { return m_home.info(); }
  static fs::path ProgramFolder() { return std::getenv("ORVEX_PROGRAM_DIR"); }
  static win::Process Start() { return win::Process::start(ProgramFolder() / "TavoOrvex", {}); }
  // Waits until the file holds text; false after about 60 seconds.
  static bool WaitForText(const fs::path& file, const std::string& text) {
    for (int i = 0; i < 1200; ++i) {
      if (read_file(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  fs::path TodaysLog() const { return m_home.todays_log(); }

  test_support::TemporaryFolder m_root;
  test_support::ProgramHome m_home{m_root.path()};
  test_support::VirtualCameraFolder m_camera{""};
};

TEST_F(StartupProgram, FirstAndSecondStartLeaveTheInfoFolderReady) {
  win::Process first = Start();
  ASSERT_TRUE(first.is_started()) << first.error();
  // The splash's worker has started once its line is in the log, and made the work folders once
  // the sources folder is there: a loaded machine may take a while between the two.
  ASSERT_TRUE(WaitForText(TodaysLog(), "CurrentExeModulePath"));
  const fs::path sources = m_root / "home" / ".local" / "share" / "OrvexTemp" / "sources";
  EXPECT_TRUE(test_support::wait_until([&] { return fs::is_directory(sources); }, std::chrono::seconds(60)));
  EXPECT_TRUE(first.terminate());
  ASSERT_TRUE(fs::exists(Info() / "config.ini"));
  for (const char* file : {"DeviceSetting.xec", "DeviceUILimit.xec"})
    EXPECT_EQ(read_file(Info() / file), read_file(ProgramFolder() / "skin" / file)) << file;
  const std::string log = read_file(TodaysLog());
  EXPECT_NE(log.find("MainVer(FRE11):1.0.241126, OS version:"), std::string::npos) << log;
  EXPECT_NE(log.find("DevName = OrvexVC, DevPid = 5C01"), std::string::npos) << log;

  // The next start keeps the user's settings, replaces the device files, removes old dumps
  // and switches the OCR log off again.
  std::string settings = read_file(Info() / "config.ini");
  settings += "\n[UserMark]\nKept = yes\n";
  const auto switchOn = settings.find("FRE_OCR_LOG = 0");
  ASSERT_NE(switchOn, std::string::npos);
  settings.replace(switchOn, 15, "FRE_OCR_LOG = 1");
  ASSERT_TRUE(write_file(Info() / "config.ini", settings));
  ASSERT_TRUE(write_file(Info() / "DeviceSetting.xec", "stale"));
  ASSERT_TRUE(write_file(Info() / "20200101_00000000.dmp", "old"));

  win::Process second = Start();
  ASSERT_TRUE(second.is_started()) << second.error();
  // Past the splash the switch is off again, and the main window keeps the program running.
  ASSERT_TRUE(WaitForText(Info() / "config.ini", "FRE_OCR_LOG = 0"));
  EXPECT_FALSE(second.wait(1000).has_value());
  EXPECT_TRUE(second.terminate());
  const std::string after = read_file(Info() / "config.ini");
  EXPECT_NE(after.find("Kept = yes"), std::string::npos);
  EXPECT_NE(after.find("FRE_OCR_LOG = 0"), std::string::npos);
  EXPECT_EQ(read_file(Info() / "DeviceSetting.xec"), read_file(ProgramFolder() / "skin" / "DeviceSetting.xec"));
  EXPECT_FALSE(fs::exists(Info() / "20200101_00000000.dmp"));
}

TEST_F(StartupProgram, SecondCopyEndsAtOnceAndTouchesNothing) {
  win::Process first = Start();
  ASSERT_TRUE(first.is_started()) << first.error();
  // The first copy has written its start-up settings once its main window logs its folders.
  for (int i = 0; i < 600 && read_file(TodaysLog()).find("InfoPath = ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string log = read_file(TodaysLog());
  ASSERT_NE(log.find("InfoPath = "), std::string::npos);
  const auto settingsTime = fs::last_write_time(Info() / "config.ini");

  // The second copy ends while the first still runs: one waiting for the first would never end.
  win::Process second = Start();
  ASSERT_TRUE(second.is_started()) << second.error();
  EXPECT_EQ(second.wait(30000), 0);
  EXPECT_EQ(read_file(TodaysLog()).substr(0, log.size()), log);
  EXPECT_EQ(fs::last_write_time(Info() / "config.ini"), settingsTime);
  EXPECT_TRUE(first.terminate());
}

// A log-out's SIGTERM or a terminal's Ctrl+C ends the running program as its close path does: the
// working folders removed, the image server asked to end, the log closed; the exit code names the
// signal.
TEST_F(StartupProgram, TermAndInterruptEndItAsItsCloseDoes) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    win::Process program = Start();
    ASSERT_TRUE(program.is_started()) << program.error();
    // The main window is up and its image server listens.
    ASSERT_TRUE(WaitForText(TodaysLog(), "Start Successful"));
    const fs::path temp = m_root / "home" / ".local" / "share" / "OrvexTemp";
    ASSERT_TRUE(fs::is_directory(temp / "sources"));
    ASSERT_EQ(::kill(program.id(), number), 0);
    EXPECT_EQ(program.wait(30000), 128 + number);
    if (program.is_running()) program.terminate();
    EXPECT_FALSE(fs::exists(temp));
    fs::path serverLog = TodaysLog();
    serverLog.replace_filename(serverLog.stem().string() + "_ImgPro.log");
    EXPECT_TRUE(WaitForText(serverLog, "--ImgPro Pipe End")) << read_file(serverLog);
    const std::string log = read_file(TodaysLog());
    EXPECT_NE(log.find("Signal " + std::to_string(number) + ": closing the program"), std::string::npos) << log;
    EXPECT_NE(log.find("PostQuitMessage"), std::string::npos) << log;
    for (const fs::path& file : {TodaysLog(), serverLog}) fs::remove(file);
  }
}

}  // namespace
