// Installing and deleting the dump handler: missing arguments, one handler at a time, over-long paths.
#include <mortem/mortem.h>

#include <gtest/gtest.h>

#include <csignal>
#include <exception>

namespace {

// Watches the process's SIGSEGV action and terminate handler around Dump_Create and Dump_Delete,
// comparing each with what stood before. The handle test first sets a host terminate function, so
// it can tell that creation replaces it and deletion puts it back.
void ignore_crash(const char16_t*) {}
[[noreturn]] void host_terminate() { std::abort(); }

void* segv_handler() {
  // A null new action makes sigaction only report the current one, so asking changes nothing.
  struct sigaction current {};
  sigaction(SIGSEGV, nullptr, &current);
  return reinterpret_cast<void*>(current.sa_sigaction);
}

}  // namespace

TEST(HandlerLifecycle, MissingArgumentsInstallNothing) {
  void* before = segv_handler();
  EXPECT_EQ(Dump_Create(nullptr, ignore_crash), nullptr);
  EXPECT_EQ(Dump_Create(u"/tmp/x.dmp", nullptr), nullptr);
  EXPECT_EQ(segv_handler(), before);
}

TEST(HandlerLifecycle, OneHandlerUntilItsOwnHandleIsDeleted) {
  std::set_terminate(host_terminate);
  void* before = segv_handler();

  DUMP_HANDLE handle = Dump_Create(u"/tmp/first.dmp", ignore_crash);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(segv_handler(), before);
  EXPECT_NE(std::get_terminate(), host_terminate);
  EXPECT_EQ(Dump_Create(u"/tmp/second.dmp", ignore_crash), handle);

  int not_a_handle = 0;
  // Neither a foreign pointer nor null may uninstall the live handler; that takes its own handle.
  Dump_Delete(reinterpret_cast<DUMP_HANDLE>(&not_a_handle));
  Dump_Delete(nullptr);
  EXPECT_NE(segv_handler(), before);

  Dump_Delete(handle);
  EXPECT_EQ(segv_handler(), before);
  EXPECT_EQ(std::get_terminate(), host_terminate);

  DUMP_HANDLE again = Dump_Create(u"/tmp/again.dmp", ignore_crash);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(segv_handler(), before);
  Dump_Delete(again);
  EXPECT_EQ(segv_handler(), before);
}

TEST(HandlerLifecycle, OverLongPathIsRefused) {
  // The path has 5 + 5000 + 4 = 5009 characters, beyond Linux's usual 4096-byte path limit.
  const std::u16string path = u"/tmp/" + std::u16string(5000, u'd') + u".dmp";
  EXPECT_EQ(Dump_Create(path.c_str(), ignore_crash), nullptr);
}
