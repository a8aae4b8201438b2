// The client end of a message pipe: connecting with retries and busy waits, whole-message reads and writes.
#include <win/message_pipe.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "pipe_socket.h"

namespace win {
namespace {

// Connects to a message pipe by name and exchanges whole messages over the one descriptor that a
// PipeConnection owns. A failed connect still returns an object, closed and carrying the failure
// kind, the system error and a text. Reads and writes report failure by returning false and record
// the reason through fail, which leaves the descriptor open; a later success does not clear that
// record. System calls interrupted by a signal are repeated, so EINTR does not reach callers from
// them.
timeval to_timeval(std::chrono::milliseconds duration) {
  return timeval{static_cast<time_t>(duration.count() / 1000),
                 static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

// A blocking connect to a server whose backlog is full waits for room as long as the
// socket's send time-out allows, then fails with EAGAIN: that is the busy wait.
int connect_once(const sockaddr_un& address, std::chrono::milliseconds busy_wait, int& error) {
  const int descriptor = open_pipe_socket();
  if (descriptor < 0) {
    error = errno;
    return -1;
  }
  // 2500 ms becomes 2 s and 500000 µs. A wait of zero means no time limit to the socket, not an
  // immediate failure.
  const timeval wait = to_timeval(busy_wait);
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  int result = 0;
  do {
    result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved before close, which may change errno.
    error = errno;
    close(descriptor);
    return -1;
  }
  // An all-zero time-out removes the limit again; otherwise later writes on this connection would
  // inherit the busy wait and could fail with EAGAIN.
  const timeval no_limit{};
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &no_limit, sizeof no_limit);
  return descriptor;
}

}  // namespace

PipeConnection::PipeConnection(int descriptor) : descriptor_(descriptor) {}

PipeConnection::~PipeConnection() { close(); }

// The source is left with descriptor -1, so its destructor does not close the descriptor that now
// belongs to this object.
PipeConnection::PipeConnection(PipeConnection&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      connect_failure_(other.connect_failure_),
      system_error_(other.system_error_),
      error_text_(std::move(other.error_text_)) {}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or overwriting it would leak it.
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    connect_failure_ = other.connect_failure_;
    system_error_ = other.system_error_;
    error_text_ = std::move(other.error_text_);
  }
  return *this;
}

void PipeConnection::close() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

void PipeConnection::fail(int error, std::string text) {
  system_error_ = error;
  error_text_ = std::move(text);
}

// Does not throw for a bad name or an unusable runtime folder: both exceptions from pipe_address
// become a failure kind on the returned object, and no connection is attempted.
PipeConnection PipeConnection::connect(std::string_view name, const PipeConnectOptions& options) {
  PipeConnection connection;
  sockaddr_un address{};
  try {
    address = pipe_address(name);
  } catch (const std::system_error& failure) {
    connection.connect_failure_ = PipeConnectFailure::no_runtime_folder;
    connection.fail(failure.code().value(), failure.what());
    return connection;
  } catch (const std::invalid_argument& failure) {
    connection.connect_failure_ = PipeConnectFailure::unavailable;
    connection.fail(EINVAL, failure.what());
    return connection;
  }

  for (int attempt = 1;; ++attempt) {
    int error = 0;
    const int descriptor = connect_once(address, options.busy_wait, error);
    if (descriptor >= 0) return PipeConnection(descriptor);
    // The busy wait has already been spent inside connect_once, so a busy server ends the call
    // here, without a retry or a call to on_failed_attempt.
    if (error == EAGAIN) {
      connection.connect_failure_ = PipeConnectFailure::busy_timeout;
      connection.fail(error, "pipe " + std::string(name) + " stayed busy");
      return connection;
    }
    if (options.on_failed_attempt) options.on_failed_attempt(error);
    // The callback runs for the last failure too, but the sleep does not: with attempts at 3 there
    // are up to three callbacks and two sleeps. A value of 0 or less still makes one attempt.
    if (attempt >= options.attempts) {
      connection.connect_failure_ = PipeConnectFailure::unavailable;
      connection.fail(error, "cannot open pipe " + std::string(name) + ": " + describe_error(error));
      return connection;
    }
    std::this_thread::sleep_for(options.retry_interval);
  }
}

bool PipeConnection::write(const void* data, std::size_t size) {
  if (!is_open()) {
    fail(EBADF, "the pipe is not open");
    return false;
  }
  // An empty message is refused because read takes a length of 0 as the other end having closed.
  if (data == nullptr || size == 0 || size > pipe_message_limit) {
    fail(EMSGSIZE,
         "a pipe message holds 1 to " + std::to_string(pipe_message_limit) + " bytes, not " + std::to_string(size));
    return false;
  }
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it, SIGPIPE would
    // by default end the process.
    sent = send(descriptor_, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    fail(errno, "pipe write failed: " + describe_error(errno));
    return false;
  }
  return true;
}

bool PipeConnection::peer_has_closed() const {
  if (!is_open()) return true;
  pollfd watch{descriptor_, POLLIN | POLLRDHUP, 0};
  int ready = 0;
  do {
    // The zero time-out makes this a look at the current state that does not block.
    ready = ::poll(&watch, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Waiting data alone does not count as closed. A true result can still leave unread messages, as
  // the peer may have sent them before closing.
  return ready > 0 && (watch.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

// The message is emptied first, so it stays empty after any failure reported here. An over-long
// message is consumed and reported as EMSGSIZE, and the next call reads the one after it.
bool PipeConnection::read(std::vector<std::byte>& message, std::size_t limit) {
  message.clear();
  if (!is_open()) {
    fail(EBADF, "the pipe is not open");
    return false;
  }
  // The next message's length first (MSG_TRUNC reports it whole), so the buffer is its
  // size and not the limit's: a server holds many connections at once.
  ssize_t pending = 0;
  do {
    pending = recv(descriptor_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
  } while (pending < 0 && errno == EINTR);
  if (pending < 0) {
    fail(errno, "pipe read failed: " + describe_error(errno));
    return false;
  }
  // With a limit of 100, a pending message of 250 bytes gets a buffer of 101, not 250. The extra
  // byte also keeps the buffer from being empty when pending is 0.
  std::vector<std::byte> buffer(std::min(static_cast<std::size_t>(pending), limit) + 1);
  ssize_t received = 0;
  do {
    // MSG_TRUNC returns the real length even when the buffer is shorter, so those 250 bytes are
    // reported in full and fail the limit test below.
    received = recv(descriptor_, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    fail(errno, "pipe read failed: " + describe_error(errno));
    return false;
  }
  if (received == 0) {
    fail(ECONNRESET, "the other end closed the pipe");
    return false;
  }
  if (static_cast<std::size_t>(received) > limit) {
    fail(EMSGSIZE, "a pipe message of " + std::to_string(received) + " bytes is longer than " + std::to_string(limit) +
                       " and was dropped");
    return false;
  }
  // Cuts off the spare byte so that the caller gets exactly the bytes received.
  buffer.resize(static_cast<std::size_t>(received));
  message = std::move(buffer);
  return true;
}

}  // namespace win
