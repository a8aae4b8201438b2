// The reply record the server sends for every request.
#pragma once

#include <scanimgpro/pipe_records.h>

#include <cstddef>
#include <vector>

namespace scanimgpro {

// The reply record's bytes: 312 with the page outline for operation 1, 276 otherwise.
// The outline is left zero unless the operation ran.
std::vector<std::byte> make_reply(int32_t status, int32_t result, const uint8_t* corners, bool with_corners);

const char* status_text(int32_t status);

}  // namespace scanimgpro
