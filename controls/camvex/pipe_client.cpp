// The image-processing server's client side: its names, starting and stopping it, and one
// request/reply transaction per connection.
#include <camvex/image_process_client.h>

#include <scanimgpro/pipe_records.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <win/folders.h>
#include <win/message_pipe.h>
#include <win/named_lock.h>
#include <win/process.h>

#include "engine_log.h"
#include "pipe_requests.h"

namespace camvex {

namespace {

// Three string literals that identify one server: the lock that shows it is running, the pipe it
// answers on and its program file beside this one. The pointers refer to static text, so a copy of
// the struct stays valid for as long as the program runs.
struct ServerNames {
  const char* mutex;
  const char* pipe;
  const char* program;
};

// Instances 0 and 1 give the same names, so starting 0 and later stopping 1 act on one server; 2
// is a server of its own. Any other number gives nullopt, which the exported functions turn into
// false or a plain return.
std::optional<ServerNames> server_names(int instance) {
  if (instance == 0 || instance == 1)
    return ServerNames{"MUTEX_TAVO_ORVEX_IMG_PROCESS_01", "\\\\.\\pipe\\TAVO_ORVEX_PIPE_IMG_PROCESS_01",
                       "TavoScanImgPro_ORVEX01"};
  if (instance == 2)
    return ServerNames{"MUTEX_TAVO_ORVEX_IMG_PROCESS_02", "\\\\.\\pipe\\TAVO_ORVEX_PIPE_IMG_PROCESS_02",
                       "TavoScanImgPro_ORVEX02"};
  return std::nullopt;
}

// Up means two things at once: another process holds the lock and the pipe's path exists. The lock
// alone is not enough, since a server can hold it before its pipe is open.
bool is_server_up(const ServerNames& names) {
  if (!win::NamedLock::is_held_elsewhere(names.mutex)) return false;
  std::error_code error;
  try {
    return std::filesystem::exists(win::pipe_path(names.pipe), error);
  } catch (const std::exception&) {
    // A path that cannot be worked out counts as "not up yet", so the caller's wait goes on
    // instead of ending in an exception.
    return false;
  }
}

}  // namespace

}  // namespace camvex

using camvex::log_line;

CAMVEX_CLIENT_API bool StartImageProcessServer(int instance) {
  const auto names = camvex::server_names(instance);
  if (!names) return false;
  // The lock alone decides here. A server that is still opening its pipe counts as running, so a
  // second one is not started beside it.
  if (win::NamedLock::is_held_elsewhere(names->mutex)) {
    log_line(u"[Line--%d]MUTEX_TAVO_MIVO Already Exists,PipeNo=%d", 191, instance);
    return true;
  }
  // By absolute path: nothing on a search path can stand in for the server. It is told who
  // started it, so that it ends with this program even when this one is killed at once.
  win::Process server = win::Process::start(win::program_folder() / names->program, {std::to_string(::getpid())});
  if (!server.is_started()) {
    log_line(u"[Line--%d]Error File Path", 235);
    return false;
  }
  // Time for the server to open its pipe; over as soon as it does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  // Ends on whichever comes first: the server is up, 500 ms have passed, or the process has ended.
  // With 5 ms sleeps that is at most about 100 checks.
  while (!camvex::is_server_up(*names) && std::chrono::steady_clock::now() < deadline && server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return true;
}

// The size of the reply buffer is not passed in, so it must have room for
// scanimgpro::kMaxMessageSize bytes, the largest message the read accepts. True means a reply was
// read and copied.
CAMVEX_CLIENT_API bool TransactImageProcessPipe(const void* request, int length, void* reply, int instance) {
  const auto names = camvex::server_names(instance);
  // A negative length must stop here, because the cast to size_t below would turn it into a huge
  // count.
  if (!request || !reply || !names || length <= 0) return false;
  win::PipeConnectOptions options;
  options.on_failed_attempt = [](int error) { log_line(u"[Line--%d]Could not open pipe. GLE = %d", 71, error); };
  win::PipeConnection pipe = win::PipeConnection::connect(names->pipe, options);
  if (!pipe.is_open()) {
    if (pipe.connect_failure() == win::PipeConnectFailure::busy_timeout)
      log_line(u"[Line--%d]Could not open pipe: 2 second wait timed out.", 92);
    return false;
  }
  if (!pipe.write(request, static_cast<std::size_t>(length)))
    log_line(u"[Line--%d]WriteFile to pipe failed. GLE = %d", 124, pipe.system_error());
  std::vector<std::byte> message;
  if (!pipe.read(message, scanimgpro::kMaxMessageSize)) {
    log_line(u"[Line--%d]ReadFile from pipe failed. GLE = %d", 154, pipe.system_error());
    return false;
  }
  std::memcpy(reply, message.data(), message.size());
  return true;
}

CAMVEX_CLIENT_API void StopImageProcessServer(int instance) {
  const auto names = camvex::server_names(instance);
  // With no lock holder there is nothing to stop, and the connection attempts are spared.
  if (!names || !win::NamedLock::is_held_elsewhere(names->mutex)) return;
  log_line(u"[Line--%d]MUTEX_TAVO_MIVO Already Exists,Send MSG_HEADER_EXIT To Kill It.PipeNo=%d", 280, instance);
  const IMG_PROCESS_REQUEST request = camvex::default_request(scanimgpro::kTagExit);
  // Full size because the transaction copies whatever message comes back; its content is not
  // looked at.
  std::vector<std::byte> reply(scanimgpro::kMaxMessageSize);
  TransactImageProcessPipe(&request, static_cast<int>(scanimgpro::kRequestSize), reply.data(), instance);
}

CAMVEX_CLIENT_API int ReleaseImageProcessing() {
  // Stops the server shared by instances 0 and 1 before the page library is released. Instance 2
  // is left running.
  StopImageProcessServer(1);
  JW_AppRelease();
  return 0;
}
