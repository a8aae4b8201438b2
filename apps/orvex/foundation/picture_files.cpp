// Picture files through the image library's reader, handed on as OpenCV images that keep the
// library's block.
#include "foundation/picture_files.h"

#include <cstring>
#include <system_error>

#include <opencv2/imgproc.hpp>

#include <til/til.h>
#include <tul/tul.h>
#include <win/text.h>

namespace {

// Only the file functions of the library are used: a handle that was never started serves them.
TIL_HANDLE picture_library() {
  // Created at the first call and shared by all later ones; initialisation of a local static is
  // thread-safe.
  static const TIL_HANDLE handle = TIL_Create();
  return handle;
}

FileProblem problem_of(int code, const std::filesystem::path& path) {
  switch (code) {
    case TIL_ERROR_NONE: return FileProblem::kNone;
    case TIL_ERROR_NO_IMAGE_FILE: return FileProblem::kMissing;
    case TIL_ERROR_NOT_REGULAR_FILE: return FileProblem::kNotRegularFile;
    case TIL_ERROR_UNKNOWN_IMAGE_FORMAT: {
      std::error_code error;
      // An unknown format is split by file size, so that an empty file is not reported as
      // something other than a picture.
      return std::filesystem::file_size(path, error) == 0 && !error ? FileProblem::kEmpty : FileProblem::kNotPicture;
    }
    case TIL_ERROR_PICTURE_TOO_LARGE: return FileProblem::kPictureTooLarge;
    case TIL_ERROR_PICTURE_CUT_SHORT: return FileProblem::kCutShort;
    default: return FileProblem::kDamaged;
  }
}

// Formats other than grey and BGRA count as three channels.
int channels_of(int fmt) { return fmt == TIL_DIB_GRAY ? 1 : fmt == TIL_DIB_BGRA ? 4 : 3; }

// Frees a library block when the last image holding it lets it go.
class LibraryBlockAllocator final : public cv::MatAllocator {
 public:
  // This allocator only releases blocks; both allocate functions refuse, so it cannot be used to
  // create an image.
  cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag, cv::UMatUsageFlags) const override {
    return nullptr;
  }
  bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
  // OpenCV calls this when the reference count reaches zero. The pixels came from the library and
  // must go back through TUL_Free, while the UMatData was made with new in held.
  void deallocate(cv::UMatData* data) const override {
    TUL_Free(data->origdata);
    delete data;
  }
};

// The library's rows, padded to four bytes each, held as they are when they need no padding;
// padded rows are copied into an image of their own.
cv::Mat held(unsigned char* block, int width, int height, int fmt) {
  const int type = CV_8UC(channels_of(fmt));
  const std::size_t row_bytes = static_cast<std::size_t>(width) * channels_of(fmt);
  // Rounds up to a multiple of four: a BGR row of 5 pixels has 15 bytes and a stride of 16, while
  // 4 pixels give 12 and need no padding.
  const std::size_t stride = (row_bytes + 3) / 4 * 4;
  if (stride != row_bytes) {
    const tul::Block<unsigned char> owned(block);
    return cv::Mat(height, width, type, block, stride).clone();
  }
  // Static because each image built here keeps a pointer to it and may live long after this call.
  static const LibraryBlockAllocator allocator;
  // An image built on a foreign block does not own it; attaching the UMatData below gives it a
  // reference count and a way to free the block.
  cv::Mat image(height, width, type, block, stride);
  auto* data = new cv::UMatData(&allocator);
  data->data = data->origdata = block;
  data->size = stride * static_cast<std::size_t>(height);
  // Stands for image itself, since setting u directly counts nothing. Copies add to it and the
  // last release leads to deallocate.
  data->refcount = 1;
  image.u = data;
  return image;
}

std::u16string wide(const std::filesystem::path& path) { return win::utf8_to_utf16(path.string()); }

}  // namespace

