// The accelerated back end's steps on the loaded IPP entry points.
#include "ipp_steps.h"

#include "failure.h"

#include <vector>

namespace til {

namespace {

// Runs colour conversion, the Otsu threshold and resizing through the function pointers of an
// IppLibrary. A step passes the source as pointer, int step and pixel size, and hands the returned
// status to require, so a non-zero status becomes that step's til_error. Conversion and resize
// write straight into a newly allocated Dib, NV12 into planes the caller owns. The pointers are
// called without a null check, so the library must be loaded first.
ipp::Size roi_of(const ImageView& image) { return {image.width, image.height}; }

// The cast cannot overflow: Dib::allocate refuses images above INT_MAX bytes, and a row is no
// longer than its image.
int stride_of(const Dib& dib) { return static_cast<int>(dib.stride()); }

// kind is kept beside the function because it can differ from the kind asked for, and the spec
// must be initialised for the function that reads it.
struct ResizeEntryPoints {
  IppResize kind;
  ipp::Resize run;
  til_error init_code;
  til_error run_code;
};

ResizeEntryPoints resize_entry_points(const IppLibrary& library, IppResize kind, int channels) {
  const bool linear = kind == IppResize::linear;
  const til_error init_code = linear ? TIL_ERROR_RESIZE_LINEAR_INIT : TIL_ERROR_RESIZE_ANTIALIASING_INIT;
  switch (channels) {
    case 1:
      return linear ? ResizeEntryPoints{kind, library.resize_linear_c1, init_code, TIL_ERROR_RESIZE_LINEAR_GRAY}
                    : ResizeEntryPoints{kind, library.resize_antialiasing_c1, init_code,
                                        TIL_ERROR_RESIZE_ANTIALIASING_GRAY};
    case 3:
      return linear ? ResizeEntryPoints{kind, library.resize_linear_c3, init_code, TIL_ERROR_RESIZE_LINEAR_RGB}
                    : ResizeEntryPoints{kind, library.resize_antialiasing_c3, init_code,
                                        TIL_ERROR_RESIZE_ANTIALIASING_RGB};
    default:
      // No operation asks for an antialiased 32-bit resize, so it always runs linear.
      return ResizeEntryPoints{IppResize::linear, library.resize_linear_c4, TIL_ERROR_RESIZE_LINEAR_INIT,
                               TIL_ERROR_RESIZE_LINEAR_RGBA};
  }
}

}  // namespace

Dib ipp_convert(ipp::ColorCopy step, const ImageView& source, int out_bits, til_error code) {
  Dib result = Dib::allocate(source.width, source.height, out_bits);
  const ipp::Status status =
      step(source.data, static_cast<int>(source.step), result.pixels.data(), stride_of(result), roi_of(source));
  require(status == 0, code);
  return result;
}

// Allocates nothing; the caller's planes must hold the whole image at the given strides.
void ipp_to_nv12(ipp::ColorToPlanes step, const ImageView& source, uint8_t* const planes[2], const int strides[2],
                 til_error code) {
  const ipp::Status status =
      step(source.data, static_cast<int>(source.step), planes[0], strides[0], planes[1], strides[1], roi_of(source));
  require(status == 0, code);
}

int ipp_otsu_threshold(const IppLibrary& library, const ImageView& gray) {
  uint8_t threshold = 0;
  const ipp::Status status = library.otsu_threshold(gray.data, static_cast<int>(gray.step), roi_of(gray), &threshold);
  require(status == 0, TIL_ERROR_OTSU_THRESHOLD);
  return threshold;
}

Dib ipp_resize(const IppLibrary& library, IppResize kind, const ImageView& source, int bits, int width, int height) {
  const int channels = bits / 8;
  const ResizeEntryPoints entry = resize_entry_points(library, kind, channels);
  Dib result = Dib::allocate(width, height, bits);
  const ipp::Size source_size = roi_of(source);
  const ipp::Size result_size{width, height};

  int spec_size = 0;
  int init_size = 0;
  // A negative size would become a huge one in the casts to size_t below, so it counts as a
  // failure.
  require(
      library.resize_get_size(source_size, result_size, ipp::kInterpolationLinear, 1, &spec_size, &init_size) == 0 &&
          spec_size >= 0 && init_size >= 0,
      TIL_ERROR_RESIZE_GET_SIZE);
  // One block holds the spec and, right behind it, the init buffer: sizes 100 and 40 give 140
  // bytes, with the init buffer at byte 100. The block must outlive entry.run, which still reads
  // the spec.
  std::vector<uint8_t> spec_block(static_cast<size_t>(spec_size) + static_cast<size_t>(init_size));
  auto* spec = reinterpret_cast<ipp::ResizeSpec*>(spec_block.data());
  const ipp::Status init_status =
      entry.kind == IppResize::antialiasing
          ? library.resize_antialiasing_init(source_size, result_size, spec, spec_block.data() + spec_size)
          : library.resize_linear_init(source_size, result_size, spec);
  require(init_status == 0, entry.init_code);

  // The work buffer is sized from the initialised spec, so this query has to follow the init.
  int buffer_size = 0;
  require(library.resize_get_buffer_size(spec, result_size, static_cast<unsigned>(channels), &buffer_size) == 0 &&
              buffer_size >= 0,
          TIL_ERROR_RESIZE_GET_BUFFER_SIZE);
  std::vector<uint8_t> work(static_cast<size_t>(buffer_size));
  // Offset 0,0 with the full result size produces the image in one piece. Replicated edges need no
  // border value, hence the nullptr.
  const ipp::Status status =
      entry.run(source.data, static_cast<int>(source.step), result.pixels.data(), stride_of(result), ipp::Point{0, 0},
                result_size, ipp::kBorderReplicate, nullptr, spec, work.data());
  require(status == 0, entry.run_code);
  return result;
}

}  // namespace til
