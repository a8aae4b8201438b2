// Parsing requests and making replies at the wire format's sizes.
#include "reply.h"
#include "request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace scanimgpro {
namespace {

// Checks requests and replies against sizes written as plain numbers, so a changed size constant
// fails here instead of moving the expectation with it. The helpers build a record and cut or pad
// it to a chosen length, which lets the tables send messages that are too short, too long or
// wrongly filled. Replies are copied back into a record and compared field by field.
std::vector<std::byte> message_of(const IMG_PROCESS_REQUEST& record, std::size_t size) {
  const auto* first = reinterpret_cast<const std::byte*>(&record);
  std::vector<std::byte> bytes(first, first + std::min(size, sizeof record));
  bytes.resize(size);
  return bytes;
}

IMG_PROCESS_REQUEST record_with(const char* tag, int32_t op) {
  IMG_PROCESS_REQUEST record{};
  // Copies no terminator; the zeroed record supplies it, as "[OP]" fills 4 of the 8 bytes.
  std::memcpy(record.tag, tag, std::min(std::strlen(tag), sizeof record.tag));
  record.op = op;
  std::u16string source = u"/pages/IMG_0001.jpg";
  std::copy(source.begin(), source.end(), record.source);
  return record;
}

TEST(ParseRequest, AcceptsEachOperationAtItsSize) {
  // Only the spread uses the long form; loading the model still needs a full 3236-byte message.
  for (int32_t op = OP_LOAD_MODEL4PO; op <= OP_UnfoldPage2HalfByEdge; ++op) {
    const std::size_t size = op == OP_UnfoldPage2HalfByEdge ? 8436 : 3236;
    const Request request = parse_request(message_of(record_with("[OP]", op), size));
    EXPECT_EQ(request.kind, Request::Kind::process) << "op " << op;
    EXPECT_EQ(request.record.op, op);
    EXPECT_EQ(std::u16string(request.record.source), u"/pages/IMG_0001.jpg");
  }
  EXPECT_EQ(parse_request(message_of(record_with("[EX]", 0), 3236)).kind, Request::Kind::exit);
}

TEST(ParseRequest, RefusesMalformedMessagesWithTheirStatus) {
  // Fills the whole field, leaving no terminator. The size is right in this case, so only the path
  // check can refuse it.
  auto unterminated = record_with("[OP]", OP_CutSinglePage);
  std::fill(std::begin(unterminated.dest), std::end(unterminated.dest), u'a');
  // dest2 is the last path checked, and only for the spread, so this covers the far end of that
  // chain.
  auto unterminated_half = record_with("[OP]", OP_UnfoldPage2HalfByEdge);
  std::fill(std::begin(unterminated_half.dest2), std::end(unterminated_half.dest2), u'a');
  IMG_PROCESS_REQUEST unterminated_tag = record_with("[OP]", 1);
  // Eight characters with no zero among them: the tag check must stop at the field's end.
  std::memset(unterminated_tag.tag, 'X', sizeof unterminated_tag.tag);

  struct Case {
    const char* name;
    IMG_PROCESS_REQUEST record;
    std::size_t size;
    int32_t status;
  };
  // The statuses follow the order of the checks. Five bytes are fewer than the 8-byte tag and give
  // a bad header; ten hold the tag but not all of op and give an unknown error; op 7 is refused
  // before its size matters. 3235 and 3237 lie one byte to either side of the exact 3236.
  const Case cases[] = {
      {"empty", record_with("[OP]", 1), 0, kStatusBadHeader},
      {"shorter than the tag", record_with("[OP]", 1), 5, kStatusBadHeader},
      {"bad tag", record_with("[XX]", 1), 3236, kStatusBadHeader},
      {"tag without terminator", unterminated_tag, 3236, kStatusBadHeader},
      {"tag cut before op", record_with("[OP]", 1), 10, kStatusUnknownError},
      {"op 7", record_with("[OP]", 7), 3236, kStatusBadOperation},
      {"negative op", record_with("[OP]", -1), 3236, kStatusBadOperation},
      {"short op 1", record_with("[OP]", 1), 3235, kStatusUnknownError},
      {"long op 1", record_with("[OP]", 1), 3237, kStatusUnknownError},
      {"op 4 at the short size", record_with("[OP]", 4), 3236, kStatusUnknownError},
      {"op 2 at the long size", record_with("[OP]", 2), 8436, kStatusUnknownError},
      {"unterminated dest", unterminated, 3236, kStatusUnknownError},
      {"unterminated second half", unterminated_half, 8436, kStatusUnknownError},
      {"short exit", record_with("[EX]", 0), 100, kStatusUnknownError},
  };
  for (const Case& c : cases) {
    const Request request = parse_request(message_of(c.record, c.size));
    EXPECT_EQ(request.kind, Request::Kind::invalid) << c.name;
    EXPECT_EQ(request.status, c.status) << c.name;
  }
}

TEST(MakeReply, CarriesTagStatusTextAndOutline) {
  uint8_t corners[36];
  // Values 1 to 36 are all nonzero, so a missing or shifted outline cannot pass for the right one.
  for (std::size_t i = 0; i < sizeof corners; ++i) corners[i] = static_cast<uint8_t>(i + 1);

  struct Case {
    int32_t status;
    int32_t result;
    bool with_corners;
    std::size_t size;
    const char* text;
    int32_t expected_result;
    bool expect_corners;
  };
  // The 9 passed with a failing status must come back as 0. The last case keeps the 312-byte size
  // but expects a zero outline, as size and content are decided separately.
  const Case cases[] = {
      {kStatusOk, 4, true, 312, "OK", 4, true},
      {kStatusOk, 0, false, 276, "OK", 0, false},
      {kStatusBadHeader, 9, false, 276, "Error Request Header", 0, false},
      {kStatusBadOperation, 9, false, 276, "Error Op Request Header", 0, false},
      {kStatusUnknownError, 9, true, 312, "Unknown error", 0, false},
  };
  for (const Case& c : cases) {
    const auto bytes = make_reply(c.status, c.result, corners, c.with_corners);
    // Stops the test on a wrong size, because the copy below trusts it to fit the record.
    ASSERT_EQ(bytes.size(), c.size);
    IMG_PROCESS_REPLY reply{};
    std::memcpy(&reply, bytes.data(), bytes.size());
    EXPECT_STREQ(reply.tag, "[RE]");
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.result, c.expected_result);
    EXPECT_STREQ(reply.text, c.text);
    // The short form carries no outline bytes, so there is nothing to compare.
    if (c.with_corners) {
      const uint8_t zero[36] = {};
      EXPECT_EQ(std::memcmp(reply.corners, c.expect_corners ? corners : zero, 36), 0) << c.text;
    }
  }
}

}  // namespace
}  // namespace scanimgpro
