// The reply record's bytes and the texts of its statuses.
#include "reply.h"

#include <cstring>

namespace scanimgpro {

// Builds a reply in a zeroed full-size record, then copies out only as many leading bytes as the
// operation's reply needs.
const char* status_text(int32_t status) {
  switch (status) {
    case kStatusOk: return "OK";
    case kStatusBadHeader: return "Error Request Header";
    case kStatusBadOperation: return "Error Op Request Header";
    default: return "Unknown error";
  }
}

std::vector<std::byte> make_reply(int32_t status, int32_t result, const uint8_t* corners, bool with_corners) {
  IMG_PROCESS_REPLY reply{};
  std::memcpy(reply.tag, kTagReply, sizeof kTagReply);
  reply.status = status;
  // A library code of 4 travels with status OK; a refused request carries 0 whatever was passed.
  reply.result = status == kStatusOk ? result : 0;
  std::strncpy(reply.text, status_text(status), sizeof reply.text - 1);
  if (with_corners && status == kStatusOk && corners != nullptr)
    std::memcpy(reply.corners, corners, sizeof reply.corners);

  // The outline's 36 bytes end the record: 276 + 36 = 312.
  const std::size_t size = with_corners ? kCornersReplySize : kReplySize;
  std::vector<std::byte> bytes(size);
  std::memcpy(bytes.data(), &reply, size);
  return bytes;
}

}  // namespace scanimgpro
