// A client's message, checked against the wire format.
#pragma once

#include <scanimgpro/pipe_records.h>

#include <cstddef>
#include <span>

namespace scanimgpro {

// What a client's message asks for, after it has been checked against the wire format.
struct Request {
  enum class Kind {
    process,
    exit,
    invalid
  };
  Kind kind = Kind::invalid;
  int32_t status = kStatusOk;  // why an invalid request is refused
  IMG_PROCESS_REQUEST record{};
};

// Checks the tag, the operation, the exact size for that operation and that every path
// ends within its field, so nothing later reads past the message.
Request parse_request(std::span<const std::byte> message);

}  // namespace scanimgpro
