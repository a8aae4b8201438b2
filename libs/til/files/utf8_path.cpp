// UTF-16 paths turned into the UTF-8 the file libraries take.
#include "utf8_path.h"

#include "failure.h"

#include <win/text.h>

namespace til {

std::string utf8_path(const char16_t* path) {
  require(path != nullptr, TIL_ERROR_UNICODE_TO_UTF8);
  return win::utf16_to_utf8(path);
}

}  // namespace til
