// The pipe server end to end: instances, exit and names.
#include "foundation/logger.h"
#include "server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

namespace scanimgpro {
namespace {

using namespace std::chrono_literals;

// The fake library's cut blocks until the test lets it go, so an exit request can arrive
// while a page is still being written.
std::atomic<bool> cut_may_finish{false};
std::atomic<bool> cut_started{false};
std::atomic<bool> cut_finished{false};
std::atomic<int> releases{0};

int slow_cut(const char16_t*, const char16_t*, const char16_t*, const int32_t*, const IMG_PROCESS_PARAM*) {
  cut_started = true;
  while (!cut_may_finish) std::this_thread::sleep_for(1ms);
  cut_finished = true;
  return 0;
}
int count_release() {
  // The library is let go only after every running page is written.
  EXPECT_TRUE(cut_finished.load());
  ++releases;
  return 0;
}
const PageAlgorithms kFakes{nullptr, slow_cut, nullptr, nullptr, count_release, count_release};

ServerNames test_names(const char* what) {
  const std::string suffix = std::string(what) + "_" + std::to_string(::getpid());
  return {"TEST_MUTEX_" + suffix, "TEST_PIPE_" + suffix};
}

std::vector<std::byte> transact(const std::string& pipe, const IMG_PROCESS_REQUEST& record, std::size_t size) {
  win::PipeConnectOptions options;
  options.attempts = 100;
  options.retry_interval = 20ms;
  win::PipeConnection connection = win::PipeConnection::connect(pipe, options);
  EXPECT_TRUE(connection.is_open()) << connection.error_text();
  std::vector<std::byte> reply;
  if (connection.write(&record, size)) connection.read(reply);
  return reply;
}

IMG_PROCESS_REQUEST request_with(const char* tag, int32_t op) {
  IMG_PROCESS_REQUEST record{};
  std::strcpy(record.tag, tag);
  record.op = op;
  return record;
}

IMG_PROCESS_REPLY reply_of(const std::vector<std::byte>& bytes) {
  IMG_PROCESS_REPLY reply{};
  if (!bytes.empty()) std::memcpy(&reply, bytes.data(), std::min(bytes.size(), sizeof reply));
  return reply;
}

TEST(PipeServer, ExitWaitsForRunningPagesThenReleasesTheLibrary) {
  const ServerNames names = test_names("exit");
  CLogger logger;
  PipeServer server(names, logger, kFakes);
  auto running = std::async(std::launch::async, [&] { return server.RunNamedPipe(); });

  auto cut = std::async(std::launch::async,
                        [&] { return transact(names.pipe, request_with("[OP]", OP_CutImageByRect), kRequestSize); });
  while (!cut_started) std::this_thread::sleep_for(1ms);
  auto exit =
      std::async(std::launch::async, [&] { return transact(names.pipe, request_with("[EX]", 0), kRequestSize); });
  EXPECT_EQ(exit.wait_for(200ms), std::future_status::timeout) << "exit must wait for the page being cut";

  cut_may_finish = true;
  const IMG_PROCESS_REPLY cut_reply = reply_of(cut.get());
  EXPECT_STREQ(cut_reply.tag, "[RE]");
  EXPECT_EQ(cut_reply.status, kStatusOk);

  const auto exit_bytes = exit.get();
  ASSERT_EQ(exit_bytes.size(), kReplySize);
  EXPECT_STREQ(reply_of(exit_bytes).text, "OK");
  EXPECT_EQ(running.get(), ServerEnd::exit_requested);
  EXPECT_EQ(releases, 2);
}

TEST(PipeServer, SecondCopyOfAnInstanceDoesNotRun) {
  const ServerNames names = test_names("twice");
  CLogger logger;
  PipeServer first(names, logger, kFakes);
  auto running = std::async(std::launch::async, [&] { return first.RunNamedPipe(); });
  const auto answer = transact(names.pipe, request_with("[OP]", OP_LOAD_MODEL4PO), kRequestSize);
  EXPECT_EQ(reply_of(answer).status, kStatusOk);

  PipeServer second(names, logger, kFakes);
  EXPECT_EQ(second.RunNamedPipe(), ServerEnd::another_copy_runs);

  cut_finished = true;
  transact(names.pipe, request_with("[EX]", 0), kRequestSize);
  EXPECT_EQ(running.get(), ServerEnd::exit_requested);
}

TEST(PipeServer, NamesFollowTheInstance) {
  EXPECT_EQ(server_names(1).mutex, "MUTEX_TAVO_ORVEX_IMG_PROCESS_01");
  EXPECT_EQ(server_names(2).pipe, "\\\\.\\pipe\\TAVO_ORVEX_PIPE_IMG_PROCESS_02");
}

}  // namespace
}  // namespace scanimgpro
