// Finding NAL units by their start codes and building the avcC record from SPS and PPS.
#include "nal_units.h"

namespace trl {

namespace {

// Size of the start code at i (4 or 3), or 0. A code beginning in the last three bytes is not seen.
std::size_t start_code_at(std::span<const uint8_t> s, std::size_t i) {
  if (i + 4 > s.size()) return 0;
  if (s[i] != 0 || s[i + 1] != 0) return 0;
  if (s[i + 2] == 0 && s[i + 3] == 1) return 4;
  return s[i + 2] == 1 ? 3 : 0;
}

}  // namespace

std::optional<NalUnit> find_nal_unit(std::span<const uint8_t> stream, std::size_t offset, std::size_t& next_offset) {
  std::size_t begin = stream.size();
  for (std::size_t i = offset; i + 4 <= stream.size(); ++i) {
    if (const std::size_t code = start_code_at(stream, i)) {
      begin = i + code;
      break;
    }
  }
  if (begin >= stream.size()) {
    next_offset = stream.size();
    return std::nullopt;
  }
  std::size_t end = stream.size();
  for (std::size_t i = begin + 1; i + 4 <= stream.size(); ++i) {
    if (start_code_at(stream, i)) {
      end = i;
      break;
    }
  }
  next_offset = end;
  return NalUnit{stream[begin] & 0x1F, stream.subspan(begin, end - begin)};
}

std::vector<uint8_t> make_avc_config(std::span<const uint8_t> sps, std::span<const uint8_t> pps) {
  std::vector<uint8_t> config = {1, sps[1], sps[2], sps[3], 0xFF /* 4-byte lengths */, 0xE1 /* one SPS */};
  const auto append_unit = [&](std::span<const uint8_t> unit) {
    config.push_back(uint8_t(unit.size() >> 8));
    config.push_back(uint8_t(unit.size()));
    config.insert(config.end(), unit.begin(), unit.end());
  };
  append_unit(sps);
  config.push_back(1);  // one PPS
  append_unit(pps);
  return config;
}

}  // namespace trl
