// The server end of a message pipe: the listening socket, a worker per connection, the peer check, stopping.
#include <win/message_pipe.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "pipe_socket.h"

namespace win {
namespace {

bool is_server_alive(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool alive = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return alive;
}

// Binds the listening socket. A socket file left by a server that died is replaced; one
// that a live server answers on is not taken over.
int bind_listener(const sockaddr_un& address, std::string& error, int& system_error) {
  const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    system_error = errno;
    error = "cannot make a socket: " + describe_error(system_error);
    return -1;
  }
  const auto bind_to_address = [&] {
    return bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool bound = bind_to_address();
  if (!bound && errno == EADDRINUSE && !is_server_alive(address)) {
    unlink(address.sun_path);
    bound = bind_to_address();
  }
  if (!bound || listen(descriptor, SOMAXCONN) != 0) {
    system_error = errno;
    error = system_error == EADDRINUSE
                ? std::string("another server listens on ") + address.sun_path
                : std::string("cannot listen on ") + address.sun_path + ": " + describe_error(system_error);
    close(descriptor);
    return -1;
  }
  return descriptor;
}

bool peer_is_same_user(int descriptor) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return is_peer_allowed(peer.uid, getuid());
}

}  // namespace

struct MessagePipeServer::State {
  struct Worker {
    std::thread thread;
    // A duplicate, so stopping can cut the connection whatever the handler did with its
    // own descriptor; closed by the worker when it is done.
    int cut_descriptor;
    bool done = false;
  };

  // A connection accepted whose first message has not arrived yet.
  struct Waiting {
    int descriptor;
    std::chrono::steady_clock::time_point deadline;
  };

  ConnectionHandler handler;
  PipeServerLimits limits;
  sockaddr_un address{};
  int listener = -1;
  int stop_signal = -1;
  std::string error;
  int system_error = 0;
  std::thread acceptor;

  std::mutex lock;
  std::condition_variable stop_changed;
  bool stop_requested = false;
  std::list<Worker> workers;
  // Only the acceptor thread touches these, oldest first.
  std::deque<Waiting> waiting;

  void accept_connections();
  void accept_one();
  void serve_ready(const std::vector<pollfd>& waits, std::size_t first_waiting);
  void drop_expired();
  void drop(int descriptor, const std::string& reason);
  std::size_t held_connections();
  void start_worker(int descriptor);
  void serve(Worker& worker, int descriptor);
  void join_finished_workers();
};

MessagePipeServer::MessagePipeServer(std::string_view name, ConnectionHandler handler, PipeServerLimits limits)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->limits = std::move(limits);
  if (state_->limits.max_connections == 0) state_->limits.max_connections = 1;
  try {
    state_->address = pipe_address(name);
  } catch (const std::system_error& failure) {
    state_->system_error = failure.code().value();
    state_->error = failure.what();
    return;
  } catch (const std::invalid_argument& failure) {
    state_->system_error = EINVAL;
    state_->error = failure.what();
    return;
  }
  state_->listener = bind_listener(state_->address, state_->error, state_->system_error);
  if (state_->listener < 0) return;
  state_->stop_signal = eventfd(0, EFD_CLOEXEC);
  if (state_->stop_signal < 0) {
    state_->system_error = errno;
    state_->error = "cannot make the stop signal: " + describe_error(state_->system_error);
    close(state_->listener);
    state_->listener = -1;
    return;
  }
  state_->acceptor = std::thread([state = state_.get()] { state->accept_connections(); });
}

MessagePipeServer::~MessagePipeServer() {
  request_stop();
  if (state_->acceptor.joinable()) state_->acceptor.join();
  {
    std::lock_guard guard(state_->lock);
    for (State::Worker& worker : state_->workers) {
      if (!worker.done) shutdown(worker.cut_descriptor, SHUT_RDWR);
    }
  }
  for (State::Worker& worker : state_->workers) worker.thread.join();
  if (state_->stop_signal >= 0) close(state_->stop_signal);
}

bool MessagePipeServer::is_listening() const { return state_->error.empty(); }

const std::string& MessagePipeServer::error() const { return state_->error; }

int MessagePipeServer::system_error() const { return state_->system_error; }

void MessagePipeServer::request_stop() {
  std::lock_guard guard(state_->lock);
  if (state_->stop_requested) return;
  state_->stop_requested = true;
  if (state_->stop_signal >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(state_->stop_signal, &one, sizeof one);
  }
  state_->stop_changed.notify_all();
}

void MessagePipeServer::wait_until_stopped() {
  std::unique_lock lock(state_->lock);
  state_->stop_changed.wait(lock, [this] { return state_->stop_requested; });
}

