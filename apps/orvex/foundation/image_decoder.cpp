// Decoding through FreeImage into OpenCV images.
#include "image_decoder.h"

#include "jpeg_reading.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <FreeImage.h>

namespace {

// Turns image files into OpenCV matrices and reads their size and resolution. DecodeImageFile
// first offers the bytes to the JPEG decoder, which writes straight into the matrix; if that gives
// nothing, FreeImage loads the file, to_plain_bitmap reduces it to a form OpenCV can hold, and the
// rows are copied over. ReadImageFacts shares the loader but asks for no pixels. FreeImage bitmaps
// sit in a unique_ptr with this deleter, so early returns release them. Failure travels as a null
// bitmap and leaves the public functions as nullopt.
struct BitmapUnload {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnload>;

Bitmap load(const std::filesystem::path& path, int flags) {
  // The file's leading bytes decide the format and the name is only the fallback, so a PNG named
  // ".jpg" is still loaded as a PNG.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  return Bitmap(FreeImage_Load(format, path.c_str(), flags));
}

bool is_grey(FIBITMAP* bitmap) {
  const FREE_IMAGE_COLOR_TYPE colours = FreeImage_GetColorType(bitmap);
  return colours == FIC_MINISBLACK || colours == FIC_MINISWHITE;
}

// 8-bit grey, 24-bit or 32-bit: the forms an OpenCV image takes over unchanged.
Bitmap to_plain_bitmap(Bitmap bitmap) {
  // A null bitmap from load comes through here as well: FreeImage reports its type as unknown, its
  // conversion gives null, and the check below ends the function.
  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
    bitmap.reset(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
    if (!bitmap) return nullptr;
  }
  const unsigned bits = FreeImage_GetBPP(bitmap.get());
  // An 8-bit bitmap passes only when its values already are brightness; with an inverted or colour
  // palette they are indexes that must be translated first.
  if (bits == 24 || bits == 32 || (bits == 8 && FreeImage_GetColorType(bitmap.get()) == FIC_MINISBLACK)) {
    return bitmap;
  }
  // 1-bit pictures and white-is-zero greys become 8-bit grey here; colour palettes and 16-bit
  // colour go on to 24 bits.
  if (bits <= 8 && is_grey(bitmap.get())) return Bitmap(FreeImage_ConvertToGreyscale(bitmap.get()));
  return Bitmap(FreeImage_ConvertTo24Bits(bitmap.get()));
}

// FreeImage gives a picture that stores no resolution its own default of 72 dots per inch.
constexpr unsigned kFreeImageDefaultDotsPerMetre = 2835;

// 11811 dots per metre gives 11811 / 39.37 = 300. The default 2835 would round to 72 and is
// returned as 0 instead, meaning no stored resolution.
int dpi_from_dots_per_metre(unsigned dots_per_metre) {
  if (dots_per_metre == kFreeImageDefaultDotsPerMetre) return 0;
  return static_cast<int>(std::lround(dots_per_metre / 39.37));
}

}  // namespace

// Straight into the image, with FreeImage's own JPEG settings (the fast transform, plain
// upsampling), so the pixels are those FreeImage gives, without its bottom-up copy.
std::optional<DecodedImage> DecodeJpegBytes(const std::vector<unsigned char>& jpeg) {
  TurboDecoder decoder;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (jpeg.empty() || decoder.handle == nullptr ||
      tjDecompressHeader3(decoder.handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) != 0) {
    return std::nullopt;
  }
  const bool grey = colourspace == TJCS_GRAY;
  if (!grey && colourspace != TJCS_YCbCr && colourspace != TJCS_RGB) return std::nullopt;
  DecodedImage decoded{cv::Mat(height, width, grey ? CV_8UC1 : CV_8UC3), grey ? 1 : 3};
  // The matrix's own step is the pitch, so rows land where OpenCV expects them. On failure the
  // partly filled matrix is dropped.
  if (tjDecompress2(decoder.handle, jpeg.data(), jpeg.size(), decoded.pixels.data, width,
                    static_cast<int>(decoded.pixels.step), height, grey ? TJPF_GRAY : TJPF_BGR,
                    TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  return decoded;
}

std::optional<DecodedImage> DecodeImageFile(const std::filesystem::path& path) {
  // An empty buffer is refused by DecodeJpegBytes, so a file that yields no JPEG bytes simply
  // moves on to FreeImage.
  if (auto jpeg = DecodeJpegBytes(ReadJpegFile(path))) return jpeg;
  Bitmap bitmap = to_plain_bitmap(load(path, 0));
  if (!bitmap) return std::nullopt;
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
  const int channels = static_cast<int>(FreeImage_GetBPP(bitmap.get()) / 8);
  DecodedImage decoded{cv::Mat(height, width, CV_8UC(channels)), channels};
  const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
  // FreeImage keeps rows bottom-up in B, G, R(, A) order on a little-endian machine.
  for (int y = 0; y < height; ++y) {
    std::memcpy(decoded.pixels.ptr(y), FreeImage_GetScanLine(bitmap.get(), height - 1 - y), row_bytes);
  }
  return decoded;
}

std::optional<ImageFacts> ReadImageFacts(const std::filesystem::path& path) {
  // A bitmap loaded this way may hold no pixel data, so only its header values may be read.
  const Bitmap bitmap = load(path, FIF_LOAD_NOPIXELS);
  if (!bitmap) return std::nullopt;
  return ImageFacts{static_cast<int>(FreeImage_GetWidth(bitmap.get())),
                    static_cast<int>(FreeImage_GetHeight(bitmap.get())),
                    dpi_from_dots_per_metre(FreeImage_GetDotsPerMeterX(bitmap.get()))};
}
