// The integrity trailer: "TAVO" and the digest text of everything before it, appended to
// a data file. Each function returns a tul_error code.
#pragma once

#include <cstdint>
#include <string>

namespace tul {

inline constexpr std::uint64_t kTrailerPieceSize = 32ull << 20;
inline constexpr int kTrailerWorkers = 5;

// 0 when the file's trailer matches its content, 28 when it does not, 27 without one.
// Checking opens the file read-only: it never creates or changes it.
int check_trailer(const char* path);
// Gives the file a trailer for its present content, replacing one it has.
int append_trailer(const char* path);
// Cuts the trailer off, leaving the content.
int clear_trailer(const char* path);

// The digest text of `length` bytes of an open file (at least one byte): the MD5 text of
// the content up to one piece, else the MD5 text of the pieces' MD5 texts in order.
int digest_text(int fd, std::uint64_t length, std::string& text);

}  // namespace tul
