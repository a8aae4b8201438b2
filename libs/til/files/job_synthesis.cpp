// The composition job: image A centred in the upper half of a white canvas,
// image B in the lower half, each cut to its half and never scaled.
#include "conversion_steps.h"
#include "failure.h"
#include "image_file.h"
#include "jpeg_file.h"
#include "job_work.h"
#include "utf8_path.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace til {

namespace {

// Colour before gray before BW.
int richness(int format) { return format == TIL_DIB_BGR ? 2 : format == TIL_DIB_GRAY ? 1 : 0; }

// Meant for the image that is poorer than the canvas. With the formats richness ranks, a BGR
// canvas leaves BW or gray to widen, and a gray canvas leaves only BW, so the last line needs no
// test of its own.
Dib converted_to(int canvas_format, const LoadedImage& loaded) {
  const uint8_t* pixels = loaded.image.pixels.data();
  const int width = loaded.image.width;
  const int height = loaded.image.height;
  if (canvas_format == TIL_DIB_BGR)
    return loaded.format == TIL_DIB_BW ? bw_to_24(pixels, width, height) : gray_to_24(pixels, width, height);
  return expand_bw(pixels, width, height);
}

// Slot 0 is the upper half and slot 1 the lower. Canvas and image must already share the same
// bits, since rows are copied as raw bytes; an image too large keeps its left columns and first
// rows.
void place(Dib& canvas, int bits, const Dib& image, int half, int slot) {
  const int copy_width = std::min(image.width, canvas.width);
  const int copy_height = std::min(image.height, half);
  const int x = (canvas.width - copy_width) / 2;
  // On a canvas 1001 high, half is 500, so a 300-row image starts at row 100 in slot 0 and at 100
  // + 500 = 600 in slot 1. As copy_height never exceeds half, the last row stays inside the
  // canvas.
  const int y = (half - copy_height) / 2 + slot * canvas.height / 2;
  const auto canvas_stride = static_cast<size_t>(row_stride(canvas.width, bits));
  const auto image_stride = static_cast<size_t>(row_stride(image.width, bits));
  const auto bytes = static_cast<size_t>(copy_width) * static_cast<size_t>(bits) / 8;
  const auto offset = static_cast<size_t>(x) * static_cast<size_t>(bits) / 8;
  for (int row = 0; row < copy_height; ++row)
    std::memcpy(canvas.pixels.data() + static_cast<size_t>(y + row) * canvas_stride + offset,
                image.pixels.data() + static_cast<size_t>(row) * image_stride, bytes);
}

std::string lower_case_extension(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "/a.b/out" has no extension, and compose
  // then writes a PNG.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1, 23);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

void compose(const TIL_SYNTHESIS_JOB& job) {
  LoadedImage images[2] = {load_image_file(utf8_path(job.imageA), Depth32::refused),
                           load_image_file(utf8_path(job.imageB), Depth32::refused)};
  const int canvas_format =
      richness(images[0].format) >= richness(images[1].format) ? images[0].format : images[1].format;
  for (LoadedImage& loaded : images)
    if (loaded.format != canvas_format) {
      loaded.image = converted_to(canvas_format, loaded);
      loaded.format = canvas_format;
    }

  const int bits = bits_per_pixel(canvas_format);
  // Checked before the allocation, because the canvas size comes straight from the job.
  require(is_valid_size(job.canvasWidth, job.canvasHeight, bits), TIL_ERROR_OUT_OF_MEMORY);
  Dib canvas = Dib::allocate(job.canvasWidth, job.canvasHeight, bits);
  std::memset(canvas.pixels.data(), 255, image_bytes(canvas.width, canvas.height, bits));
  // An odd height rounds down, so the bottom row keeps the white fill.
  const int half = job.canvasHeight / 2;
  place(canvas, bits, images[0].image, half, 0);
  place(canvas, bits, images[1].image, half, 1);

  const std::string out = utf8_path(job.outPath);
  const std::string extension = lower_case_extension(out);
  if (extension == "jpg" || extension == "jpeg")
    write_jpeg_file(out, canvas_format, canvas.width, canvas.height, canvas.pixels.data(), 75, job.dpi, job.dpi);
  else
    write_bitmap_file(extension == "bmp" ? kFileTypeBmp : kFileTypePng, canvas_format, canvas.width, canvas.height,
                      canvas.pixels.data(), out, job.dpi, job.dpi);
}

}  // namespace

// compose does not look at the cancel flag, so stop_job on a running job waits until the
// composition and this callback are over.
void run_synthesis_job(TIL_SYNTHESIS_JOB* job) {
  const int code = guarded([&] { compose(*job); });
  job->callback(code, job->user);
}

}  // namespace til
