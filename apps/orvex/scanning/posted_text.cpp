// Texts handed over with a posted message.
#include "scanning/posted_text.h"

#include <win/messages.h>

#include <cstring>
#include <memory>

// Passes a string through a window message as a raw pointer to a heap copy; PostText gives the
// copy up only once the message is posted.
bool PostText(HWND window, UINT message, const std::u16string& text, bool asWParam) {
  auto copy = std::make_unique<char16_t[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  const auto value = reinterpret_cast<std::uintptr_t>(copy.get());
  const bool posted = asWParam ? win::post_message(window, message, static_cast<WPARAM>(value), 0)
                               : win::post_message(window, message, 0, static_cast<LPARAM>(value));
  if (posted) copy.release();
  return posted;
}

// Call it once for each message, because the buffer is freed on return.
std::u16string TakePostedText(std::uintptr_t value) {
  std::unique_ptr<char16_t[]> text(reinterpret_cast<char16_t*>(value));
  return text ? std::u16string(text.get()) : std::u16string();
}
