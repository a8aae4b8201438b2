// Message pipes: whole messages, limits, retries, stale sockets, silent clients and foreign peers.
#include <win/message_pipe.h>

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scoped_environment.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every test gets its own runtime folder, so parallel runs never share a pipe.
class MessagePipe : public testing::Test {
 protected:
  // Must stay ahead of runtime_dir_: members are built in this order, and the variable's value
  // comes from this folder's path.
  test_support::TemporaryFolder runtime_;
  ScopedEnvironment runtime_dir_{"XDG_RUNTIME_DIR", runtime_.path().string()};
  const std::string name_ = "\\\\.\\pipe\\TAVO_ORVEX_PIPE_TEST";
};

// The bytes depend on position and size, so a cut, swapped or misplaced message compares unequal.
// As 131 is odd, the pattern repeats only after 256 bytes. The size sets the first byte: 60 for a
// size of 60, 232 for a size of 1000 (1000 & 0xFF).
std::vector<std::byte> patterned(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>((i * 131 + size) & 0xFF);
  return bytes;
}

// Answers every message with the same bytes.
void echo(win::PipeConnection& connection) {
  // The one buffer is reused for every message. A failed read, such as the one after the client
  // hangs up, ends the loop and with it the handler.
  std::vector<std::byte> message;
  while (connection.read(message)) connection.write(message.data(), message.size());
}

TEST_F(MessagePipe, RequestAndReplySizesOfTheImageServerArriveWhole) {
  win::MessagePipeServer server(name_, echo);
  ASSERT_TRUE(server.is_listening()) << server.error();
  // The last size is the limit itself, which must still pass; one byte more is refused in the next
  // test. Each size gets a new connection, so the server also has to serve four clients in turn.
  for (std::size_t size : {std::size_t{276}, std::size_t{3236}, std::size_t{8436}, win::pipe_message_limit}) {
    win::PipeConnection client = win::PipeConnection::connect(name_);
    ASSERT_TRUE(client.is_open()) << client.error_text();
    const auto sent = patterned(size);
    ASSERT_TRUE(client.write(sent.data(), sent.size())) << client.error_text();
    std::vector<std::byte> reply;
    ASSERT_TRUE(client.read(reply)) << client.error_text();
    EXPECT_EQ(reply, sent) << size;
  }
}

TEST_F(MessagePipe, OversizedAndTruncatedMessagesFailClearlyAndTheConnectionGoesOn) {
  std::atomic<bool> short_read_failed{false};
  std::atomic<int> short_read_error{0};
  // The handler runs on a thread of the server, hence the atomics. Both are set before the reply
  // is written, so a client that holds the reply can check them.
  win::MessagePipeServer server(name_, [&](win::PipeConnection& connection) {
    std::vector<std::byte> message;
    // A reader that allows only 100 bytes: the 1,000-byte message is dropped, not cut.
    short_read_failed = !connection.read(message, 100) && message.empty();
    // Fetched before the second read, so that it belongs to the failed one.
    short_read_error = connection.system_error();
    if (connection.read(message, 100)) connection.write(message.data(), message.size());
  });
  ASSERT_TRUE(server.is_listening()) << server.error();
  win::PipeConnection client = win::PipeConnection::connect(name_);
  ASSERT_TRUE(client.is_open()) << client.error_text();

  // One byte over the limit is refused on the sending side with EMSGSIZE. Nothing of it may reach
  // the server, whose first read expects the 1000-byte message.
  const auto too_big = patterned(win::pipe_message_limit + 1);
  EXPECT_FALSE(client.write(too_big.data(), too_big.size()));
  EXPECT_EQ(client.system_error(), EMSGSIZE);
  // Empty messages are refused as well. On a SOCK_SEQPACKET socket a received length of 0 also
  // stands for a hang-up, so the reader could not tell the two apart.
  EXPECT_FALSE(client.write(nullptr, 0));

  const auto long_message = patterned(1000);
  const auto short_message = patterned(60);
  // Both messages are sent before any reply is read. The handler drops the first whole, and its
  // next read must then start exactly at the second: 60 bytes fit its limit of 100 and come back.
  ASSERT_TRUE(client.write(long_message.data(), long_message.size()));
  ASSERT_TRUE(client.write(short_message.data(), short_message.size()));
  std::vector<std::byte> reply;
  ASSERT_TRUE(client.read(reply)) << client.error_text();
  EXPECT_EQ(reply, short_message);
  EXPECT_TRUE(short_read_failed);
  EXPECT_EQ(short_read_error, EMSGSIZE);

  // The server hung up after its reply: the next read says so instead of returning nothing.
  EXPECT_FALSE(client.read(reply));
  EXPECT_EQ(client.system_error(), ECONNRESET);
}

