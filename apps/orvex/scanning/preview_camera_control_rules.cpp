// Camera sizes by model, the recording frame and the recording progress text.
#include "scanning/preview_camera_control_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "foundation/public_data.h"

namespace {

// Works out camera sizes, the visible recording area, the progress text and barcode texts from
// plain values, with no window or device. CameraSizesFor looks a resolution up in a fixed table,
// falls back to computing a 4:3 size, and derives the rescale factor from the result. The other
// functions stand alone and share no changing state.
struct Size {
  int width;
  int height;
};

// Models of a row that are opened at another size. Our device files name no such model.
struct AlternativeOpen {
  std::vector<std::u16string> models;
  Size open;
};

// A row matches on resolution and family; alternatives replace the open size alone, never the grab
// size.
struct SizeRow {
  int resolution;
  int family;  // 0: any family
  Size grab;
  Size open;
  std::vector<AlternativeOpen> alternatives;
};

// Order matters, as the first matching row wins: the 1200 row for family 8 must stay above the
// 1200 row for any family, or it would never be reached.
const std::vector<SizeRow>& size_rows() {
  static const std::vector<SizeRow> rows = {
      {500, 0, {2592, 1944}, {2592, 1944}, {}},
      {800, 0, {3264, 2448}, {3264, 2448}, {{{}, {2592, 1944}}}},
      {1000, 0, {3672, 2754}, {3264, 2448}, {{{}, {2592, 1944}}}},
      {1200, 8, {4000, 3000}, {4000, 3000}, {{{}, {3264, 2448}}}},
      {1200, 0, {4032, 3024}, {3264, 2448}, {}},
      {1300, 0, {4160, 3120}, {4160, 3120}, {}},
      {1400, 0, {4320, 3240}, {4320, 3240}, {}},
      {1500, 0, {4480, 3360}, {3264, 2448}, {}},
      {1600, 0, {4608, 3456}, {4608, 3456}, {{{}, {3264, 2448}}, {{}, {4000, 3000}}}},
      {1800, 0, {4896, 3672}, {4608, 3456}, {{{}, {4000, 3000}}}},
      {2000, 0, {5248, 3936}, {4608, 3456}, {}},
      {2200, 0, {5440, 4080}, {4608, 3456}, {}},
      {2400, 0, {5696, 4272}, {4608, 3456}, {}},
      {2600, 0, {5888, 4416}, {3264, 2448}, {}},
  };
  return rows;
}

constexpr Size kDefaultOpen{2592, 1944};
constexpr int kMaxBarcodeBytes = 1025;

}  // namespace

// For 1000 the table gives grab 3672x2754 and open 3264x2448, so the scale is 3672 / 3264 = 1.125.
CameraSizes CameraSizesFor(int resolution, int family, const std::u16string& modelCode) {
  Size grab{};
  Size open = kDefaultOpen;
  const auto& rows = size_rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const SizeRow& candidate) {
    return candidate.resolution == resolution && (candidate.family == 0 || candidate.family == family);
  });
  if (row != rows.end()) {
    grab = row->grab;
    open = row->open;
    // The loop does not stop at a match, so the last alternative naming the model decides.
    for (const AlternativeOpen& alternative : row->alternatives) {
      if (std::find(alternative.models.begin(), alternative.models.end(), modelCode) != alternative.models.end())
        open = alternative.open;
    }
  } else if (resolution <= 0) {
    // A device file without a usable resolution: the default size, nothing rescaled.
    grab = kDefaultOpen;
  } else {
    // Widened before multiplying, since an int would overflow for resolutions above 214,748.
    const long long pixels = static_cast<long long>(resolution) * 10000;
    // For a 4:3 image the height is the root of three quarters of the pixels. An unlisted 300
    // gives 3,000,000 pixels, height 1500 and width 2000.
    grab.height = static_cast<int>(std::sqrt(static_cast<double>(pixels / 4 * 3)));
    grab.width = grab.height > 0 ? static_cast<int>(static_cast<float>(pixels) / static_cast<float>(grab.height)) : 0;
  }
  const float scale = grab.width == open.width ? 1.0f : static_cast<float>(grab.width) / static_cast<float>(open.width);
  return {grab.width, grab.height, open.width, open.height, scale};
}

RECT RecordingFrame(RECT rc, int recordWidth) {
  const bool wide = recordWidth == 1920;
  const double across = wide ? 16.0 : 4.0;
  const double down = wide ? 9.0 : 3.0;
  const double width = rc.right - rc.left;
  const double height = rc.bottom - rc.top;
  // Too wide a container loses its sides, otherwise top and bottom. At 1000x600, 4:3 would need a
  // height of 750, so 100 comes off left and right; 16:9 needs 562.5, so 18 comes off top and
  // bottom.
  if (width * down / across > height) {
    const int inset = static_cast<int>((width - height * across / down) / 2);
    rc.left += inset;
    rc.right -= inset;
  } else {
    const int inset = static_cast<int>((height - width * down / across) / 2);
    rc.top += inset;
    rc.bottom -= inset;
  }
  return rc;
}

std::string RecordingProgressText(std::int64_t bytes, std::int64_t milliseconds) {
  // Returns the whole units and leaves the remainder in rest, so units must be taken from largest
  // to smallest: 3,725,250 ms gives 1 h, 2 min, 5 s and leaves 250.
  auto take = [](std::int64_t& rest, std::int64_t unit) {
    const std::int64_t count = rest >= unit ? rest / unit : 0;
    rest -= count * unit;
    return count;
  };
  std::int64_t time = milliseconds;
  const std::int64_t hours = take(time, 3600000);
  const std::int64_t minutes = take(time, 60000);
  const std::int64_t seconds = take(time, 1000);
  char text[64];
  std::snprintf(text, sizeof text, "%.02lld:%02lld:%.02lld.%.03lld (", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds), static_cast<long long>(time));
  std::string result = text;
  std::int64_t size = bytes;
  const std::array<std::int64_t, 3> units{std::int64_t(1) << 30, std::int64_t(1) << 20, std::int64_t(1) << 10};
  const std::array<const char*, 4> suffixes{"G", "M", "K", "Byte"};
  for (std::size_t i = 0; i < suffixes.size(); ++i) {
    // The last suffix has no unit and takes the bytes left over. 1,572,864 bytes become 1M and
    // 512K, with nothing left for "Byte".
    const std::int64_t count = i < units.size() ? take(size, units[i]) : size;
    if (count > 0) result += std::to_string(count) + suffixes[i];
  }
  return result + ")";
}

std::u16string BarcodeText(const BARCODE_DATA& record) {
  // Clamped while still signed; a negative length cast directly would become a huge limit.
  const std::size_t limit = static_cast<std::size_t>(std::clamp(record.length, 0, kMaxBarcodeBytes));
  return CPublicData::AnsiToWide(std::string(record.text, strnlen(record.text, limit)));
}
