// The version check's reply.
#include "fuzz_file.h"

#include <string>

#include "online/version_reply.h"

// Feeds arbitrary bytes to the version reply parser; no property of the result is checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VersionReply reply;
  ParseVersionReply(std::string(reinterpret_cast<const char*>(data), size), reply);
  return 0;
}
