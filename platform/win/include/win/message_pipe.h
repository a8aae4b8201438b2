// Message pipes in place of message-mode named pipes: every write is one whole message and
// every read returns one whole message, up to pipe_message_limit bytes. The server runs
// each connection on a worker thread of its own once its first message has arrived; it
// serves only peers that run under its own user id, and holds a bounded number of
// connections, so silent or slow clients cannot use up its descriptors or memory.
//
// A pipe is an AF_UNIX SOCK_SEQPACKET socket in the private runtime folder (win/folders.h),
// named after the last part of the Windows-style name: "\\.\pipe\NAME" becomes NAME.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace win {

inline constexpr std::size_t pipe_message_limit = 262'144;

// The socket path of a pipe name; throws std::system_error when the runtime folder cannot
// be made and std::invalid_argument for an empty name or one too long for a socket path.
std::filesystem::path pipe_path(std::string_view name);

// Only processes of the server's own user may talk to it.
bool is_peer_allowed(uid_t peer_uid, uid_t own_uid);

// How a client connects. A server whose queue of pending connections is full is "busy":
// the client waits for room up to busy_wait and that wait does not count as an attempt.
// Any other failure (no server yet) counts one attempt and is retried after retry_interval.
struct PipeConnectOptions {
  int attempts = 5;
  std::chrono::milliseconds retry_interval{100};
  std::chrono::milliseconds busy_wait{2000};
  // Called after each counted failed attempt with its errno, for the caller's log.
  std::function<void(int error)> on_failed_attempt;
};

enum class PipeConnectFailure {
  none,
  busy_timeout,  // the server stayed busy for the whole busy wait
  unavailable,   // every attempt failed; system_error() tells the last reason
  no_runtime_folder,
};

// One end of a connection: a client's, or one the server hands to its handler.
class PipeConnection {
 public:
  PipeConnection() = default;
  ~PipeConnection();
  PipeConnection(PipeConnection&& other) noexcept;
  PipeConnection& operator=(PipeConnection&& other) noexcept;
  PipeConnection(const PipeConnection&) = delete;
  PipeConnection& operator=(const PipeConnection&) = delete;

  static PipeConnection connect(std::string_view name, const PipeConnectOptions& options = {});

  bool is_open() const { return descriptor_ >= 0; }
  PipeConnectFailure connect_failure() const { return connect_failure_; }
  // errno of the last failure; error_text() says it in words.
  int system_error() const { return system_error_; }
  const std::string& error_text() const { return error_text_; }

  // Sends one message of 1 to pipe_message_limit bytes, whole or not at all.
  bool write(const void* data, std::size_t size);
  // Receives one whole message. Fails when the peer has closed, and for a message longer
  // than limit bytes, which is consumed and discarded rather than handed on cut short.
  bool read(std::vector<std::byte>& message, std::size_t limit = pipe_message_limit);
  void close();
  // True once the other end has closed the connection: it reads nothing more, a reply included.
  bool peer_has_closed() const;

  explicit PipeConnection(int descriptor);
  int descriptor() const { return descriptor_; }

 private:
  void fail(int error, std::string text);

  int descriptor_ = -1;
  PipeConnectFailure connect_failure_ = PipeConnectFailure::none;
  int system_error_ = 0;
  std::string error_text_;
};

// What a server holds at most, and how long it waits for a client to speak.
struct PipeServerLimits {
  // A client whose first message has not arrived this long after it connected is dropped.
  std::chrono::milliseconds first_message_deadline{5000};
  // Connections held at once, waiting for their first message or being served. With no
  // room, the longest-waiting silent client is dropped for a new one; when every one is
  // being served, new clients wait in the listening queue.
  std::size_t max_connections = 256;
  // Told why each dropped client was dropped, for the server's log.
  std::function<void(const std::string& reason)> on_dropped;
};

class MessagePipeServer {
 public:
  // Runs on a worker thread per connection once it has something to read (its first
  // message, or its end); the connection closes when it returns.
  using ConnectionHandler = std::function<void(PipeConnection& connection)>;

  // Starts listening at once; check is_listening() and error(). A socket left behind by a
  // server that died is replaced; a live server on the same name makes this one fail.
  MessagePipeServer(std::string_view name, ConnectionHandler handler, PipeServerLimits limits = {});
  // Stops accepting, cuts connections still open and waits for every worker.
  ~MessagePipeServer();
  MessagePipeServer(const MessagePipeServer&) = delete;
  MessagePipeServer& operator=(const MessagePipeServer&) = delete;

  bool is_listening() const;
  const std::string& error() const;
  // errno of the set-up failure, 0 while listening.
  int system_error() const;
  // From any thread, a handler included: stops accepting; wait_until_stopped() returns.
  void request_stop();
  void wait_until_stopped();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace win
