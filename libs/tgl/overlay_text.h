// The string an overlay text record draws: its text, then the time stamp when asked for.
#pragma once

#include <string>

#include <tgl/tgl.h>

namespace tgl {

// At most this many characters are drawn from one record.
inline constexpr std::size_t kMaxDrawnChars = 127;

bool is_drawn(const TGL_TEXT* text);
std::u16string compose_overlay_text(const TGL_TEXT& text);

}  // namespace tgl
