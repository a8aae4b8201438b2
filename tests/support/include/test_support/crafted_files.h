// Small files written byte by byte to attack loaders: headers that declare more than the
// file holds, palettes, page trees. Each is the least that shows its fault.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

inline void put_little_16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void put_little_32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  put_little_16(bytes, at, value & 0xFFFF);
  put_little_16(bytes, at + 2, value >> 16);
}

inline void append_big_32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A BMP with a 40-byte info header, palette entries as 0xRRGGBB and the rows given
// (bottom-up, padded to four bytes); with no rows it is only the header of a picture.
inline std::vector<uint8_t> bmp_file(int width, int height, int bits, const std::vector<uint32_t>& palette,
                                     const std::vector<uint8_t>& rows) {
  const size_t offset = 54 + palette.size() * 4;
  std::vector<uint8_t> bytes(offset, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put_little_32(bytes, 2, static_cast<uint32_t>(offset + rows.size()));
  put_little_32(bytes, 10, static_cast<uint32_t>(offset));
  put_little_32(bytes, 14, 40);
  put_little_32(bytes, 18, static_cast<uint32_t>(width));
  put_little_32(bytes, 22, static_cast<uint32_t>(height));
  put_little_16(bytes, 26, 1);
  put_little_16(bytes, 28, static_cast<uint32_t>(bits));
  put_little_32(bytes, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) {
    bytes[54 + i * 4] = static_cast<uint8_t>(palette[i]);
    bytes[55 + i * 4] = static_cast<uint8_t>(palette[i] >> 8);
    bytes[56 + i * 4] = static_cast<uint8_t>(palette[i] >> 16);
  }
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

inline uint32_t png_crc(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG signature and the header of an 8-bit RGB picture, nothing after it.
inline std::vector<uint8_t> png_header(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  append_big_32(bytes, 13);
  const size_t chunk = bytes.size();
  for (char c : std::string("IHDR")) bytes.push_back(static_cast<uint8_t>(c));
  append_big_32(bytes, width);
  append_big_32(bytes, height);
  for (uint8_t b : {8, 2, 0, 0, 0}) bytes.push_back(b);
  append_big_32(bytes, png_crc(bytes.data() + chunk, 17));
  return bytes;
}

// Rewrites the size in a PNG's header and its checksum; false when it has none.
inline bool set_png_size(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  if (png.size() < 33 || std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return false;
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  const uint32_t crc = png_crc(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return true;
}

// A little-endian TIFF whose one uncompressed 8-bit gray strip of width x height bytes
// is declared at offset 8 and is not in the file.
inline std::vector<uint8_t> tiff_header(uint32_t width, uint32_t height) {
  const std::array<std::array<uint32_t, 3>, 9> entries = {{{256, 4, width},
                                                           {257, 4, height},
                                                           {258, 3, 8},
                                                           {259, 3, 1},
                                                           {262, 3, 1},
                                                           {273, 4, 8},
                                                           {277, 3, 1},
                                                           {278, 4, height},
                                                           {279, 4, width * height}}};
  std::vector<uint8_t> bytes(8 + 2 + entries.size() * 12 + 4, 0);
  bytes[0] = bytes[1] = 'I';
  put_little_16(bytes, 2, 42);
  put_little_32(bytes, 4, 8);
  put_little_16(bytes, 8, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = 10 + i * 12;
    put_little_16(bytes, at, entries[i][0]);
    put_little_16(bytes, at + 2, entries[i][1]);
    put_little_32(bytes, at + 4, 1);
    if (entries[i][1] == 3)
      put_little_16(bytes, at + 8, entries[i][2]);
    else
      put_little_32(bytes, at + 8, entries[i][2]);
  }
  return bytes;
}

// Rewrites the size in a baseline JPEG's frame header; false when it has none.
inline bool set_jpeg_size(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
  const uint8_t start_of_frame[] = {0xFF, 0xC0};
  const auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(start_of_frame), std::end(start_of_frame));
  if (jpeg.end() - frame < 9) return false;
  frame[5] = static_cast<uint8_t>(height >> 8);
  frame[6] = static_cast<uint8_t>(height);
  frame[7] = static_cast<uint8_t>(width >> 8);
  frame[8] = static_cast<uint8_t>(width);
  return true;
}

// A PDF of the given objects, numbered from 1 with the catalog first, and a correct
// cross-reference table.
inline std::vector<uint8_t> pdf_file(const std::vector<std::string>& objects) {
  std::string text = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(text.size());
    text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = text.size();
  text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    text += line;
  }
  text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace test_support
