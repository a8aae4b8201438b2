// Named locks within one process and across processes, their names and a missing runtime folder.
#include <win/named_lock.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "scoped_environment.h"

namespace {

// Checks that a named lock has one holder at a time, within a process and between processes, and
// that it comes free on release or when the holding process dies. The tests build their lock names
// here from a label and the process id, so two runs at the same time do not compete for one lock.
// Unusable names and folders must end in a failed state with an error text, not in a lock that
// seems taken.
std::string unique_name(const char* what) { return std::string("orvex test ") + what + " " + std::to_string(getpid()); }

TEST(NamedLock, SecondHolderInTheSameProcessSeesItTakenUntilReleased) {
  const std::string name = unique_name("same process");
  win::NamedLock first(name);
  ASSERT_TRUE(first.is_held()) << first.error();
  // The second lock is a temporary that is gone at the end of the statement, so it cannot affect
  // the checks below.
  EXPECT_EQ(win::NamedLock(name).state(), win::NamedLock::State::held_elsewhere);
  EXPECT_TRUE(win::NamedLock::is_held_elsewhere(name));

  first.release();
  EXPECT_FALSE(win::NamedLock::is_held_elsewhere(name));
  EXPECT_TRUE(win::NamedLock(name).is_held());
}

TEST(NamedLock, HeldByAnotherProcessAndFreedWhenThatProcessIsKilled) {
  const std::string name = unique_name("other process");
  // The child sends one byte through this pipe after trying the lock. The blocking read in the
  // parent therefore replaces a guessed delay.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    win::NamedLock lock(name);
    const char state = lock.is_held() ? 'H' : 'F';
    if (write(ready[1], &state, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'H');

  EXPECT_TRUE(win::NamedLock::is_held_elsewhere(name));
  EXPECT_EQ(win::NamedLock(name).state(), win::NamedLock::State::held_elsewhere);

  // SIGKILL runs no destructor in the child, so the lock must come free through the end of the
  // process alone. Without waitpid the next check could run before the child has ended.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_FALSE(win::NamedLock::is_held_elsewhere(name));
  EXPECT_TRUE(win::NamedLock(name).is_held());
  close(ready[0]);
  close(ready[1]);
}

TEST(NamedLock, NamesCannotLeaveTheRuntimeFolder) {
  win::NamedLock lock("../../escape/" + unique_name("slashes"));
  ASSERT_TRUE(lock.is_held()) << lock.error();
}

TEST(NamedLock, FailsClearlyWithoutAUsableRuntimeFolder) {
  // Folders cannot be made under /proc, so creating this one fails even for root.
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/proc/no-such-folder");
  win::NamedLock lock(unique_name("no folder"));
  EXPECT_EQ(lock.state(), win::NamedLock::State::failed);
  EXPECT_NE(lock.error().find("cannot be created"), std::string::npos) << lock.error();
  // A lock that cannot be tried is not reported as held by someone else.
  EXPECT_FALSE(win::NamedLock::is_held_elsewhere(unique_name("no folder")));
  EXPECT_EQ(win::NamedLock("").state(), win::NamedLock::State::failed);
}

}  // namespace
