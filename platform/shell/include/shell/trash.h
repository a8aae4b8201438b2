// The desktop's Trash (the freedesktop Trash in the user's data folder or on the file's volume).
#pragma once

#include <string_view>

namespace shell {

// Moves a file or folder to the Trash, where the file manager can restore it. False, with the
// file left where it was, when it cannot go there (missing, no right to move it, no Trash on
// its volume): the caller never falls back to deleting it for good.
bool MoveToTrash(std::u16string_view path);

}  // namespace shell
