// Socket helpers shared by both ends of a message pipe.
#pragma once

#include <string>
#include <string_view>
#include <sys/un.h>

namespace win {

// Room for the biggest message plus the kernel's bookkeeping; a SOCK_SEQPACKET message
// must fit the sender's buffer whole.
inline constexpr int pipe_socket_buffer = 1 << 20;

sockaddr_un pipe_address(std::string_view name);
// A new SOCK_SEQPACKET socket with the big send buffer, or -1 with errno set.
int open_pipe_socket();
std::string describe_error(int error);

}  // namespace win
