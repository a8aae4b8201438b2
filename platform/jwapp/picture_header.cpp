// Header reading for JPEG, PNG, BMP and TIFF sources.
#include "picture_header.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <memory>

namespace jwapp {
namespace {

// Each byte is widened to 32 unsigned bits before shifting, since a plain int shifted by 24 could
// overflow its sign bit. The caller must have checked that four bytes are there.
std::uint32_t big_32(const unsigned char* at) {
  return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

std::uint32_t little_32(const unsigned char* at) {
  return at[0] | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::uint16_t little_16(const unsigned char* at) { return std::uint16_t(at[0] | at[1] << 8); }

std::optional<DeclaredPicture> jpeg_header(const unsigned char* bytes, std::size_t length) {
  struct Closer {
    void operator()(void* handle) const { tjDestroy(handle); }
  };
  // The null check below covers a failed init, and unique_ptr calls Closer only for a non-null
  // handle, on every way out.
  const std::unique_ptr<void, Closer> decoder(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (!decoder || tjDecompressHeader3(decoder.get(), bytes, length, &width, &height, &subsampling, &colourspace) != 0)
    return std::nullopt;
  return DeclaredPicture{width, height, 0};
}

std::optional<DeclaredPicture> png_header(const unsigned char* bytes, std::size_t length) {
  // The signature, then IHDR's length and name, then width and height.
  if (length < 24) return std::nullopt;
  return DeclaredPicture{big_32(bytes + 16), big_32(bytes + 20), 0};
}

std::optional<DeclaredPicture> bmp_header(const unsigned char* bytes, std::size_t length) {
  if (length < 34) return std::nullopt;
  DeclaredPicture picture;
  unsigned bits = 0;
  std::uint32_t compression = 0;
  // The header size at byte 14 picks the layout: 12 means 16-bit dimensions, and anything else is
  // read with 32-bit ones.
  if (little_32(bytes + 14) == 12) {
    picture.width = little_16(bytes + 18);
    picture.height = little_16(bytes + 20);
    bits = little_16(bytes + 24);
  } else {
    picture.width = std::int32_t(little_32(bytes + 18));
    // A negative height marks rows stored top down. Widening before taking the absolute value
    // keeps the lowest 32-bit value from overflowing.
    picture.height = std::llabs(std::int32_t(little_32(bytes + 22)));
    bits = little_16(bytes + 28);
    compression = little_32(bytes + 30);
  }
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  // A height of 0 would make height - 1 wrap to a huge row count. When this test fails,
  // least_bytes stays 0.
  if (uncompressed && picture.width > 0 && picture.height > 0 && picture.width <= kMaxImagePixels &&
      picture.height <= kMaxImagePixels) {
    // Rows are padded to four bytes; the last may come without its padding.
    const std::uint64_t row = (std::uint64_t(picture.width) * bits + 31) / 32 * 4;
    const std::uint64_t last_row = (std::uint64_t(picture.width) * bits + 7) / 8;
    // For 10 x 5 pixels at 24 bits, row is 32 and last_row 30, so with pixel data starting at byte
    // 54 the file needs 54 + 4 * 32 + 30 = 212 bytes.
    picture.least_bytes = little_32(bytes + 10) + row * std::uint64_t(picture.height - 1) + last_row;
  }
  return picture;
}

std::optional<DeclaredPicture> tiff_header(const unsigned char* bytes, std::size_t length) {
  const bool little = bytes[0] == 'I';
  // Assembles the value from its lowest byte up, whichever byte order the file uses. It checks no
  // bounds, so each call relies on a length test made beforehand.
  auto read = [&](std::size_t at, int size) -> std::uint32_t {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint32_t(bytes[at + (little ? i : size - 1 - i)]) << (8 * i);
    return value;
  };
  const std::size_t directory = read(4, 4);
  if (directory + 2 > length) return std::nullopt;
  const std::size_t entries = read(directory, 2);
  DeclaredPicture picture;
  for (std::size_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= length; ++i) {
    const std::size_t entry = directory + 2 + i * 12;
    const std::uint32_t tag = read(entry, 2);
    // Type 3 is a 16-bit value at the front of the four-byte field. Reading all four bytes in a
    // big-endian file would turn 1000 into 65536000.
    const std::uint32_t value = read(entry + 2, 2) == 3 ? read(entry + 8, 2) : read(entry + 8, 4);
    if (tag == 256) picture.width = value;
    if (tag == 257) picture.height = value;
  }
  if (picture.width == 0 || picture.height == 0) return std::nullopt;
  return picture;
}

}  // namespace

std::optional<DeclaredPicture> declared_picture(const unsigned char* bytes, std::size_t length) {
  if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return jpeg_header(bytes, length);
  if (length >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return png_header(bytes, length);
  if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return bmp_header(bytes, length);
  if (length >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                      (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42)))
    return tiff_header(bytes, length);
  return std::nullopt;
}

bool is_decodable(const DeclaredPicture& picture, std::size_t length) {
  // Width is tested first so the division never meets zero, and dividing avoids a product that
  // could overflow: a width of 16384 allows heights up to 16384.
  return picture.width >= 1 && picture.height >= 1 && picture.width <= kMaxImagePixels &&
         picture.height <= kMaxImagePixels / picture.width && picture.least_bytes <= length;
}

}  // namespace jwapp
