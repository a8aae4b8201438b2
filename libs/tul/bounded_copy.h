// Bounded copy and append into a fixed buffer of `count` units, terminator included;
// the result is always terminated and a text that does not fit is cut.
#pragma once

namespace tul {

template <typename Unit>
void bounded_copy(Unit* dst, int count, const Unit* src) {
  if (dst == nullptr || src == nullptr || count < 1) {
    return;
  }
  dst[count - 1] = 0;
  for (int i = 0; i < count - 1; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) {
      break;
    }
  }
}

template <typename Unit>
void bounded_append(Unit* dst, int count, const Unit* src) {
  if (dst == nullptr || src == nullptr || count < 1) {
    return;
  }
  dst[count - 1] = 0;
  int pos = 0;
  while (dst[pos] != 0) {
    ++pos;
  }
  for (const Unit* next = src; pos < count - 1; ++pos, ++next) {
    dst[pos] = *next;
    if (*next == 0) {
      break;
    }
  }
}

}  // namespace tul
