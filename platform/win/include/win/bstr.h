// BSTR: UTF-16 text whose byte length is stored in the four bytes before the first
// character and which ends with a NUL as well. Libraries hand BSTRs to each other across
// window messages; the receiver frees them with free_bstr().
#pragma once

#include <string_view>

#include <win/types.h>

namespace win {

// NULL when memory runs out.
BSTR alloc_bstr(std::u16string_view text);
// Frees a BSTR made by alloc_bstr(); NULL is allowed.
void free_bstr(BSTR text);
// Characters before the terminating NUL's slot (embedded NULs count); 0 for NULL.
UINT bstr_length(BSTR text);
std::u16string_view bstr_view(BSTR text);

}  // namespace win
