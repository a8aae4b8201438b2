// The form encoding of request values: what every web request of the program sends its values in.
#pragma once

#include <string>

// Form encoding of bytes: letters, digits and "-_.~" kept, blank as "+", others "%XX".
std::string& UrlEncode(std::string& out, const std::string& text);
char HexDigitChar(int value);
