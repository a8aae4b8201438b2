// GUIDs as the system writes them: "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <win/types.h>

namespace win {

// A new random (version 4) GUID; nothing when the system has no randomness to give.
std::optional<GUID> new_guid();
// Upper-case hexadecimal, no braces, 36 characters.
std::string guid_to_text(const GUID& guid);
// Reads that form, with or without surrounding braces, in either case.
std::optional<GUID> guid_from_text(std::string_view text);

}  // namespace win
