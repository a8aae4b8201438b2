// Texts handed over with a posted message: the poster allocates, the receiver frees.
#pragma once

#include <win/types.h>

#include <string>

// Posts a heap copy of text as wParam (asWParam) or lParam; frees it again when the post fails.
bool PostText(HWND window, UINT message, const std::u16string& text, bool asWParam);
// Takes over a posted text: copies and frees it; empty for none.
std::u16string TakePostedText(std::uintptr_t value);
