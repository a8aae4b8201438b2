// From a crash to the report window and back, with the real programs on an X server: a child
// that installs the main program's crash hook crashes, the hand-off starts Errvane with the
// dump, the window appears, and cancelling it removes the dump and the log copy.
#include <test_support/display.h>
#include <test_support/files.h>
#include <test_support/private_display.h>
#include <test_support/temporary_folder.h>
#include <win/process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  return output;
}

template <class Condition>
bool WaitFor(Condition condition, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

fs::path FirstDump(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dmp") return entry.path();
  return {};
}

TEST(CrashReport, ACrashOpensTheReportWindowAndCancellingCleansUp) {
  if (!test_support::has_display()) GTEST_SKIP() << "needs an X server";
  // The click goes where the display's one pointer is, over whatever window lies on top there: on
  // the display of the whole test run other tests move the pointer and raise their windows. The
  // server's end also ends a report program that a failed step leaves open.
  test_support::PrivateDisplay display;
  ASSERT_TRUE(display.is_running());
  test_support::TemporaryFolder data;
  const fs::path info = data / "OrvexInfo";
  fs::create_directories(info / "QJ_log");
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const std::string log = std::to_string(today.tm_year + 1900) + "-" + std::to_string(today.tm_mon + 1) + "-" +
                          std::to_string(today.tm_mday) + ".log";
  ASSERT_TRUE(write_file(info / "QJ_log" / log, "main log"));
  ASSERT_TRUE(write_file(info / "config.ini", "[LanguageType]\nLanguageTypeSelect=eng\n"));

  // The report program draws on the X server like the main program would.
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  win::Process child = win::Process::start(
      ORVEX_CRASH_CHILD, {(info / "").string(), (fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "Errvane").string()});
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  ASSERT_TRUE(child.is_started()) << child.error();
  EXPECT_EQ(child.wait(60000), 4);

  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Output("xdotool search --onlyvisible --name '^Error Report$' 2>/dev/null | head -n 1");
        return !window.empty();
      },
      60));
  window.pop_back();
  const fs::path dump = FirstDump(info);
  EXPECT_FALSE(dump.empty());
  EXPECT_EQ(read_file(data / "OrvexTemp" / log), "main log");

  // Let the window paint, then take the screen as the user sees it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fs::create_directories("screenshots/errvane");
  EXPECT_EQ(std::system("import -window root screenshots/errvane/crash_report_on_screen.png"), 0);

  // The middle of the Cancel button: 168 pixels from the window's right edge, 34 from its bottom.
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
  const auto value = [&](const std::string& name) {
    const std::size_t at = geometry.find(name + "=");
    return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + name.size() + 1));
  };
  ASSERT_GT(value("WIDTH"), 0) << geometry;
  const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(value("WIDTH") - 168) + " " +
                            std::to_string(value("HEIGHT") - 34) + " click 1";
  EXPECT_EQ(std::system(click.c_str()), 0);

  EXPECT_TRUE(
      WaitFor([&] { return Output("xdotool search --onlyvisible --name '^Error Report$' 2>/dev/null").empty(); }, 30));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(dump) && !fs::exists(data / "OrvexTemp" / log); }, 30));
  EXPECT_EQ(read_file(info / "QJ_log" / log), "main log");
}

}  // namespace
