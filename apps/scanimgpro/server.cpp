// The pipe server: one instance lock, one worker per connection, and the exit that waits for running pages.
#include "server.h"

#include "foundation/logger.h"
#include "reply.h"
#include "request.h"

#include <win/named_lock.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace scanimgpro {

// Runs one server instance from its named lock to the reply that confirms its exit. RunNamedPipe
// takes the lock, opens the pipe and waits, while DoWork reads one message per connection and
// passes it to process or exit_when_idle. They share the worker count, the pipe pointer and the
// exit flags under workers_mutex_, with one condition variable for all waits. An exit stops the
// pipe, waits for the count to fall to zero, releases the library, replies, and then lets
// RunNamedPipe return.
ServerNames server_names(int instance) {
  char mutex[64];
  char pipe[64];
  std::snprintf(mutex, sizeof mutex, "MUTEX_TAVO_ORVEX_IMG_PROCESS_%02d", instance);
  std::snprintf(pipe, sizeof pipe, "\\\\.\\pipe\\TAVO_ORVEX_PIPE_IMG_PROCESS_%02d", instance);
  return {mutex, pipe};
}

// hardware_concurrency may return 0 when the count is unknown, so 0 and 1 both give 2 slots, while
// 8 gives 8.
std::ptrdiff_t PipeServer::default_operation_slots() { return std::max(2u, std::thread::hardware_concurrency()); }

PipeServer::PipeServer(ServerNames names, CLogger& logger, const PageAlgorithms& algorithms,
                       std::ptrdiff_t operation_slots)
    : names_(std::move(names)), logger_(logger), algorithms_(algorithms), operation_slots_(operation_slots) {}

ServerEnd PipeServer::RunNamedPipe() {
  // Declared before the pipe and so destroyed after it: the instance name stays taken until the
  // pipe object is gone.
  const win::NamedLock instance_lock(names_.mutex);
  if (instance_lock.state() == win::NamedLock::State::held_elsewhere) return ServerEnd::another_copy_runs;
  if (!instance_lock.is_held()) {
    logger_.LogError("[%s--%d]Cannot take the instance lock %s: %s", "RunNamedPipe", __LINE__, names_.mutex.c_str(),
                     instance_lock.error().c_str());
    return ServerEnd::cannot_start;
  }

  win::PipeServerLimits limits;
  limits.first_message_deadline = kRequestDeadline;
  limits.max_connections = kMaxConnections;
  limits.on_dropped = [this](const std::string& reason) {
    logger_.LogError("[%s--%d]%s", "RunNamedPipe", __LINE__, reason.c_str());
  };
  // DoWork can run from here on, before pipe_ is set below.
  win::MessagePipeServer pipe(
      names_.pipe, [this](win::PipeConnection& connection) { DoWork(connection); }, std::move(limits));
  if (!pipe.is_listening()) {
    logger_.LogError("[%s--%d]CreateNamedPipe failed. ErrorCode: (%d). %s", "CreateAndConnectInstance", __LINE__,
                     pipe.system_error(), pipe.error().c_str());
    return ServerEnd::cannot_start;
  }
  {
    std::lock_guard lock(workers_mutex_);
    pipe_ = &pipe;
  }
  // Wakes an exit request that arrived before pipe_ was set.
  workers_idle_.notify_all();
  pipe.wait_until_stopped();
  std::unique_lock lock(workers_mutex_);
  // Passes at once if no exit has begun. Otherwise the pipe may stop while pages still run, and
  // returning now would destroy it under the worker that has yet to reply.
  workers_idle_.wait(lock, [this] { return !exiting_ || exit_finished_; });
  pipe_ = nullptr;
  return ServerEnd::exit_requested;
}

void PipeServer::DoWork(win::PipeConnection& connection) {
  std::vector<std::byte> message;
  // A connection that brings nothing gets no reply; the layer closes it.
  if (!connection.read(message, kMaxMessageSize) || message.empty()) return;

  const Request request = parse_request(message);
  // The precision of 8 bounds the read, since a refused tag may have no terminator.
  logger_.LogDebug("[%s--%d]Receive Header:%.8s", "DoWork", __LINE__, request.record.tag);
  switch (request.kind) {
    case Request::Kind::process: process(request.record, connection); break;
    case Request::Kind::exit: exit_when_idle(connection); break;
    case Request::Kind::invalid:
      // A refused operation 1 still gets the 312-byte form, for instance when its message is one
      // byte short. After a bad header the op field means nothing, so the short form goes out.
      SendData(connection, make_reply(request.status, 0, nullptr,
                                      request.record.op == OP_CutSinglePage && request.status != kStatusBadHeader));
      break;
  }
}

void PipeServer::process(const IMG_PROCESS_REQUEST& record, win::PipeConnection& connection) {
  {
    // Counted before waiting for a slot, so an exit also waits for requests still queued.
    std::lock_guard lock(workers_mutex_);
    ++running_workers_;
  }
  operation_slots_.acquire();
  // A client that has gone by the time its request gets a slot reads no reply, and makes the
  // page itself on that transport failure: the page is not made a second time here, into the
  // same files.
  const bool abandoned = connection.peer_has_closed();
  if (abandoned) {
    operation_slots_.release();
    logger_.LogError("[%s--%d]Client gone before its request ran, op = %d", "DoWork", __LINE__, record.op);
  } else {
    PageCorners corners{};
    const OpOutcome outcome = DoOpWork(record, algorithms_, logger_, &corners);
    // Frees the slot before sending, so a slow reader does not hold up the next page. The worker
    // stays counted until its reply is written.
    operation_slots_.release();
    const bool with_corners = record.op == OP_CutSinglePage;
    SendData(connection,
             make_reply(outcome.status, outcome.result, reinterpret_cast<const uint8_t*>(&corners), with_corners));
  }
  {
    std::lock_guard lock(workers_mutex_);
    --running_workers_;
  }
  workers_idle_.notify_all();
}

void PipeServer::exit_when_idle(win::PipeConnection& connection) {
  logger_.LogInfo("[%s--%d]--ImgPro Pipe End", "DoWork", __LINE__);
  {
    // A client can be served before the pipe object is published; wait for it.
    std::unique_lock lock(workers_mutex_);
    workers_idle_.wait(lock, [this] { return pipe_ != nullptr; });
    // Only the first exit request does the work; a later one returns without a reply.
    if (exiting_) return;
    exiting_ = true;
  }
  // Used without the lock: with exiting_ set, RunNamedPipe does not clear pipe_ until
  // exit_finished_ is true.
  pipe_->request_stop();
  {
    // Requests already taken finish writing their files before the library goes away.
    std::unique_lock lock(workers_mutex_);
    workers_idle_.wait(lock, [this] { return running_workers_ == 0; });
  }
  algorithms_.release_laser_config();
  algorithms_.release();
  logger_.Close();
  SendData(connection, make_reply(kStatusOk, 0, nullptr, false));
  {
    std::lock_guard lock(workers_mutex_);
    exit_finished_ = true;
  }
  workers_idle_.notify_all();
}

void PipeServer::SendData(win::PipeConnection& connection, std::span<const std::byte> reply) {
  if (!connection.write(reply.data(), reply.size()))
    logger_.LogError("[%s--%d]Send %d Bytes Failed.GLE = %d", "SendData", __LINE__, static_cast<int>(reply.size()),
                     connection.system_error());
}

}  // namespace scanimgpro