// Failure is told by problem, with decoded left empty. The file type and resolution are passed on
// in either case, starting from -1 and 0 if the library sets nothing.
PictureRead ReadPicture(const std::filesystem::path& path, int reduction, JpegDecoding decoding) {
  PictureRead read;
  int file_type = -1, fmt = -1, width = 0, height = 0, dpi[2] = {};
  unsigned char* pixels = nullptr;
  const int flags = decoding == JpegDecoding::accurate ? TIL_PICTURE_ACCURATE : 0;
  const int code = TIL_PICTURE_To_DIB(picture_library(), wide(path).c_str(), kMaxPictureSide, reduction, flags,
                                      &file_type, &fmt, &width, &height, dpi, &pixels);
  read.problem = problem_of(code, path);
  read.fileType = file_type;
  read.dpi = dpi[0];
  // held takes over the block, so it must not be freed here as well.
  if (code == 0) read.decoded = DecodedImage{held(pixels, width, height, fmt), channels_of(fmt)};
  return read;
}

PictureFacts ReadPictureFacts(const std::filesystem::path& path) {
  PictureFacts facts;
  int file_type = -1, fmt = -1, dpi[2] = {};
  const int code =
      TIL_PICTURE_EXIF(picture_library(), wide(path).c_str(), 0, &file_type, &fmt, &facts.width, &facts.height, dpi);
  facts.problem = problem_of(code, path);
  facts.fileType = file_type;
  facts.dpi = dpi[0];
  // A size met before the failure is cleared, so callers do not take it for a valid one.
  if (code != 0) facts.width = facts.height = 0;
  return facts;
}

namespace {

cv::Mat in_colour(const cv::Mat& pixels) {
  // The empty image of a failed read is returned here because cvtColor throws on one. A
  // three-channel image is returned sharing its pixels, not copied.
  if (pixels.empty() || pixels.channels() == 3) return pixels;
  cv::Mat colour;
  cv::cvtColor(pixels, colour, pixels.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
  return colour;
}

// Drops the problem code: callers see a failed read only as an empty image.
cv::Mat accurate_pixels(const std::filesystem::path& path) {
  return ReadPicture(path, 1, JpegDecoding::accurate).decoded.pixels;
}

}  // namespace

cv::Mat ReadColourPicture(const std::filesystem::path& path) { return in_colour(accurate_pixels(path)); }

cv::Mat ReadGreyOrColourPicture(const std::filesystem::path& path) {
  const cv::Mat pixels = accurate_pixels(path);
  // An empty cv::Mat reports one channel, so a failed read comes back unchanged.
  return pixels.channels() == 1 ? pixels : in_colour(pixels);
}

cv::Mat ReadGreyPicture(const std::filesystem::path& path) {
  const cv::Mat pixels = accurate_pixels(path);
  // Emptiness is tested first, as cvtColor would throw on an empty image.
  if (pixels.empty() || pixels.channels() == 1) return pixels;
  cv::Mat grey;
  cv::cvtColor(pixels, grey, pixels.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
  return grey;
}

std::optional<DecodedImage> DecodeJpegBytes(const std::vector<unsigned char>& jpeg) {
  // JPEG data begins with FF D8; anything else is turned away before the library sees it.
  if (jpeg.size() < 3 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  int file_type = -1, fmt = -1, width = 0, height = 0, dpi[2] = {};
  unsigned char* pixels = nullptr;
  if (TIL_STREAM_To_DIB(picture_library(), jpeg.data(), static_cast<int>(jpeg.size()), &file_type, &fmt, &width,
                        &height, dpi, &pixels) != 0)
    return std::nullopt;
  if (fmt != TIL_DIB_GRAY && fmt != TIL_DIB_BGR) {
    // The block has not been handed to held yet, so this path has to free it.
    TUL_Free(pixels);
    return std::nullopt;
  }
  return DecodedImage{held(pixels, width, height, fmt), channels_of(fmt)};
}
