// The dispatch of page requests to a recording page library.
#include "foundation/logger.h"
#include "page_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace scanimgpro {
namespace {

// What the fake library saw on its last call.
struct Seen {
  std::string call;
  // Room for the spread's five paths; calls with three leave the last two empty.
  std::u16string paths[5];
  int32_t quality = -1;
  int32_t rect[4] = {};
};
Seen seen;
// Returned by each fake, so a test that changes it must put it back to 0.
int fake_code = 0;

int fake_cut(const char16_t* s, const char16_t* b, const char16_t* d, const IMG_PROCESS_PARAM* p, PageCorners* c) {
  seen = {"cut", {s, b, d}, p->quality};
  c->Reserved = 7;
  c->Corners[2] = {12.5f, 40.0f};
  return fake_code;
}
int fake_rect(const char16_t* s, const char16_t* b, const char16_t* d, const int32_t* r, const IMG_PROCESS_PARAM* p) {
  seen = {"rect", {s, b, d}, p->quality};
  // Must follow the assignment above, which resets rect to zeros.
  std::memcpy(seen.rect, r, sizeof seen.rect);
  return fake_code;
}
int fake_unfold(const char16_t* s, const char16_t* b, const char16_t* d, const IMG_PROCESS_PARAM* p) {
  seen = {"unfold", {s, b, d}, p->quality};
  return fake_code;
}
int fake_spread(const char16_t* s, const char16_t* b1, const char16_t* b2, const char16_t* d1, const char16_t* d2,
                const IMG_PROCESS_PARAM* p) {
  seen = {"spread", {s, b1, b2, d1, d2}, p->quality};
  return fake_code;
}
// The release calls are null because DoOpWork makes neither of them.
const PageAlgorithms kFakes{fake_cut, fake_rect, fake_unfold, fake_spread, nullptr, nullptr};

// Copies no terminator: the field must be zeroed beforehand and longer than the text.
template <std::size_t N>
void put(char16_t (&field)[N], const std::u16string& text) {
  std::copy(text.begin(), text.end(), field);
}

// Each path gets its own text, so two swapped arguments show up as a mismatch.
IMG_PROCESS_REQUEST request_for(int32_t op, int32_t quality) {
  IMG_PROCESS_REQUEST request{};
  std::strcpy(request.tag, "[OP]");
  request.op = op;
  request.param.quality = quality;
  put(request.source, u"src");
  put(request.base, u"base");
  put(request.dest, u"dest");
  put(request.base1, u"b1");
  put(request.base2, u"b2");
  put(request.dest1, u"d1");
  put(request.dest2, u"d2");
  request.rect[0] = 1;
  request.rect[3] = 4;
  return request;
}

TEST(DoOpWork, PassesPathsInOrderAndQualityZeroAsEighty) {
  CLogger silent;
  // quality is what the client sends and passed_quality what the library must see: 0 arrives as
  // 80, while 65 and 90 arrive unchanged.
  struct Case {
    int32_t op;
    int32_t quality;
    const char* call;
    std::u16string paths[5];
    int32_t passed_quality;
  };
  const Case cases[] = {
      {OP_CutSinglePage, 0, "cut", {u"src", u"base", u"dest"}, 80},
      {OP_CutImageByRect, 65, "rect", {u"src", u"base", u"dest"}, 65},
      {OP_UnfoldByEdge, 0, "unfold", {u"src", u"base", u"dest"}, 80},
      {OP_UnfoldPage2HalfByEdge, 90, "spread", {u"src", u"b1", u"b2", u"d1", u"d2"}, 90},
  };
  for (const Case& c : cases) {
    // Clears the previous case, so a dispatch that calls nothing cannot pass on old values.
    seen = {};
    const IMG_PROCESS_REQUEST request = request_for(c.op, c.quality);
    PageCorners corners{};
    const OpOutcome outcome = DoOpWork(request, kFakes, silent, &corners);
    EXPECT_EQ(outcome.status, kStatusOk);
    EXPECT_EQ(seen.call, c.call);
    // Compares all five slots, so the three-path calls must also leave the last two empty.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen.paths[i], c.paths[i]) << c.call << " path " << i;
    EXPECT_EQ(seen.quality, c.passed_quality) << c.call;
    EXPECT_EQ(request.param.quality, c.quality) << "the request itself is left as it came";
  }
  EXPECT_EQ(seen.call, "spread");
}

TEST(DoOpWork, ReturnsTheLibraryCodeAndTheOutline) {
  CLogger silent;
  // A failing library code must come back as the result while the status stays OK, since the
  // operation itself was known.
  fake_code = 4;
  PageCorners corners{};
  const OpOutcome outcome = DoOpWork(request_for(OP_CutSinglePage, 70), kFakes, silent, &corners);
  // Reset before the checks, because the later call in this test expects 0.
  fake_code = 0;
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.result, 4);
  EXPECT_EQ(corners.Reserved, 7);
  EXPECT_FLOAT_EQ(corners.Corners[2].x, 12.5f);

  seen = {};
  // Operation 2 takes no outline, so null is allowed here. Checking the first and last rectangle
  // values shows that the array arrives whole and in order.
  EXPECT_EQ(DoOpWork(request_for(OP_CutImageByRect, 70), kFakes, silent, nullptr).result, 0);
  EXPECT_EQ(seen.rect[0], 1);
  EXPECT_EQ(seen.rect[3], 4);
}

TEST(DoOpWork, LoadModelAndUnknownOperationsCallNothing) {
  CLogger silent;
  seen = {};
  EXPECT_EQ(DoOpWork(request_for(OP_LOAD_MODEL4PO, 0), kFakes, silent, nullptr).status, kStatusOk);
  // 7 lies above the highest operation, so the switch falls to its default.
  const OpOutcome unknown = DoOpWork(request_for(7, 0), kFakes, silent, nullptr);
  EXPECT_EQ(unknown.status, kStatusBadOperation);
  // Still empty after both requests: loading the model only logs, and the unknown operation is
  // refused before a library call.
  EXPECT_EQ(seen.call, "");
}

}  // namespace
}  // namespace scanimgpro
