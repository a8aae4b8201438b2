// The program's one reading of JSON that comes from outside: the online services' replies and
// the account pages' commands. The parse is bounded in size and depth and never recursive, so a
// hostile text (150,000 "[" in a row, a reply of gigabytes) fails the parse instead of the stack
// or the memory.
#pragma once

#include <cstddef>
#include <string_view>

#include <rapidjson/document.h>

// A service reply is a few members; the account pages' commands carry a picture at most.
inline constexpr std::size_t kServiceJsonMaxBytes = 8u << 20;
// No reply or command nests more than a handful of levels.
inline constexpr unsigned kServiceJsonMaxDepth = 64;

// Parses text as one JSON value into document. False, and the document then holds null, when the
// text is longer than kServiceJsonMaxBytes, nests arrays and objects deeper than
// kServiceJsonMaxDepth, is not valid UTF-8 or is not exactly one JSON value.
bool ParseServiceJson(std::string_view text, rapidjson::Document& document);
