// Finding NAL units in Annex B payloads.
#include <gtest/gtest.h>

#include <vector>

#include "nal_units.h"

namespace trl {
namespace {

// Splits Annex B byte streams with find_nal_unit and checks where each unit lies, then builds a
// decoder configuration from two parameter sets. Units are kept as offsets into the stream, so
// that expectations can be plain numbers. The scan feeds the position returned by one call into
// the next until no unit is found.
struct Found {
  int type;
  std::size_t begin;
  std::size_t length;
};

std::vector<Found> scan(const std::vector<uint8_t>& stream) {
  std::vector<Found> units;
  std::size_t offset = 0;
  std::size_t next = 0;
  while (const auto unit = find_nal_unit(stream, offset, next)) {
    units.push_back({unit->type, std::size_t(unit->bytes.data() - stream.data()), unit->bytes.size()});
    offset = next;
  }
  return units;
}

// The type is the low five bits of the byte after the start code: 0x67 & 0x1F = 7, and 0x65 gives
// 5. A unit begins behind its code, so at 3 after a short one and at 4 after a long one.
TEST(NalUnits, StartCodesOfBothSizesSplitTheStream) {
  const struct {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<std::tuple<int, std::size_t, std::size_t>> expected;  // type, begin, length
  } cases[] = {
      {"one slice after a short code", {0, 0, 1, 0x65, 0x88, 0x84}, {{5, 3, 3}}},
      {"parameter sets and a slice",
       {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 1, 0x68, 0xEE, 0, 0, 1, 0x41, 0x9A},
       {{7, 4, 4}, {8, 12, 2}, {1, 17, 2}}},
      {"no start code", {0x65, 0x88, 0x84, 0x00}, {}},
      {"a code in the last three bytes is not seen", {0, 0, 1, 0x65, 0x10, 0, 0, 1}, {{5, 3, 5}}},
      {"too short for any code", {0, 0, 1}, {}},
  };
  for (const auto& c : cases) {
    const auto units = scan(c.stream);
    ASSERT_EQ(units.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].type, std::get<0>(c.expected[i])) << c.name << " unit " << i;
      EXPECT_EQ(units[i].begin, std::get<1>(c.expected[i])) << c.name << " unit " << i;
      EXPECT_EQ(units[i].length, std::get<2>(c.expected[i])) << c.name << " unit " << i;
    }
  }
}

TEST(NalUnits, DecoderConfigurationCarriesProfileLevelAndBothSets) {
  const std::vector<uint8_t> sps = {0x67, 0x64, 0x00, 0x28, 0xAC};
  const std::vector<uint8_t> pps = {0x68, 0xEE, 0x3C};
  // Each set follows its length as two bytes, high byte first: 0, 5 for the SPS and 0, 3 for the
  // PPS. The bytes 0x64, 0x00, 0x28 near the front repeat the SPS bytes after its header.
  const std::vector<uint8_t> expected = {1,    0x64, 0x00, 0x28, 0xFF, 0xE1, 0,    5,    0x67, 0x64,
                                         0x00, 0x28, 0xAC, 1,    0,    3,    0x68, 0xEE, 0x3C};
  EXPECT_EQ(make_avc_config(sps, pps), expected);
}

}  // namespace
}  // namespace trl
