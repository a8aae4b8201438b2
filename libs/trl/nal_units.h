// Annex B byte streams: finding NAL units and the avcC record of an MP4 H.264 track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trl {

enum NalType : int {
  nal_slice_first = 1,
  nal_slice_last = 5,
  nal_sps = 7,
  nal_pps = 8
};

struct NalUnit {
  int type;                        // header byte & 0x1F
  std::span<const uint8_t> bytes;  // from the header byte, start code removed
};

// The first unit at or after offset, or none when no start code follows. next_offset is where the
// scan for the following unit begins (the start code that ended this one).
std::optional<NalUnit> find_nal_unit(std::span<const uint8_t> stream, std::size_t offset, std::size_t& next_offset);

// The decoder configuration of an H.264 track from its first sequence and picture parameter sets.
std::vector<uint8_t> make_avc_config(std::span<const uint8_t> sps, std::span<const uint8_t> pps);

}  // namespace trl
