// Reading recordings back with the FFmpeg command-line tools, independent of the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace trl_test {

// Standard output of a command line (built only from paths the tests made).
std::string run_command(const std::string& command);

// Fields of the first stream of a kind ('v' or 'a'), by ffprobe's key names; empty without one.
std::map<std::string, std::string> probe_stream(const std::filesystem::path& file, char kind);

struct PacketTimes {
  int64_t pts;
  int64_t duration;
};
std::vector<PacketTimes> probe_packets(const std::filesystem::path& file, char kind);

// What ffmpeg reports while decoding the whole file; empty for a clean file.
std::string decode_errors(const std::filesystem::path& file);

// The audio track decoded to interleaved 16-bit samples, as a player would output them.
std::vector<int16_t> decoded_audio(const std::filesystem::path& file);

// One decoded video frame as RGB rows without padding.
std::vector<uint8_t> decoded_frame_rgb(const std::filesystem::path& file, int index);

}  // namespace trl_test
