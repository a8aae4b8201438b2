// What a picture file declares in its header, read before anything is decoded, so that
// a few hundred bytes declaring a gigapixel picture never reach the decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace jwapp {

// The most pixels a source may have: far above a camera frame (4608 x 3456), far below
// what would exhaust the server's memory.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

struct DeclaredPicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Bytes the file needs at least for the rows it declares (uncompressed BMP), else 0.
  std::uint64_t least_bytes = 0;
};

// The size a JPEG, PNG, BMP or TIFF file declares; nullopt for any other file or a
// header that cannot be read.
std::optional<DeclaredPicture> declared_picture(const unsigned char* bytes, std::size_t length);

// True when a source with this header may be decoded: within the pixel ceiling, and
// no shorter than its declared rows.
bool is_decodable(const DeclaredPicture& picture, std::size_t length);

}  // namespace jwapp
