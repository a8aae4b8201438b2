// BMP, JPEG and PNG files and memory blocks through FreeImage.
#include "image_file.h"

#include "failure.h"
#include "jpeg_bitmap.h"
#include <win/replacing_file.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace til {

namespace {

// Halves round away from zero, as the stored resolution fields always have.
int round_half_away(double value) {
  // 2.5 becomes 3 and -2.5 becomes -3.
  return static_cast<int>(value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

// FreeImage keeps colour pixels in B, G, R(, A) order: formats 0 and 1 have
// their first and third bytes exchanged on the way in.
void copy_row_for_bitmap(int format, int width, const uint8_t* source, uint8_t* target, size_t row_bytes) {
  // The other formats already have FreeImage's layout, so the whole row is copied, padding
  // included. The exchange below touches just the width pixels.
  if (format != TIL_DIB_RGB && format != TIL_DIB_RGBA) {
    std::memcpy(target, source, row_bytes);
    return;
  }
  const int step = format == TIL_DIB_RGB ? 3 : 4;
  for (int x = 0; x < width; ++x, source += step, target += step) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    if (step == 4) target[3] = source[3];
  }
}

}  // namespace

// Does nothing for a bitmap without a palette, so callers may pass 24- and 32-bit ones. The format
// must match the depth, since it decides whether 2 or 256 entries are written.
void set_palette(FIBITMAP* bitmap, int format) {
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  if (palette == nullptr) return;
  const int entries = format == TIL_DIB_BW ? 2 : 256;
  for (int i = 0; i < entries; ++i) {
    const auto level = static_cast<BYTE>(format == TIL_DIB_BW ? i * 255 : i);
    palette[i] = RGBQUAD{level, level, level, 0};
  }
}

bool is_bmp_jpeg_or_png(int file_type) {
  return file_type == kFileTypeBmp || file_type == kFileTypeJpeg || file_type == kFileTypePng;
}

int file_type_of(const SourceFile& source) { return FreeImage_GetFileType(source.name().c_str(), 0); }

namespace {

// Built byte by byte, so the result depends on neither the host's byte order nor alignment. The
// casts keep the shift by 24 out of signed arithmetic.
uint32_t little_endian_32(const uint8_t* at) {
  return at[0] | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

uint16_t little_endian_16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Enough to reach the end of the compression field, the last one read below: four bytes at offset
// 30.
constexpr size_t kBmpHeaderBytes = 34;

// Bytes an uncompressed BMP needs for the rows its header declares, counted from the
// file's start; 0 for every other file, whose compressed rows have no lower bound.
uint64_t bmp_declared_bytes(const uint8_t* header, size_t length) {
  if (length < kBmpHeaderBytes || header[0] != 'B' || header[1] != 'M') return 0;
  const uint32_t info_size = little_endian_32(header + 14);
  int64_t width = 0, height = 0;
  unsigned bits = 0;
  uint32_t compression = 0;
  // The 12-byte info header has 16-bit sizes and no compression field, so compression stays 0,
  // which is uncompressed.
  if (info_size == 12) {
    width = little_endian_16(header + 18);
    height = little_endian_16(header + 20);
    bits = little_endian_16(header + 24);
  } else {
    width = static_cast<int32_t>(little_endian_32(header + 18));
    // A negative height marks rows stored top-down. The value is widened before llabs, so even the
    // lowest 32-bit number has a valid magnitude.
    height = std::llabs(static_cast<int32_t>(little_endian_32(header + 22)));
    bits = little_endian_16(header + 28);
    compression = little_endian_32(header + 30);
  }
  constexpr uint32_t rgb = 0, bit_fields = 3, alpha_bit_fields = 6;
  // Run-length and other encoded rows can be shorter than the size suggests, so nothing can be
  // demanded of them.
  if (compression != rgb && compression != bit_fields && compression != alpha_bit_fields) return 0;
  // Sizes outside the ceiling are not counted, which keeps the products below bounded.
  if (width <= 0 || height <= 0 || bits == 0 || !is_within_pixel_ceiling(width, height)) return 0;
  // The last row may come without its padding.
  const auto stride = static_cast<uint64_t>(row_stride(width, static_cast<int>(bits)));
  const auto last_row = static_cast<uint64_t>((width * bits + 7) / 8);
  // Pixel offset, full rows, then the last row. For 3 by 2 pixels at 24 bits with pixels at offset
  // 54, the stride is 12 and the last row 9, so 54 + 12 + 9 = 75 bytes.
  return little_endian_32(header + 10) + stride * static_cast<uint64_t>(height - 1) + last_row;
}

// A header is decoded only when its picture stays within the ceiling (and the caller's
// side) and the file holds at least the rows it declares (first: the file's first bytes).
void require_within(FIBITMAP* header, const uint8_t* first, size_t first_length, uint64_t length,
                    const Loading& loading) {
  const unsigned width = FreeImage_GetWidth(header), height = FreeImage_GetHeight(header);
  const auto side = static_cast<unsigned>(loading.max_side);
  // A max_side of 0 sets no limit of its own. Both sides have to pass, whichever is longer.
  require(is_within_pixel_ceiling(width, height) && (side == 0 || (width <= side && height <= side)),
          loading.too_large);
  // For files other than uncompressed BMPs the declared count is 0, so this check passes.
  require(bmp_declared_bytes(first, first_length) <= length, loading.cut_short);
}

// pread of up to length bytes at offset; the count read.
size_t read_at(int descriptor, uint8_t* bytes, size_t length, uint64_t offset) {
  // An error counts as nothing read. bmp_declared_bytes then sees fewer than 34 bytes and demands
  // nothing. The descriptor's position does not move.
  const ssize_t got = pread(descriptor, bytes, length, static_cast<off_t>(offset));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

enum class PaletteUse {
  as_stored,      // no palette, or a plain ramp: the indices are the gray levels
  gray_levels,    // gray entries in another order: each index becomes its level
  inverted_bits,  // a 1-bit picture whose first entry is white
  colours,        // at least one colour entry
};

// Classifies what the indices mean. load_bitmap and load_memory_bitmap use it to convert pixels
// and bitmap_format to name the format, so a change here alters both together.
PaletteUse palette_use(FIBITMAP* bitmap) {
  const unsigned bits = FreeImage_GetBPP(bitmap);
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  if ((bits != 1 && bits != 8) || palette == nullptr) return PaletteUse::as_stored;
  const unsigned entries = FreeImage_GetColorsUsed(bitmap);
  bool ramp = true;
  for (unsigned i = 0; i < entries; ++i) {
    const RGBQUAD& entry = palette[i];
    if (entry.rgbRed != entry.rgbGreen || entry.rgbGreen != entry.rgbBlue) return PaletteUse::colours;
    // The plain ramp is 0, 255 at 1 bit and 0, 1, 2 and so on at 8 bits. The loop goes on after a
    // mismatch because a later entry may still be a colour.
    if (entry.rgbRed != (bits == 1 ? i * 255 : i)) ramp = false;
  }
  if (ramp) return PaletteUse::as_stored;
  // Exactly white then black can be mended by flipping bits. Another gray pair, such as 64 and
  // 192, has no 1-bit form here and is widened to 8 bits.
  if (bits == 1 && palette[0].rgbRed == 255 && palette[1].rgbRed == 0) return PaletteUse::inverted_bits;
  return PaletteUse::gray_levels;
}

// Takes ownership of a newly made bitmap, treating null as lack of memory.
Bitmap checked(FIBITMAP* bitmap) {
  require(bitmap != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  return Bitmap(bitmap);
}

// Each index replaced by its entry's level, in a new 8-bit picture with a plain ramp.
Bitmap palette_levels(FIBITMAP* bitmap) {
  const unsigned width = FreeImage_GetWidth(bitmap);
  const unsigned height = FreeImage_GetHeight(bitmap);
  const bool one_bit = FreeImage_GetBPP(bitmap) == 1;
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // A new bitmap is needed because 1-bit sources grow to a byte per pixel.
  Bitmap levels = checked(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
  set_palette(levels.get(), TIL_DIB_GRAY);
  for (unsigned row = 0; row < height; ++row) {
    const BYTE* source = FreeImage_GetScanLine(bitmap, static_cast<int>(row));
    BYTE* target = FreeImage_GetScanLine(levels.get(), static_cast<int>(row));
    for (unsigned x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted right by 5.
      const unsigned index = one_bit ? (source[x / 8] >> (7 - x % 8)) & 1u : source[x];
      // Any component would do, since palette_use has found red, green and blue equal.
      target[x] = palette[index].rgbRed;
    }
  }
  return levels;
}

// Flips bits and palette together, so the picture looks the same: a 1 that meant black becomes a
// 0, which is black in the new palette. Works in place, padding included.
void invert_bits(FIBITMAP* bitmap) {
  const unsigned row_bytes = FreeImage_GetPitch(bitmap);
  for (unsigned row = 0; row < FreeImage_GetHeight(bitmap); ++row) {
    BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(row));
    for (unsigned i = 0; i < row_bytes; ++i) line[i] = static_cast<BYTE>(~line[i]);
  }
  set_palette(bitmap, TIL_DIB_BW);
}

// The picture whose bytes are what bitmap_format reports.
Bitmap resolve_palette(Bitmap bitmap) {
  switch (palette_use(bitmap.get())) {
    case PaletteUse::as_stored: return bitmap;
    case PaletteUse::gray_levels: return palette_levels(bitmap.get());
    case PaletteUse::inverted_bits: invert_bits(bitmap.get()); return bitmap;
    case PaletteUse::colours: return checked(FreeImage_ConvertTo24Bits(bitmap.get()));
  }
  return bitmap;
}

}  // namespace

// Reads the file's first bytes itself, because FreeImage's header doesn't tell how many bytes the
// rows should take.
void require_loadable(const SourceFile& source, FIBITMAP* header, const Loading& loading) {
  uint8_t first[kBmpHeaderBytes] = {};
  require_within(header, first, read_at(source.descriptor(), first, sizeof first, 0), source.size(), loading);
}

Bitmap load_bitmap(const SourceFile& source, int file_type, const Loading& loading) {
  const auto type = static_cast<FREE_IMAGE_FORMAT>(file_type);
  const JpegBytes jpeg{source.descriptor()};
  const JpegRefusals refusals{loading.cut_short, loading.damaged};
  // The header is read without pixels first, so a huge declared size is refused before memory is
  // taken for it.
  Bitmap header(file_type == kFileTypeJpeg ? read_jpeg_header(jpeg, refusals).release()
                                           : FreeImage_Load(type, source.name().c_str(), FIF_LOAD_NOPIXELS));
  require(header != nullptr, loading.damaged);
  // Returns before the size checks, so a caller that wants them on a bare header calls
  // require_loadable.
  if (loading.pixels == Pixels::skipped) return header;
  require_loadable(source, header.get(), loading);
  // The reduction and the accurate mode apply to JPEGs alone; other types are loaded again in full
  // below.
  if (file_type == kFileTypeJpeg) return decode_jpeg_bitmap(jpeg, loading.reduction, loading.accurate, refusals);
  Bitmap bitmap(FreeImage_Load(type, source.name().c_str(), 0));
  require(bitmap != nullptr, loading.damaged);
  return resolve_palette(std::move(bitmap));
}

// The stream reads the caller's block in place, so data must stay valid and unchanged during the
// call.
Bitmap load_memory_bitmap(const uint8_t* data, int length, Pixels pixels, int* file_type) {
  // FreeImage only reads from a memory stream it did not allocate.
  const std::unique_ptr<FIMEMORY, MemoryClose> memory(
      FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(length)));
  require(memory != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  *file_type = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
  // The type has already been stored, so the caller learns it even when it is refused here.
  require(is_bmp_jpeg_or_png(*file_type), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  const auto type = static_cast<FREE_IMAGE_FORMAT>(*file_type);
  const auto size = static_cast<size_t>(length);
  // With a block in memory there is no descriptor, hence -1.
  const JpegBytes jpeg{-1, data, size};
  const JpegRefusals refusals{TIL_ERROR_MEMORY_STREAM, TIL_ERROR_MEMORY_STREAM};
  Bitmap header(*file_type == kFileTypeJpeg ? read_jpeg_header(jpeg, refusals).release()
                                            : FreeImage_LoadFromMemory(type, memory.get(), FIF_LOAD_NOPIXELS));
  require(header != nullptr, TIL_ERROR_MEMORY_STREAM);
  if (pixels == Pixels::skipped) return header;
  const Loading loading{
      .too_large = TIL_ERROR_MEMORY_STREAM, .cut_short = TIL_ERROR_MEMORY_STREAM, .damaged = TIL_ERROR_MEMORY_STREAM};
  // The whole block serves as both the first bytes and the length to compare with.
  require_within(header.get(), data, size, size, loading);
  if (*file_type == kFileTypeJpeg) return decode_jpeg_bitmap(jpeg, 1, false, refusals);
  // Reading the header moved the stream on. Without the rewind the second load would start in the
  // middle of the data.
  FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
  Bitmap bitmap(FreeImage_LoadFromMemory(type, memory.get(), 0));
  require(bitmap != nullptr, TIL_ERROR_MEMORY_STREAM);
  return resolve_palette(std::move(bitmap));
}

// Returns -1 for what has no format here: non-standard image types such as 16-bit PNG samples,
// other depths, and 32 bits where refused.
int bitmap_format(FIBITMAP* bitmap, Depth32 depth32) {
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) return -1;
  const unsigned bits = FreeImage_GetBPP(bitmap);
  if (bits == 1 || bits == 8) {
    // Answers for a bare header as for its loaded pixels: a colour palette is reported as BGR
    // before the indices are expanded. Inverted bits fall to the default and stay BW.
    switch (palette_use(bitmap)) {
      case PaletteUse::colours: return TIL_DIB_BGR;
      case PaletteUse::gray_levels: return TIL_DIB_GRAY;
      default: return bits == 1 ? TIL_DIB_BW : TIL_DIB_GRAY;
    }
  }
  switch (bits) {
    case 24: return TIL_DIB_BGR;
    case 32: return depth32 == Depth32::accepted ? TIL_DIB_BGRA : -1;
    default: return -1;
  }
}

// 3780 dots per metre give 96.01, so 96.
int dpi_from_dots_per_metre(unsigned dots_per_metre) { return round_half_away(dots_per_metre / 39.37); }

// 96 dpi give 3779.52, stored as 3780, which dpi_from_dots_per_metre turns back into 96.
unsigned dots_per_metre_from_dpi(int dpi) { return static_cast<unsigned>(round_half_away(dpi * 39.37)); }

Dib top_down_pixels(FIBITMAP* bitmap) {
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  const int bits = static_cast<int>(FreeImage_GetBPP(bitmap));
  Dib image = Dib::allocate(width, height, bits);
  const auto stride = static_cast<size_t>(row_stride(width, bits));
  for (int row = 0; row < height; ++row)
    std::memcpy(image.pixels.data() + static_cast<size_t>(row) * stride,
                FreeImage_GetScanLine(bitmap, height - 1 - row), stride);
  return image;
}

LoadedImage load_image_file(const std::string& path, Depth32 depth32) {
  const SourceFile source(path, TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  const int file_type = file_type_of(source);
  require(is_bmp_jpeg_or_png(file_type), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  // Default loading: pixels at full size, with no side limit beyond the pixel ceiling.
  const Bitmap bitmap = load_bitmap(source, file_type);
  LoadedImage loaded;
  loaded.format = bitmap_format(bitmap.get(), depth32);
  // Comes before the copy, so a depth the caller refuses costs no second block.
  require(loaded.format >= 0, TIL_ERROR_INVALID_DIB_FORMAT);
  loaded.dpi_x = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterX(bitmap.get()));
  loaded.dpi_y = dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterY(bitmap.get()));
  loaded.image = top_down_pixels(bitmap.get());
  return loaded;
}

void write_bitmap_file(int file_type, int format, int width, int height, const uint8_t* pixels, const std::string& path,
                       int dpi_x, int dpi_y) {
  const int bits = bits_per_pixel(format);
  const Bitmap bitmap(FreeImage_AllocateT(FIT_BITMAP, width, height, bits));
  require(bitmap != nullptr, TIL_ERROR_ALLOCATE_MEMORY);

  const auto stride = static_cast<size_t>(row_stride(width, bits));
  // The caller's rows run top-down and are stored bottom-up, the reverse of top_down_pixels.
  for (int row = 0; row < height; ++row)
    copy_row_for_bitmap(format, width, pixels + static_cast<size_t>(row) * stride,
                        FreeImage_GetScanLine(bitmap.get(), height - 1 - row), stride);
  // A negative resolution becomes 96, while 0 is kept and stays unset.
  FreeImage_SetDotsPerMeterX(bitmap.get(), dots_per_metre_from_dpi(dpi_x < 0 ? 96 : dpi_x));
  FreeImage_SetDotsPerMeterY(bitmap.get(), dots_per_metre_from_dpi(dpi_y < 0 ? 96 : dpi_y));
  set_palette(bitmap.get(), format);

  // FreeImage does not check its own writes: it encodes into memory and
  // the file is written here, every write checked.
  const std::unique_ptr<FIMEMORY, MemoryClose> encoded(FreeImage_OpenMemory(nullptr, 0));
  require(encoded != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  require(FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(file_type), bitmap.get(), encoded.get(), 0),
          TIL_ERROR_SAVE_BMP_PNG);
  BYTE* bytes = nullptr;
  DWORD length = 0;
  // The bytes belong to the memory stream, so they have to be written while encoded is still open.
  require(FreeImage_AcquireMemory(encoded.get(), &bytes, &length), TIL_ERROR_SAVE_BMP_PNG);
  require(win::write_whole_file(path, bytes, length) == win::WholeFileWrite::written, TIL_ERROR_SAVE_BMP_PNG);
}

}  // namespace til
