// The wire format of the image-processing pipe: little-endian records without padding,
// UTF-16 paths (char16_t) and narrow texts NUL-terminated, unused bytes zero.
#pragma once

#include <jwapp/jwapp.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct IMG_PROCESS_REQUEST {
  char tag[8];  // "[OP]" or "[EX]"
  int32_t op;   // 0 to 4
  char16_t source[260];
  char16_t base[260];
  char16_t dest[1040];
  int32_t rect[4];  // left, top, right, bottom: op 2 only
  IMG_PROCESS_PARAM param;
  // Operation 4 only: the two halves of a spread.
  char16_t base1[260];
  char16_t base2[260];
  char16_t dest1[1040];
  char16_t dest2[1040];
};

struct IMG_PROCESS_REPLY {
  char tag[8];  // "[RE]"
  int32_t status;
  int32_t result;  // the page library's code when status is 0
  char text[260];
  uint8_t corners[36];  // op 1 only: int32, then four (x, y) float32 points
};

#pragma pack(pop)

static_assert(sizeof(IMG_PROCESS_PARAM) == 88);
static_assert(offsetof(IMG_PROCESS_REQUEST, op) == 8);
static_assert(offsetof(IMG_PROCESS_REQUEST, source) == 12);
static_assert(offsetof(IMG_PROCESS_REQUEST, base) == 532);
static_assert(offsetof(IMG_PROCESS_REQUEST, dest) == 1052);
static_assert(offsetof(IMG_PROCESS_REQUEST, rect) == 3132);
static_assert(offsetof(IMG_PROCESS_REQUEST, param) == 3148);
static_assert(offsetof(IMG_PROCESS_REQUEST, base1) == 3236);
static_assert(offsetof(IMG_PROCESS_REQUEST, base2) == 3756);
static_assert(offsetof(IMG_PROCESS_REQUEST, dest1) == 4276);
static_assert(offsetof(IMG_PROCESS_REQUEST, dest2) == 6356);
static_assert(sizeof(IMG_PROCESS_REQUEST) == 8436);
static_assert(offsetof(IMG_PROCESS_REPLY, status) == 8);
static_assert(offsetof(IMG_PROCESS_REPLY, result) == 12);
static_assert(offsetof(IMG_PROCESS_REPLY, text) == 16);
static_assert(offsetof(IMG_PROCESS_REPLY, corners) == 276);
static_assert(sizeof(IMG_PROCESS_REPLY) == 312);

namespace scanimgpro {

// A request of operations 0 to 3, and the exit request, ends before the spread's paths.
constexpr std::size_t kRequestSize = offsetof(IMG_PROCESS_REQUEST, base1);
constexpr std::size_t kSpreadRequestSize = sizeof(IMG_PROCESS_REQUEST);
constexpr std::size_t kReplySize = offsetof(IMG_PROCESS_REPLY, corners);
constexpr std::size_t kCornersReplySize = sizeof(IMG_PROCESS_REPLY);
// The most a client may write in one message.
constexpr std::size_t kMaxMessageSize = 0x40000;

constexpr char kTagProcess[] = "[OP]";
constexpr char kTagExit[] = "[EX]";
constexpr char kTagReply[] = "[RE]";

enum Operation : int32_t {
  OP_LOAD_MODEL4PO = 0,
  OP_CutSinglePage = 1,
  OP_CutImageByRect = 2,
  OP_UnfoldByEdge = 3,
  OP_UnfoldPage2HalfByEdge = 4,
};

enum Status : int32_t {
  kStatusOk = 0,
  kStatusUnknownError = 0x1000,
  kStatusBadHeader = 0x1001,
  kStatusBadOperation = 0x1002,
};

}  // namespace scanimgpro
