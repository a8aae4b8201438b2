// Opening and showing reach a stand-in xdg-open with the path as one argument.
#include <shell/open.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <win/text.h>

namespace {

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("orvex-shell-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "bin");
    // Writes its argument count and each argument on a line of its own.
    std::ofstream(folder_ / "bin/xdg-open")
        << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << (folder_ / "called").string()
        << ".tmp'\nmv '" << (folder_ / "called").string() << ".tmp' '" << (folder_ / "called").string() << "'\n";
    ::chmod((folder_ / "bin/xdg-open").c_str(), 0755);
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", ((folder_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    // No application object and no session bus: the file manager is asked nothing, the folder is opened.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }
  std::string called() {
    for (int i = 0; i < 500 && !std::filesystem::exists(folder_ / "called"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(folder_ / "called");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(folder_ / "called");
    return text;
  }
  std::filesystem::path folder_;
  std::string saved_path_;
};

TEST_F(OpenTest, PathsAndLinksAreOneArgument) {
  const std::string odd = (folder_ / "a \"b\" $(touch x) 'c'; d").string();
  std::filesystem::create_directories(odd);
  ASSERT_TRUE(shell::OpenWithDefaultApplication(win::utf8_to_utf16(odd)));
  EXPECT_EQ(called(), "1\n" + odd + "\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "x"));
  ASSERT_TRUE(shell::OpenWithDefaultApplication(u"https://support.example/help?sn=K%201&type=video"));
  EXPECT_EQ(called(), "1\nhttps://support.example/help?sn=K%201&type=video\n");
  EXPECT_FALSE(shell::OpenWithDefaultApplication(u""));
}

TEST_F(OpenTest, ShowingAFileWithoutAFileManagerOpensItsFolder) {
  const std::string file = (folder_ / "page 1.jpg").string();
  std::ofstream(file) << "x";
  ASSERT_TRUE(shell::ShowInFileManager(win::utf8_to_utf16(file)));
  EXPECT_EQ(called(), "1\n" + folder_.string() + "\n");
}

// No helper, or one that says nothing can open the path (xdg-open's 3 and 4), is a failure; one
// that keeps running has handed the path on.
TEST_F(OpenTest, AHelperMissingOrFailingMeansFalse) {
  ::setenv("PATH", (folder_ / "empty").c_str(), 1);
  EXPECT_FALSE(shell::OpenWithDefaultApplication(u"/tmp"));
  EXPECT_FALSE(shell::ShowInFileManager(u"/tmp/page.jpg"));
  ::setenv("PATH", ((folder_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  const struct {
    const char* script;
    bool opened;
  } cases[] = {{"exit 3", false}, {"exit 4", false}, {"exit 0", true}, {"exec sleep 5", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::ofstream(folder_ / "bin/xdg-open") << "#!/bin/sh\n" << c.script << "\n";
    EXPECT_EQ(shell::OpenWithDefaultApplication(u"/tmp"), c.opened);
    EXPECT_EQ(shell::ShowInFileManager(u"/tmp/page.jpg"), c.opened);
  }
}

}  // namespace
