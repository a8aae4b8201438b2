#include "utf8_path.h"

#include "failure.h"

#include <tul/tul.h>

#include <memory>

namespace til {

std::string utf8_path(const char16_t* path) {
  const std::unique_ptr<char, decltype(&TUL_Free)> converted(TUL_UNICODE_To_UTF8(path), &TUL_Free);
  require(converted != nullptr, TIL_ERROR_UNICODE_TO_UTF8);
  return converted.get();
}

}  // namespace til
