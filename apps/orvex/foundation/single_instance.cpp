// The single-instance lock and the bring-to-front request between copies.
#include "single_instance.h"

#include <array>
#include <cstddef>
#include <system_error>

namespace {
// Uses a named lock to decide which copy is first and a pipe of the same name to reach it. The
// copy that holds the lock serves the pipe: it checks the request, runs the callback and sends the
// same bytes back. A later copy sends the request and takes the reply as proof that it was heard.
constexpr std::array<char, 7> kRaiseRequest{'[', 'S', 'H', 'O', 'W', ']', '\0'};

// The size must match exactly, closing zero included, so a longer text that merely starts with the
// request is refused.
bool is_raise_request(const std::vector<std::byte>& message) {
  if (message.size() != kRaiseRequest.size()) return false;
  for (std::size_t i = 0; i < message.size(); ++i)
    if (message[i] != static_cast<std::byte>(kRaiseRequest[i])) return false;
  return true;
}
}  // namespace

SingleInstance::SingleInstance(const std::string& name, std::function<void()> on_raise) : name_(name), lock_(name) {
  // A copy whose lock could not be made stops here too: it counts as first but serves no pipe.
  if (!lock_.is_held()) return;
  try {
    server_ = std::make_unique<win::MessagePipeServer>(
        name_, [on_raise = std::move(on_raise)](win::PipeConnection& connection) {
          std::vector<std::byte> message;
          if (connection.read(message, kRaiseRequest.size()) && is_raise_request(message)) {
            if (on_raise) on_raise();
            // The answer goes out after the callback, so the asking copy hears back only once
            // on_raise has returned.
            connection.write(kRaiseRequest.data(), kRaiseRequest.size());
          }
        });
  } catch (const std::exception&) {
    // Without a pipe later copies cannot reach this one; the program itself runs on.
    server_.reset();
  }
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::is_first() const { return lock_.state() != win::NamedLock::State::held_elsewhere; }

bool SingleInstance::ask_first_to_raise() const {
  win::PipeConnectOptions options;
  options.attempts = 20;  // the first copy may still be setting up its pipe
  // Twenty attempts 50 ms apart give the first copy about one second.
  options.retry_interval = std::chrono::milliseconds(50);
  win::PipeConnection connection;
  try {
    connection = win::PipeConnection::connect(name_, options);
  } catch (const std::exception&) {
    return false;
  }
  if (!connection.is_open() || !connection.write(kRaiseRequest.data(), kRaiseRequest.size())) return false;
  std::vector<std::byte> answer;
  return connection.read(answer, kRaiseRequest.size());
}

// The pipe goes before the lock, so a copy that then gets the lock does not meet this one's server
// under the same name. The destructor runs this again after an explicit call.
void SingleInstance::release() {
  server_.reset();
  lock_.release();
}
