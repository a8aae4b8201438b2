// Composing an overlay text record's string: its text and the time stamp in the chosen format.
#include "overlay_text.h"

#include <cstdio>

namespace tgl {

// Tells whether a record is drawn and builds its string from text and time stamp. The null test
// belongs before compose_overlay_text, which takes a reference.
bool is_drawn(const TGL_TEXT* text) { return text != nullptr && text->inUse != 0; }

namespace {

std::u16string format_stamp(const SYSTEMTIME& t, int format) {
  char buffer[64];
  switch (format) {
    case 0:
      std::snprintf(buffer, sizeof buffer, " %04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond);
      break;
    case 1:
      std::snprintf(buffer, sizeof buffer, " %02d/%02d/%04d %02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour,
                    t.wMinute, t.wSecond);
      break;
    case 2:
      std::snprintf(buffer, sizeof buffer, " %02d/%02d/%04d %02d:%02d:%02d", t.wDay, t.wMonth, t.wYear, t.wHour,
                    t.wMinute, t.wSecond);
      break;
    // An unknown format adds nothing, not even the leading space that parts stamp from text.
    default: return {};
  }
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

std::u16string compose_overlay_text(const TGL_TEXT& text) {
  // The scan is bounded by the array, so a text without a terminator is still read correctly.
  std::size_t length = 0;
  while (length < std::size(text.text) && text.text[length] != 0) ++length;
  std::u16string drawn(text.text, length);
  if (text.timestamp == 1) drawn += format_stamp(text.stamp, text.timestampFormat);
  // A stamp with a four-digit year has 20 characters; after 120 characters of text only its first
  // 7 remain.
  if (drawn.size() > kMaxDrawnChars) drawn.resize(kMaxDrawnChars);
  return drawn;
}

}  // namespace tgl
