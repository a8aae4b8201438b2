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

// The fake library's rectangle cut counts its pages and waits at a gate the test opens.
std::atomic<int> gated_cuts{0};
std::atomic<bool> gate_open{false};

int gated_cut(const char16_t*, const char16_t*, const char16_t*, const int32_t*, const IMG_PROCESS_PARAM*) {
  ++gated_cuts;
  while (!gate_open) std::this_thread::sleep_for(1ms);
  return 0;
}
int no_release() { return 0; }
const PageAlgorithms kGatedFakes{nullptr, gated_cut, nullptr, nullptr, no_release, no_release};

// A client that has gone by the time its request gets a slot has its page made by itself: the
// server does not make it too, holding a slot and the page's pictures for nobody.
TEST(PipeServer, RequestsWhoseClientsHaveGoneAreNotRun) {
  const ServerNames names = test_names("abandoned");
  CLogger logger;
  PipeServer server(names, logger, kGatedFakes, 1);
  auto running = std::async(std::launch::async, [&] { return server.RunNamedPipe(); });
  auto held = std::async(std::launch::async,
                         [&] { return transact(names.pipe, request_with("[OP]", OP_CutImageByRect), kRequestSize); });
  while (gated_cuts == 0) std::this_thread::sleep_for(1ms);
  // Three clients send a request while the only slot is taken, and leave without the reply.
  for (int i = 0; i < 3; ++i) {
    win::PipeConnectOptions options;
    options.attempts = 100;
    win::PipeConnection client = win::PipeConnection::connect(names.pipe, options);
    ASSERT_TRUE(client.is_open()) << client.error_text();
    const IMG_PROCESS_REQUEST record = request_with("[OP]", OP_CutImageByRect);
    ASSERT_TRUE(client.write(&record, kRequestSize));
  }
  // Time for the server to take their requests up and queue them behind the slot.
  std::this_thread::sleep_for(300ms);
  gate_open = true;
  EXPECT_EQ(reply_of(held.get()).status, kStatusOk);
  // The exit request is answered once no request runs or waits any more.
  EXPECT_STREQ(reply_of(transact(names.pipe, request_with("[EX]", 0), kRequestSize)).text, "OK");
  EXPECT_EQ(running.get(), ServerEnd::exit_requested);
  EXPECT_EQ(gated_cuts, 1);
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