void MessagePipeServer::State::accept_connections() {
  using Clock = std::chrono::steady_clock;
  std::vector<pollfd> waits;
  for (;;) {
    join_finished_workers();
    // With every place taken by a connection being served, new clients wait in the
    // listening queue; a finished worker is noticed within the poll's tick.
    const bool can_accept = held_connections() < limits.max_connections || !waiting.empty();
    waits.assign({{stop_signal, POLLIN, 0}, {can_accept ? listener : -1, POLLIN, 0}});
    for (const Waiting& connection : waiting) waits.push_back({connection.descriptor, POLLIN, 0});
    auto timeout = std::chrono::milliseconds(can_accept ? -1 : 50);
    if (!waiting.empty()) {
      const auto until_deadline = std::chrono::ceil<std::chrono::milliseconds>(waiting.front().deadline - Clock::now());
      timeout = std::chrono::milliseconds(std::max<std::int64_t>(0, until_deadline.count()));
    }
    if (poll(waits.data(), waits.size(), static_cast<int>(timeout.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[0].revents != 0) break;
    serve_ready(waits, 2);
    drop_expired();
    if (waits[1].revents != 0) accept_one();
  }
  for (const Waiting& connection : waiting) close(connection.descriptor);
  waiting.clear();
  // Later clients find no pipe rather than a socket nobody accepts on.
  close(listener);
  unlink(address.sun_path);
}

void MessagePipeServer::State::accept_one() {
  const int descriptor = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (descriptor < 0) {
    // Out of descriptors or memory: give the workers time to finish instead of spinning.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return;
  }
  if (!peer_is_same_user(descriptor)) {
    close(descriptor);
    return;
  }
  setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &pipe_socket_buffer, sizeof pipe_socket_buffer);
  if (held_connections() >= limits.max_connections && !waiting.empty()) {
    const int oldest = waiting.front().descriptor;
    waiting.pop_front();
    drop(oldest, "dropped a silent client to make room: " + std::to_string(limits.max_connections) +
                     " connections held at once");
  }
  waiting.push_back({descriptor, std::chrono::steady_clock::now() + limits.first_message_deadline});
}

// A connection whose first message (or end) has arrived goes to a worker of its own.
void MessagePipeServer::State::serve_ready(const std::vector<pollfd>& waits, std::size_t first_waiting) {
  std::deque<Waiting> still_waiting;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (waits[first_waiting + i].revents != 0)
      start_worker(waiting[i].descriptor);
    else
      still_waiting.push_back(waiting[i]);
  }
  waiting.swap(still_waiting);
}

void MessagePipeServer::State::drop_expired() {
  const auto now = std::chrono::steady_clock::now();
  while (!waiting.empty() && waiting.front().deadline <= now) {
    const int descriptor = waiting.front().descriptor;
    waiting.pop_front();
    drop(descriptor, "dropped a client that sent no request within " +
                         std::to_string(limits.first_message_deadline.count()) + " ms");
  }
}

void MessagePipeServer::State::drop(int descriptor, const std::string& reason) {
  close(descriptor);
  if (!limits.on_dropped) return;
  try {
    limits.on_dropped(reason);
  } catch (...) {
    // A log that fails loses a line, not the server.
  }
}

std::size_t MessagePipeServer::State::held_connections() {
  std::lock_guard guard(lock);
  return waiting.size() + workers.size();
}

void MessagePipeServer::State::start_worker(int descriptor) {
  const int cut_descriptor = dup(descriptor);
  if (cut_descriptor < 0) {
    close(descriptor);
    return;
  }
  std::lock_guard guard(lock);
  Worker& worker = workers.emplace_back(Worker{{}, cut_descriptor});
  try {
    worker.thread = std::thread([this, &worker, descriptor] { serve(worker, descriptor); });
  } catch (const std::system_error&) {
    // No thread to be had: this client is turned away, the server goes on.
    close(descriptor);
    close(cut_descriptor);
    workers.pop_back();
  }
}

void MessagePipeServer::State::serve(Worker& worker, int descriptor) {
  try {
    PipeConnection connection(descriptor);
    handler(connection);
  } catch (...) {
    // A handler that throws loses its connection, not the whole server.
  }
  // The duplicate goes too, or the client would not see the connection end.
  std::lock_guard guard(lock);
  close(worker.cut_descriptor);
  worker.done = true;
}

void MessagePipeServer::State::join_finished_workers() {
  std::list<Worker> finished;
  {
    std::lock_guard guard(lock);
    for (auto worker = workers.begin(); worker != workers.end();) {
      const auto next = std::next(worker);
      if (worker->done) finished.splice(finished.end(), workers, worker);
      worker = next;
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

}  // namespace win
