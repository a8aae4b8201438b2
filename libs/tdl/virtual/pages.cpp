// The page pictures the virtual camera shows, prepared once per video mode as ready-made frames.
#include "virtual/pages.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

namespace tdl::virtualcam {
namespace {

// Grey level of the area around a page that does not fill the frame.
constexpr uint8_t kDeskShade = 48;

// A white sheet with grey lines of "text", for a folder that holds no pictures.
Picture drawn_page() {
  Picture page{1700, 2200, std::vector<uint8_t>(size_t(1700) * 2200 * 3, 250)};
  // Thirty bars, each 22 rows high, with a margin of 180 pixels on both sides.
  for (int y = 200; y < 2000; y += 60)
    for (int row = y; row < y + 22; ++row)
      std::fill_n(page.rgb.begin() + (size_t(row) * 1700 + 180) * 3, (1700 - 360) * 3, uint8_t(70));
  return page;
}

// Scales the page into the frame with nearest-neighbour sampling, centred, aspect kept.
std::vector<uint8_t> lay_on_desk(const Picture& page, Size size) {
  std::vector<uint8_t> rgb(size_t(size.width) * size_t(size.height) * 3, kDeskShade);
  // The smaller ratio makes the whole page fit. A 1700 x 2200 page in a 1920 x 1080 frame scales
  // by about 0.49 to a width of 834, which leaves 543 pixels on each side.
  double scale = std::min(double(size.width) / page.width, double(size.height) / page.height);
  // At least one pixel, as a very narrow page could otherwise round to nothing.
  int width = std::max(1, int(page.width * scale));
  int height = std::max(1, int(page.height * scale));
  int left = (size.width - width) / 2;
  int top = (size.height - height) / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source =
        page.rgb.data() + size_t(std::min(page.height - 1, int(y / scale))) * size_t(page.width) * 3;
    uint8_t* target = rgb.data() + (size_t(top + y) * size_t(size.width) + size_t(left)) * 3;
    for (int x = 0; x < width; ++x)
      std::copy_n(source + size_t(std::min(page.width - 1, int(x / scale))) * 3, 3, target + size_t(x) * 3);
  }
  return rgb;
}

uint8_t clamp_byte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// BT.601 studio range, the way UVC cameras send YUY2.
std::string to_yuy2(const std::vector<uint8_t>& rgb, Size size) {
  std::string frame(size_t(size.width) * size_t(size.height) * 2, '\0');
  // White gives ((220 * 255 + 128) >> 8) + 16 = 235, and black gives 16.
  auto luma = [](const uint8_t* p) { return clamp_byte(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16); };
  // Two pixels share one pair of colour values. Pairs run through the whole buffer without regard
  // to rows, so the width has to be even for both to lie side by side.
  for (size_t pixel = 0; pixel + 1 < rgb.size() / 3; pixel += 2) {
    const uint8_t* a = &rgb[pixel * 3];
    const uint8_t* b = a + 3;
    // Colour is averaged over the pair, while each pixel keeps its own luma. The bytes go out as
    // Y, U, Y, V.
    int r = (a[0] + b[0]) / 2, g = (a[1] + b[1]) / 2, bl = (a[2] + b[2]) / 2;
    frame[pixel * 2] = char(luma(a));
    frame[pixel * 2 + 1] = char(clamp_byte(((-38 * r - 74 * g + 112 * bl + 128) >> 8) + 128));
    frame[pixel * 2 + 2] = char(luma(b));
    frame[pixel * 2 + 3] = char(clamp_byte(((112 * r - 94 * g - 18 * bl + 128) >> 8) + 128));
  }
  return frame;
}

// Anything but MJPG becomes YUY2; make_reel() has turned other formats away before this.
Status render_frame(const Picture& page, uint32_t fourcc, Size size, std::string& frame) {
  std::vector<uint8_t> rgb = lay_on_desk(page, size);
  if (fourcc == kFourccMjpg) return encode_jpeg(rgb, size, frame);
  frame = to_yuy2(rgb, size);
  return 0;
}

// A file that cannot be opened reads as empty, which decode_jpeg() then rejects.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Every ".jpg" or ".jpeg" in the folder, by name.
std::vector<std::filesystem::path> picture_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, an unreadable folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file(error) && (extension == ".jpg" || extension == ".jpeg")) files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting fixes the play order. It compares text: page10.jpg
  // comes before page2.jpg.
  std::sort(files.begin(), files.end());
  return files;
}

