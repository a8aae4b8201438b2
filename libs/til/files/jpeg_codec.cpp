// JPEG encoding, decoding and header reading through TurboJPEG.
#include "jpeg_codec.h"

#include "failure.h"

#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sys/mman.h>

namespace til {

namespace {

struct TjDestroy {
  void operator()(void* instance) const { tjDestroy(instance); }
};
using TjInstance = std::unique_ptr<void, TjDestroy>;

// The buffer comes from TurboJPEG's own allocator and has to go back through tjFree.
struct TjBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

int turbojpeg_pixel_format(int format) {
  switch (format) {
    case TIL_DIB_RGB: return TJPF_RGB;
    case TIL_DIB_RGBA: return TJPF_RGBA;
    case TIL_DIB_ARGB: return TJPF_ARGB;
    case TIL_DIB_BGR: return TJPF_BGR;
    case TIL_DIB_BGRA: return TJPF_BGRA;
    case TIL_DIB_ABGR: return TJPF_ABGR;
    case TIL_DIB_GRAY: return TJPF_GRAY;
    // encode_jpeg refuses -1 itself; decode_jpeg hands it on, and TurboJPEG rejects it as a
    // decoding error.
    default: return -1;
  }
}

void put_big_endian_16(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
  at[1] = static_cast<uint8_t>(value & 0xFF);
}

// TurboJPEG always begins with SOI and a JFIF APP0 segment; its density unit
// and fields sit at bytes 13 to 17.
void stamp_density(uint8_t* jpeg, int length, int dpi_x, int dpi_y) {
  // The last byte written is 17, hence the minimum of 18. The comparison takes in the zero that
  // ends "JFIF"; a stream that begins otherwise is left as it is.
  if (length < 18 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 || std::memcmp(jpeg + 6, "JFIF", 5) != 0) return;
  // Unit 1 means dots per inch, so the two values go in unconverted: 300 becomes the bytes 01 2C.
  jpeg[13] = 1;
  put_big_endian_16(jpeg + 14, dpi_x < 1 ? 96 : dpi_x);
  put_big_endian_16(jpeg + 16, dpi_y < 1 ? 96 : dpi_y);
}

int density_in_dpi(int value, int unit) {
  if (unit == 1) return value;
  // Unit 2 counts dots per centimetre: 118 gives 299.72, rounded to 300. Other units carry no
  // absolute size and give 0, which read_jpeg_header replaces with 96.
  if (unit == 2) return static_cast<int>(std::lround(value * 2.54));
  return 0;
}

// Walks the marker segments before the first scan for the JFIF density and
// Adobe's transform marker, which TurboJPEG's header call does not report.
void read_markers(const uint8_t* jpeg, int length, JpegHeader& header) {
  // Starts past the two SOI bytes. The loop's bound keeps the marker and its length field
  // readable.
  int at = 2;
  while (at + 4 <= length && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    // Extra FF bytes may pad the space before a marker, so the walk moves by one byte until the
    // marker code follows.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // After a scan header comes entropy-coded data, which has no segment lengths to follow.
    if (marker == 0xDA || marker == 0xD9) return;
    const int segment = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // The length counts its own two bytes, so less than 2 is malformed. A segment running past the
    // end stops the walk quietly, and what was found so far stays in the header.
    if (segment < 2 || at + 2 + segment > length) return;
    const uint8_t* body = jpeg + at + 4;
    const int body_length = segment - 2;
    if (marker == 0xE0 && body_length >= 12 && std::memcmp(body, "JFIF", 5) == 0) {
      const int unit = body[7];
      header.dpi_x = density_in_dpi((body[8] << 8) | body[9], unit);
      header.dpi_y = density_in_dpi((body[10] << 8) | body[11], unit);
    } else if (marker == 0xEE && body_length >= 5 && std::memcmp(body, "Adobe", 5) == 0) {
      // The marker's presence alone sets this; its transform byte is not read.
      header.adobe_inverted = true;
    }
    // A length of 16 at offset 2 leads to the next marker at 20. Since segment is at least 2, each
    // step advances and the loop ends.
    at += 2 + segment;
  }
}

// A decoded camera frame is tens of megabytes of fresh pages; faulting them
// in 2 MiB pieces instead of 4 KiB ones is a tenth of the decoding time.
void prefer_huge_pages(uint8_t* block, size_t bytes) {
  constexpr uintptr_t huge_page = uintptr_t{2} << 20;
  // The start rounds up and the end down, so only huge pages lying wholly inside the block are
  // advised. A block from 3 MiB to 9 MiB gets 4 to 8 MiB; a small one may get none. It is a hint,
  // so madvise's result does not matter, but it must come before the decoder first touches the
  // pages.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge_page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

TjInstance decompressor() {
  TjInstance instance(tjInitDecompress());
  require(instance != nullptr, TIL_ERROR_JPEG_DECOMPRESSOR);
  return instance;
}

}  // namespace

EncodedJpeg encode_jpeg(int format, int width, int height, const uint8_t* pixels, int quality, int dpi_x, int dpi_y) {
  const int pixel_format = turbojpeg_pixel_format(format);
  require(pixel_format >= 0, TIL_ERROR_JPEG_COMPRESS);
  const int pitch = static_cast<int>(row_stride(width, bits_per_pixel(format)));
  // Colour is stored at full resolution, without chroma subsampling.
  const int subsampling = format == TIL_DIB_GRAY ? TJSAMP_GRAY : TJSAMP_444;

  TjInstance compressor(tjInitCompress());
  require(compressor != nullptr, TIL_ERROR_JPEG_COMPRESSOR);
  // A null buffer with no flags lets TurboJPEG allocate and grow the output itself.
  unsigned char* output = nullptr;
  unsigned long output_length = 0;
  const int status = tjCompress2(compressor.get(), pixels, width, pitch, height, pixel_format, &output, &output_length,
                                 subsampling, quality, 0);
  // Takes ownership before the status is checked, so a failed compression also releases whatever
  // was allocated.
  const std::unique_ptr<unsigned char, TjBufferFree> owned(output);
  require(status == 0 && output != nullptr && output_length <= INT32_MAX, TIL_ERROR_JPEG_COMPRESS);

  // Copied because callers receive a LibraryBlock, while TurboJPEG's buffer needs its own free
  // function. The length was held to INT32_MAX above so that it fits the int.
  EncodedJpeg encoded{LibraryBlock::allocate(output_length), static_cast<int>(output_length)};
  std::memcpy(encoded.bytes.data(), output, output_length);
  stamp_density(encoded.bytes.data(), encoded.length, dpi_x, dpi_y);
  return encoded;
}

JpegHeader read_jpeg_header(const uint8_t* jpeg, int length) {
  const TjInstance instance = decompressor();
  JpegHeader header;
  int subsampling = 0;
  require(tjDecompressHeader3(instance.get(), jpeg, static_cast<unsigned long>(length), &header.width, &header.height,
                              &subsampling, &header.colour_space) == 0,
          TIL_ERROR_JPEG_HEADER);
  // Runs only once TurboJPEG has accepted the header, and just adds to it; density still below 1
  // afterwards becomes 96.
  read_markers(jpeg, length, header);
  if (header.dpi_x < 1) header.dpi_x = 96;
  if (header.dpi_y < 1) header.dpi_y = 96;
  return header;
}

// width and height are filled from the header before the size checks, so they may be set even when
// the decoding then fails.
Dib decode_jpeg(const uint8_t* jpeg, int length, int format, int* width, int* height) {
  const TjInstance instance = decompressor();
  int subsampling = 0, colour_space = 0;
  require(tjDecompressHeader3(instance.get(), jpeg, static_cast<unsigned long>(length), width, height, &subsampling,
                              &colour_space) == 0,
          TIL_ERROR_JPEG_HEADER);
  const int bits = bits_per_pixel(format);
  // Must precede the allocation: a few header bytes can claim a huge picture.
  require(is_within_pixel_ceiling(*width, *height) && is_valid_size(*width, *height, bits), TIL_ERROR_OUT_OF_MEMORY);
  Dib image = Dib::allocate(*width, *height, bits);
  prefer_huge_pages(image.pixels.data(), image_bytes(*width, *height, bits));
  require(tjDecompress2(instance.get(), jpeg, static_cast<unsigned long>(length), image.pixels.data(), *width,
                        static_cast<int>(row_stride(*width, bits)), *height, turbojpeg_pixel_format(format), 0) == 0,
          TIL_ERROR_JPEG_DECODE);
  return image;
}

}  // namespace til
