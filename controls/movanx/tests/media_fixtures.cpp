// Test media made with the ffmpeg tool.
#include "media_fixtures.h"


namespace movanx_test {

// Builds and runs the ffmpeg command lines for test media. make_media puts the quoted output path
// after the arguments and judges the outcome by whether the file exists.
std::filesystem::path make_media(const std::filesystem::path& file, const std::string& arguments) {
  trl_test::run_command("ffmpeg -nostdin -v error -y " + arguments + " '" + file.string() + "' 2>&1");
  return std::filesystem::exists(file) ? file : std::filesystem::path();
}

// The output name is left for make_media to append. The key frame distance equals fps, so 10
// pictures at 10 per second.
std::string test_pattern_arguments(int width, int height, int seconds, int fps) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string duration = std::to_string(seconds);
  return "-f lavfi -i testsrc2=size=" + size + ":rate=" + std::to_string(fps) + ":duration=" + duration +
         " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + duration +
         " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g " + std::to_string(fps) + " -c:a aac";
}

}  // namespace movanx_test