TEST_F(MessagePipe, EveryConnectionRunsOnItsOwnWorkerAtTheSameTime) {
  constexpr int clients = 8;
  // The lock, the condition and the counter are declared ahead of the server because its handlers
  // use them by reference; locals are destroyed in reverse order, so the server goes first.
  std::mutex lock;
  std::condition_variable all_arrived;
  int arrived = 0;
  win::MessagePipeServer server(name_, [&](win::PipeConnection& connection) {
    std::vector<std::byte> message;
    if (!connection.read(message)) return;
    // No handler answers before every client is being served: serial workers would stall here.
    std::unique_lock guard(lock);
    // Waiting releases the lock, which lets the other handlers count themselves in. The eighth
    // makes the condition true and wakes the rest. If fewer arrive within ten seconds, the
    // handlers return without a reply and the final count falls short, so the test fails instead
    // of hanging.
    ++arrived;
    all_arrived.notify_all();
    if (!all_arrived.wait_for(guard, std::chrono::seconds(10), [&] { return arrived == clients; })) return;
    guard.unlock();
    connection.write(message.data(), message.size());
  });
  ASSERT_TRUE(server.is_listening()) << server.error();

  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    // The index is copied because the loop goes on changing it. It gives the requests sizes from
    // 100 to 107, so a reply delivered to the wrong client would not match.
    threads.emplace_back([&, i] {
      win::PipeConnection client = win::PipeConnection::connect(name_);
      const auto request = patterned(100 + i);
      std::vector<std::byte> reply;
      if (client.write(request.data(), request.size()) && client.read(reply) && reply == request) ++answered;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, clients);
}

// A handler tells a client that is still there, unread message or not, from one that has gone.
TEST_F(MessagePipe, AHandlerSeesWhetherItsClientHasGone) {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bool> gone;  // before the read, after it, once the client let go
  bool client_closed = false;
  win::MessagePipeServer server(name_, [&](win::PipeConnection& connection) {
    // The handler keeps this lock except while it waits on the condition, so the test thread
    // cannot see the list between the two looks. The first look may come with the message still
    // unread, and that must not count as closed.
    std::unique_lock held(lock);
    gone.push_back(connection.peer_has_closed());
    std::vector<std::byte> message;
    connection.read(message);
    gone.push_back(connection.peer_has_closed());
    changed.notify_all();
    changed.wait(held, [&] { return client_closed; });
    // The hang-up need not be visible at once: the handler looks every 5 ms for up to two seconds,
    // then records what it saw last.
    for (const auto end = Clock::now() + milliseconds(2000); !connection.peer_has_closed() && Clock::now() < end;)
      std::this_thread::sleep_for(milliseconds(5));
    gone.push_back(connection.peer_has_closed());
    changed.notify_all();
  });
  ASSERT_TRUE(server.is_listening()) << server.error();
  win::PipeConnection client = win::PipeConnection::connect(name_);
  ASSERT_TRUE(client.is_open()) << client.error_text();
  const auto sent = patterned(3236);
  ASSERT_TRUE(client.write(sent.data(), sent.size()));
  std::unique_lock held(lock);
  changed.wait(held, [&] { return gone.size() == 2; });
  EXPECT_FALSE(client.peer_has_closed());
  // Closed under the lock and before the flag is set, so the handler, once past its wait, looks at
  // a client that has already let go.
  client.close();
  client_closed = true;
  changed.notify_all();
  changed.wait(held, [&] { return gone.size() == 3; });
  EXPECT_EQ(gone, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(client.peer_has_closed());  // a closed end has nobody to talk to either
}

TEST_F(MessagePipe, ClientWithoutServerRetriesFiveTimesAHundredMillisecondsApart) {
  std::vector<int> failed_attempts;
  win::PipeConnectOptions options;
  // Called once for each failed attempt with its error code. ENOENT, five times over, means that
  // the socket file did not exist.
  options.on_failed_attempt = [&](int error) { failed_attempts.push_back(error); };
  const auto start = Clock::now();
  win::PipeConnection client = win::PipeConnection::connect(name_, options);
  EXPECT_FALSE(client.is_open());
  EXPECT_EQ(client.connect_failure(), win::PipeConnectFailure::unavailable);
  EXPECT_EQ(failed_attempts, std::vector<int>(5, ENOENT));
  // Five attempts have four pauses between them, so 4 x 100 ms is the least this can take.
  EXPECT_GE(Clock::now() - start, milliseconds(400));
  EXPECT_FALSE(client.write("x", 1));
}

TEST_F(MessagePipe, BusyServerIsWaitedForWithoutCountingAnAttempt) {
  // A listener that never accepts and has no room for a second pending connection.
  const auto path = win::pipe_path(name_);
  const int listener = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // On Linux a backlog of 0 still lets one connection wait. The first client takes that place and
  // counts as connected although nobody accepts it; the second finds the queue full.
  ASSERT_EQ(listen(listener, 0), 0);
  win::PipeConnectOptions quick;
  quick.busy_wait = milliseconds(150);
  win::PipeConnection first = win::PipeConnection::connect(name_, quick);
  ASSERT_TRUE(first.is_open()) << first.error_text();

  int counted_failures = 0;
  quick.on_failed_attempt = [&](int) { ++counted_failures; };
  const auto start = Clock::now();
  win::PipeConnection second = win::PipeConnection::connect(name_, quick);
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(second.connect_failure(), win::PipeConnectFailure::busy_timeout);
  // The limit is 10 ms below the configured wait of 150 ms, to leave room for timer inaccuracy.
  EXPECT_GE(Clock::now() - start, milliseconds(140));
  // A full queue is waited out within the one attempt, so the callback stays silent, unlike with a
  // missing server, where every attempt is reported.
  EXPECT_EQ(counted_failures, 0);
  close(listener);
}

TEST_F(MessagePipe, AStaleSocketIsReplacedButALiveServerIsNot) {
  {
    const auto path = win::pipe_path(name_);
    const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound Unix socket does not remove its file, and a plain bind to that path would
    // then fail with EADDRINUSE. A server that listens here must have replaced the file.
    close(stale);  // the file stays, as after a crash
  }
  win::MessagePipeServer server(name_, echo);
  ASSERT_TRUE(server.is_listening()) << server.error();

  // The same name now has a listener behind it. The constructor does not throw; the refusal is
  // read from is_listening, system_error and error.
  win::MessagePipeServer second(name_, echo);
  EXPECT_FALSE(second.is_listening());
  EXPECT_EQ(second.system_error(), EADDRINUSE);
  EXPECT_NE(second.error().find("another server"), std::string::npos) << second.error();

  // The first server must still be reachable by name, which shows that the refused one left its
  // socket file alone.
  win::PipeConnection client = win::PipeConnection::connect(name_);
  ASSERT_TRUE(client.write("ping", 4));
  std::vector<std::byte> reply;
  EXPECT_TRUE(client.read(reply));
}

TEST_F(MessagePipe, AHandlerCanStopTheServerAndLaterClientsFindNoPipe) {
  // Declared empty first so that the handler can refer to it. The client connects only after the
  // assignment, so the handler finds the pointer set.
  std::unique_ptr<win::MessagePipeServer> server;
  server = std::make_unique<win::MessagePipeServer>(name_, [&](win::PipeConnection& connection) {
    std::vector<std::byte> message;
    if (!connection.read(message)) return;
    connection.write("OK", 2);
    // The handler only asks for the stop; waiting for it and destroying the server are left to the
    // test thread. The reply was written before the request and must still reach the client.
    server->request_stop();
  });
  ASSERT_TRUE(server->is_listening()) << server->error();
  win::PipeConnection client = win::PipeConnection::connect(name_);
  ASSERT_TRUE(client.write("[EX]", 4));
  std::vector<std::byte> reply;
  ASSERT_TRUE(client.read(reply));
  EXPECT_EQ(reply.size(), 2u);
  server->wait_until_stopped();
  server.reset();

  win::PipeConnectOptions once;
  // One attempt is enough to find no pipe and saves the pauses between retries.
  once.attempts = 1;
  EXPECT_FALSE(win::PipeConnection::connect(name_, once).is_open());
}

TEST_F(MessagePipe, StoppingCutsAClientThatNeverSends) {
  std::atomic<bool> handler_ran{false};
  auto server = std::make_unique<win::MessagePipeServer>(name_, [&](win::PipeConnection&) { handler_ran = true; });
  win::PipeConnection silent = win::PipeConnection::connect(name_);
  ASSERT_TRUE(silent.is_open());
  // Gives the server time to take the connection, so that the stop meets an accepted client that
  // is silent, not just one in the queue.
  std::this_thread::sleep_for(milliseconds(20));
  server.reset();  // must not hang on the silent client
  std::vector<std::byte> reply;
  EXPECT_FALSE(silent.read(reply));
  EXPECT_FALSE(handler_ran) << "a connection reaches a worker only with something to read";
}

// A client that connects and never sends is dropped at the deadline and the drop is told.
TEST_F(MessagePipe, SilentClientsAreDroppedAtTheDeadline) {
  std::mutex lock;
  std::vector<std::string> reasons;
  win::PipeServerLimits limits;
  limits.first_message_deadline = milliseconds(150);
  limits.on_dropped = [&](const std::string& reason) {
    std::lock_guard guard(lock);
    reasons.push_back(reason);
  };
  win::MessagePipeServer server(name_, echo, limits);
  ASSERT_TRUE(server.is_listening()) << server.error();
  win::PipeConnection silent = win::PipeConnection::connect(name_);
  ASSERT_TRUE(silent.is_open());
  const auto start = Clock::now();
  std::vector<std::byte> reply;
  EXPECT_FALSE(silent.read(reply));
  EXPECT_EQ(silent.system_error(), ECONNRESET);
  // The clock starts after the connection is made, when the 150 ms may already be running, so the
  // lower limit is only 100 ms. The upper one is wide to allow for a loaded machine.
  EXPECT_GE(Clock::now() - start, milliseconds(100));
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
  // Checked right after the failed read, so the drop has to be reported before the client notices
  // the hang-up. This guard is released before the server is destroyed, as it was declared later.
  std::lock_guard guard(lock);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_NE(reasons[0].find("no request within 150 ms"), std::string::npos) << reasons[0];
}

// With every place taken by silent clients, the longest-waiting one makes room for a new
// client, so one that speaks is served at once.
TEST_F(MessagePipe, SilentClientsMakeRoomForOneThatSpeaks) {
  constexpr int silent_count = 60;
  std::atomic<int> dropped{0};
  win::PipeServerLimits limits;
  limits.max_connections = 8;
  // Far longer than the five seconds allowed below, so a drop here comes from lack of room and not
  // from the deadline.
  limits.first_message_deadline = std::chrono::seconds(30);
  limits.on_dropped = [&](const std::string&) { ++dropped; };
  win::MessagePipeServer server(name_, echo, limits);
  ASSERT_TRUE(server.is_listening()) << server.error();
  std::vector<win::PipeConnection> silent;
  for (int i = 0; i < silent_count; ++i) {
    silent.push_back(win::PipeConnection::connect(name_));
    ASSERT_TRUE(silent.back().is_open()) << silent.back().error_text();
  }
  const auto start = Clock::now();
  win::PipeConnection client = win::PipeConnection::connect(name_);
  ASSERT_TRUE(client.write("ping", 4));
  std::vector<std::byte> reply;
  ASSERT_TRUE(client.read(reply)) << client.error_text();
  EXPECT_EQ(reply.size(), 4u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // 60 silent clients and the speaking one make 61 connections. With 8 places, at least 53 must
  // have been dropped by the time the last is served.
  EXPECT_GE(dropped, silent_count + 1 - 8);
}

TEST(MessagePipeNames, MapTheWindowsFormToTheRuntimeFolderAndRejectBadNames) {
  test_support::TemporaryFolder runtime;
  ScopedEnvironment runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  const auto folder = runtime.path() / "tavo-orvex";
  EXPECT_EQ(win::pipe_path("\\\\.\\pipe\\TAVO_ORVEX_PIPE_IMG_PROCESS_01"), folder / "TAVO_ORVEX_PIPE_IMG_PROCESS_01");
  EXPECT_EQ(win::pipe_path("TAVO_ORVEX_PIPE_IMG_PROCESS_02"), folder / "TAVO_ORVEX_PIPE_IMG_PROCESS_02");
  // Only the part after the last separator is kept, so a name cannot lead out of the folder.
  EXPECT_EQ(win::pipe_path("../../etc/passwd"), folder / "passwd");
  // Bad names are those whose last part is empty or "..": the second ends in its separator, and
  // "x/.." is reduced to "..".
  for (const char* bad : {"", "\\\\.\\pipe\\", "..", "x/.."})
    EXPECT_THROW(win::pipe_path(bad), std::invalid_argument) << bad;
  // A socket address on Linux holds a path of at most 108 bytes, so 200 characters cannot fit in
  // any folder.
  EXPECT_THROW(win::pipe_path(std::string(200, 'p')), std::invalid_argument);
}

TEST(MessagePipeNames, WithoutARuntimeFolderBothEndsFailClearly) {
  // Folders cannot be created under /proc, even by root, so this fails for whichever user runs the
  // test.
  ScopedEnvironment runtime_dir("XDG_RUNTIME_DIR", "/proc/no-such-folder");
  win::MessagePipeServer server("TAVO_ORVEX_PIPE_NOWHERE", echo);
  EXPECT_FALSE(server.is_listening());
  EXPECT_EQ(server.system_error(), ENOENT);
  EXPECT_NE(server.error().find("cannot be created"), std::string::npos) << server.error();
  win::PipeConnection client = win::PipeConnection::connect("TAVO_ORVEX_PIPE_NOWHERE");
  // A failure kind of its own, distinct from the unavailable result of a missing server.
  EXPECT_EQ(client.connect_failure(), win::PipeConnectFailure::no_runtime_folder);
}

TEST(MessagePipePeers, OnlyTheServersOwnUserIsAllowed) {
  EXPECT_TRUE(win::is_peer_allowed(1000, 1000));
  EXPECT_FALSE(win::is_peer_allowed(1001, 1000));
  // Root gets no exception on either side: 0 against 1000 fails both ways round.
  EXPECT_FALSE(win::is_peer_allowed(0, 1000));
  EXPECT_FALSE(win::is_peer_allowed(1000, 0));
}

TEST_F(MessagePipe, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  std::atomic<int> served{0};
  win::MessagePipeServer server(name_, [&](win::PipeConnection& connection) {
    ++served;
    echo(connection);
  });
  ASSERT_TRUE(server.is_listening()) << server.error();
  // Open the private folder and the socket for this test only, so that the peer check is
  // the one thing left to refuse the stranger.
  const auto path = win::pipe_path(name_);
  chmod(runtime_.path().c_str(), 0755);
  chmod(path.parent_path().c_str(), 0755);
  // On Linux, connecting needs write permission on the socket file and search permission on the
  // folders above it.
  chmod(path.c_str(), 0777);

  const pid_t stranger = fork();
  ASSERT_GE(stranger, 0);
  if (stranger == 0) {
    // The group has to change first, since a process that has given up root may no longer change
    // it. Exit codes tell the parent how far the child got: 2 for no change of user, 3 for no
    // connection, 1 for no answer, 0 for an answer.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // Straight to the socket: the stranger's own runtime folder would be elsewhere.
    const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    char reply[16];
    // The kernel completes a connection before the server can check the peer, so a refusal shows
    // only here, as a failed send or an empty or failed receive. MSG_NOSIGNAL turns a hang-up into
    // an error; SIGPIPE would kill the child and leave no exit code.
    const bool answered =
        send(descriptor, "hello", 5, MSG_NOSIGNAL) == 5 && recv(descriptor, reply, sizeof reply, 0) > 0;
    // _exit skips destructors and exit handlers, so the child cannot clean up the folder and
    // server that it shares with the parent by name.
    _exit(answered ? 0 : 1);
  }
  int status = 0;
  waitpid(stranger, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // connected, then cut off unanswered
  EXPECT_EQ(served, 0);
}

}  // namespace