// A JPEG the camera can send unchanged: the frame's size, in the colours an MJPG stream carries.
bool is_ready_frame(const std::string& bytes, Size size) {
  TurboJpeg decoder(tjInitDecompress(), tjDestroy);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  return decoder &&
         tjDecompressHeader3(decoder.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                             (unsigned long)bytes.size(), &width, &height, &subsampling, &colorspace) == 0 &&
         Size{width, height} == size && colorspace == TJCS_YCbCr;
}

// The frame of one picture file; false when the file is missing or no picture.
bool frame_of_file(const std::filesystem::path& file, uint32_t fourcc, Size size, std::string& frame) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  std::string bytes = read_file(file);
  // Sending the file's own bytes avoids the loss of a second encoding. Other pictures are decoded
  // and laid out anew.
  if (fourcc == kFourccMjpg && is_ready_frame(bytes, size)) {
    frame = std::move(bytes);
    return true;
  }
  std::optional<Picture> picture = decode_jpeg(bytes);
  return picture && render_frame(*picture, fourcc, size, frame) == 0;
}

}  // namespace

// Needs a reel with at least one frame, which make_reel() provides. The list repeats, and a
// picture's end time belongs to the next one: with ends of 2000 and 5000, 7000 wraps to 2000 and
// shows the second.
const std::string& Reel::frame_at(int64_t elapsed_ms) const {
  int64_t at = ends.back() > 0 ? elapsed_ms % ends.back() : 0;
  size_t index = size_t(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
  // When the total length is 0 the search runs past the end, and this picks the last frame.
  return frames[std::min(index, frames.size() - 1)];
}

// Stays on the caller's unwrapped time: with ends of 2000 and 5000, 7500 is 2500 into the second
// round, so the answer is 10000. A list without length returns the time unchanged.
int64_t Reel::next_start(int64_t elapsed_ms) const {
  const int64_t length = ends.back();
  if (length <= 0) return elapsed_ms;
  const int64_t at = elapsed_ms % length;
  return elapsed_ms - at + *std::upper_bound(ends.begin(), ends.end(), at);
}

// A subfolder named after the size, such as 1920x1080, takes precedence over the folder itself.
std::filesystem::path pictures_folder(const std::filesystem::path& folder, Size size) {
  std::filesystem::path own = folder / (std::to_string(size.width) + "x" + std::to_string(size.height));
  std::error_code error;
  return std::filesystem::is_directory(own, error) ? own : folder;
}

Status make_reel(const std::filesystem::path& folder, const VirtualScript& script, uint32_t fourcc, Size size,
                 Reel& reel) {
  if (fourcc != kFourccMjpg && fourcc != kFourccYuy2) return EINVAL;
  const std::filesystem::path source = pictures_folder(folder, size);
  std::vector<Showing> showings = script.show;
  // Without a scripted list, each picture in the folder is shown once per round, for the same
  // time.
  if (showings.empty())
    for (const auto& file : picture_files(source)) showings.push_back({file.filename().string(), script.page_ms});
  reel = Reel{};
  int64_t end = 0;
  for (const Showing& showing : showings) {
    std::string frame;
    // A picture that cannot be used is left out along with its time, so it leaves no gap.
    if (!frame_of_file(source / showing.picture, fourcc, size, frame)) continue;
    reel.frames.push_back(std::move(frame));
    // Ends are running totals: showings of 2000 and 3000 ms give 2000 and 5000.
    reel.ends.push_back(end += showing.ms);
  }
  // With no usable picture, the drawn page becomes the only frame, so a successful reel is never
  // empty.
  if (!reel.frames.empty()) return 0;
  std::string frame;
  if (Status status = render_frame(drawn_page(), fourcc, size, frame)) return status;
  reel.frames.push_back(std::move(frame));
  reel.ends.push_back(script.page_ms);
  return 0;
}

}  // namespace tdl::virtualcam
