// Running ffprobe and ffmpeg on a recording: its streams, packet times, decode errors and audio samples.
#include "media_probe.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace trl_test {

namespace {

// Runs ffprobe and ffmpeg through the shell and turns their output into values that tests can
// compare. Each reader builds a command line, passes it to run_command and parses the text or raw
// bytes that come back. Exit codes are not looked at, so a failing tool shows up as empty or short
// output. Paths are put in single quotes and must not contain one themselves.
std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

std::string stream_selector(char kind) { return std::string(" -select_streams ") + kind + ":0"; }

}  // namespace

std::string run_command(const std::string& command) {
  // The deleter closes the pipe and waits for the command on every way out, and it is not called
  // for a null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string output;
  char buffer[65536];
  std::size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, count);
  return output;
}

std::map<std::string, std::string> probe_stream(const std::filesystem::path& file, char kind) {
  std::istringstream lines(
      run_command("ffprobe -v error" + stream_selector(kind) + " -show_streams -of default=nw=1 " + quoted(file)));
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(lines, line);) {
    if (const auto equals = line.find('='); equals != std::string::npos) {
      // The line is split at its first equals sign, so a value may contain more of them. When a
      // key repeats, emplace keeps the first value.
      fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return fields;
}

std::vector<PacketTimes> probe_packets(const std::filesystem::path& file, char kind) {
  std::istringstream lines(run_command("ffprobe -v error" + stream_selector(kind) +
                                       " -show_entries packet=pts,duration -of csv=p=0 " + quoted(file)));
  std::vector<PacketTimes> packets;
  for (std::string line; std::getline(lines, line);) {
    PacketTimes times{};
    // A line has to give both numbers; one with N/A for a time adds no packet.
    if (std::sscanf(line.c_str(), "%ld,%ld", &times.pts, &times.duration) == 2) packets.push_back(times);
  }
  return packets;
}

std::string decode_errors(const std::filesystem::path& file) {
  // ffmpeg writes its messages to stderr, which the redirection folds into the output being read.
  // The null format discards the decoded media.
  return run_command("ffmpeg -nostdin -v error -i " + quoted(file) + " -f null - 2>&1");
}

std::vector<int16_t> decoded_audio(const std::filesystem::path& file) {
  const std::string pcm =
      run_command("ffmpeg -nostdin -v error -i " + quoted(file) + " -map 0:a:0 -f s16le -acodec pcm_s16le -");
  // An odd trailing byte is cut off: 5 bytes give 2 samples.
  std::vector<int16_t> samples(pcm.size() / 2);
  std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
  return samples;
}

std::vector<uint8_t> decoded_frame_rgb(const std::filesystem::path& file, int index) {
  // The comma inside eq() needs a backslash, as a bare one would separate two filters, and the
  // single quotes keep that backslash from the shell. Frames count from 0.
  const std::string rgb =
      run_command("ffmpeg -nostdin -v error -i " + quoted(file) + " -map 0:v:0 -vf 'select=eq(n\\," +
                  std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  return {rgb.begin(), rgb.end()};
}

}  // namespace trl_test
