// Library blocks, text conversions, bounded copies and system queries.
#include <tul/tul.h>

#include <win/guid.h>
#include <win/processor.h>
#include <win/text.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <string>

#include "block_heap.h"
#include "bounded_copy.h"
#include "system_query.h"
#include "text_blocks.h"

namespace {

// Runs one conversion on a terminated input; NULL for a NULL or over-long input.
template <typename Output, typename Input, typename Convert, typename MakeBlock>
Output* convert_text(const Input* text, Convert convert, MakeBlock make_block) {
  if (text == nullptr) {
    return nullptr;
  }
  const int length = tul::bounded_length(text);
  if (length < 0) {
    return nullptr;
  }
  try {
    return make_block(convert({text, static_cast<std::size_t>(length)}));
  } catch (const std::exception&) {
    return nullptr;  // out of memory, or no converter for the locale's encoding
  }
}

}  // namespace

void* TUL_Alloc(int size) { return size < 0 ? nullptr : tul::allocate_block(static_cast<std::size_t>(size)); }

void TUL_Free(void* block) { tul::release_block(block); }

char16_t* TUL_UTF8_To_UNICODE(const char* text) {
  return convert_text<char16_t>(text, win::utf8_to_utf16, tul::wide_block);
}

char* TUL_UNICODE_To_UTF8(const char16_t* text) {
  return convert_text<char>(text, win::utf16_to_utf8, tul::narrow_block);
}

char* TUL_UNICODE_To_ANSI(const char16_t* text) {
  return convert_text<char>(text, win::utf16_to_narrow, tul::narrow_block);
}

char16_t* TUL_ANSI_To_UNICODE(const char* text) {
  return convert_text<char16_t>(text, win::narrow_to_utf16, tul::wide_block);
}

char* TUL_UTF8_To_ANSI(const char* text) { return convert_text<char>(text, win::utf8_to_narrow, tul::narrow_block); }

char* TUL_ANSI_To_UTF8(const char* text) { return convert_text<char>(text, win::narrow_to_utf8, tul::narrow_block); }

void TUL_WCSCOPY(char16_t* dst, int count, const char16_t* src) { tul::bounded_copy(dst, count, src); }
void TUL_STRCOPY(char* dst, int count, const char* src) { tul::bounded_copy(dst, count, src); }
void TUL_WCSCAT(char16_t* dst, int count, const char16_t* src) { tul::bounded_append(dst, count, src); }
void TUL_STRCAT(char* dst, int count, const char* src) { tul::bounded_append(dst, count, src); }

int TUL_GetCPUType() { return tul::cpu_type_from_brand(win::processor_brand()); }

// Callers pick older interfaces only for the oldest Windows releases; report the newest
// class so that no caller ever takes such a path here.
int TUL_GetWINType() { return 7; }

int TUL_GenerateGUID(char16_t* buf) {
  if (buf == nullptr) {
    return -EFAULT;
  }
  const std::optional<GUID> guid = win::new_guid();
  if (!guid) {
    return errno > 0 ? -errno : -EIO;  // buf stays as it was
  }
  const std::string text = win::guid_to_text(*guid);
  std::copy(text.begin(), text.end(), buf);
  buf[text.size()] = 0;
  return static_cast<int>(text.size());
}
