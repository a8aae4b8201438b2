// The client's default request: the base of every request it builds.
#pragma once

#include <scanimgpro/pipe_records.h>

namespace camvex {

IMG_PROCESS_REQUEST default_request(const char* tag);

}  // namespace camvex
