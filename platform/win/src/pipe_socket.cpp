// Pipe names mapped to socket paths in the runtime folder, and the sockets both ends open.
#include "pipe_socket.h"

#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <win/folders.h>
#include <win/message_pipe.h>

namespace win {

// Maps a pipe name to a Unix socket in the runtime folder and prepares the sockets for it. Only
// the part after the last slash or backslash counts, so \\.\pipe\demo and demo reach the same
// path. Unusable names throw std::invalid_argument, while open_pipe_socket reports failure through
// -1 and errno.
std::filesystem::path pipe_path(std::string_view name) {
  const auto separator = name.find_last_of("\\/");
  const std::string_view short_name = separator == std::string_view::npos ? name : name.substr(separator + 1);
  if (short_name.empty() || short_name == "." || short_name == "..") {
    throw std::invalid_argument("pipe name \"" + std::string(name) + "\" names no pipe");
  }
  std::filesystem::path path = runtime_folder() / short_name;
  // The comparison keeps a byte free for the terminating null that pipe_address copies: with
  // Linux's 108-byte sun_path, 107 bytes is the longest path accepted.
  if (path.native().size() >= sizeof(sockaddr_un::sun_path)) {
    throw std::invalid_argument("pipe path " + path.string() + " is too long for a socket");
  }
  return path;
}

sockaddr_un pipe_address(std::string_view name) {
  const std::string path = pipe_path(name).native();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int open_pipe_socket() {
  const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  if (setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &pipe_socket_buffer, sizeof pipe_socket_buffer) != 0) {
    // close may change errno, and the caller needs the setsockopt error.
    const int error = errno;
    close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

std::string describe_error(int error) { return std::strerror(error); }

bool is_peer_allowed(uid_t peer_uid, uid_t own_uid) { return peer_uid == own_uid; }

}  // namespace win
