// The pipe server: its names, its connections and one worker per request.
#pragma once

#include "page_operations.h"

#include <win/message_pipe.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <semaphore>
#include <span>
#include <string>

class CLogger;

namespace scanimgpro {

// The names one server instance (1 or 2) is known by.
struct ServerNames {
  std::string mutex;  // held while the server runs
  std::string pipe;   // where clients connect
};
ServerNames server_names(int instance);

// How a server's run ended.
enum class ServerEnd {
  exit_requested,     // a client asked it to exit
  another_copy_runs,  // this instance already runs: nothing to do
  cannot_start,       // the instance lock or the pipe could not be made; the log says why
};

// A client must send its request within this time of connecting, and the server holds
// at most this many connections: silent clients cannot use up its descriptors.
inline constexpr std::chrono::seconds kRequestDeadline{5};
inline constexpr std::size_t kMaxConnections = 256;

// Serves one request per connection, each on a worker of its own, until a client asks it
// to exit.
class PipeServer {
 public:
  // At most operation_slots pages are made at once; by default one per processor, at least two.
  PipeServer(ServerNames names, CLogger& logger, const PageAlgorithms& algorithms,
             std::ptrdiff_t operation_slots = default_operation_slots());

  static std::ptrdiff_t default_operation_slots();

  ServerEnd RunNamedPipe();

 private:
  void DoWork(win::PipeConnection& connection);
  void process(const IMG_PROCESS_REQUEST& record, win::PipeConnection& connection);
  void exit_when_idle(win::PipeConnection& connection);
  void SendData(win::PipeConnection& connection, std::span<const std::byte> reply);

  const ServerNames names_;
  CLogger& logger_;
  const PageAlgorithms& algorithms_;
  win::MessagePipeServer* pipe_ = nullptr;

  // Page operations hold much memory each: at most this many run at once, the rest wait.
  std::counting_semaphore<> operation_slots_;
  std::mutex workers_mutex_;
  std::condition_variable workers_idle_;
  int running_workers_ = 0;
  // The pipe is torn down only after the exit request's reply has gone out.
  bool exiting_ = false;
  bool exit_finished_ = false;
};

}  // namespace scanimgpro
