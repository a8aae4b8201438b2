// Started programs: arguments passed unchanged, clear start errors, timed waits and termination.
#include <win/process.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Starts real system programs and checks what comes back: the exit code, a start error or a
// timeout. A started process is waited for with or without a time limit, and an empty result means
// that there is no exit code to give. Start failures are kept in the object as a text and a system
// error number, so callers check is_started() first.
TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // The child compares its arguments with what a shell would have mangled.
  const std::vector<std::string> arguments = {"-c", "test \"$1\" = 'a b;c $HOME' && test \"$2\" = '' && exit 3", "sh",
                                              "a b;c $HOME", ""};
  // After the -c script, "sh" becomes $0, so $1 is the text with blanks and $2 the empty string.
  // Exit code 3 appears only if both arrive intact.
  win::Process child = win::Process::start("/bin/sh", arguments);
  ASSERT_TRUE(child.is_started()) << child.error();
  EXPECT_EQ(child.wait(), 3);
  EXPECT_EQ(child.wait(0), 3);  // the code stays available
  EXPECT_FALSE(child.is_running());
}

TEST(Process, AMissingOrRelativeProgramGivesAClearError) {
  win::Process missing = win::Process::start("/opt/no-such-folder/Errvane", {"/tmp/x.dmp"});
  EXPECT_FALSE(missing.is_started());
  EXPECT_EQ(missing.system_error(), ENOENT);
  EXPECT_EQ(missing.error(), "cannot start /opt/no-such-folder/Errvane: No such file or directory");
  EXPECT_FALSE(missing.wait(0).has_value());
  EXPECT_FALSE(missing.terminate());

  // A bare name is refused with an error that asks for an absolute path.
  win::Process relative = win::Process::start("TavoScanImgPro_ORVEX01", {});
  EXPECT_FALSE(relative.is_started());
  EXPECT_NE(relative.error().find("absolute path"), std::string::npos);
}

TEST(Process, TimedWaitTerminateAndExitCode) {
  win::Process sleeper = win::Process::start("/bin/sleep", {"30"});
  ASSERT_TRUE(sleeper.is_started()) << sleeper.error();
  EXPECT_TRUE(sleeper.is_running());
  EXPECT_FALSE(sleeper.wait(50).has_value());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sleeper.terminate());
  // The sleeper would run for 30 seconds, so ending within 5 shows that terminate() cut it short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Death by a signal is reported as 128 plus its number: SIGKILL is 9, which gives 137.
  EXPECT_EQ(sleeper.wait(), 128 + 9);

  win::Process quick = win::Process::start("/bin/false", {});
  EXPECT_EQ(quick.wait(5000), 1);
}

}  // namespace
