// TIFF page writer: tags, colour handling and the Group 4 threshold of an exported page.
#include "export/tiff_page.h"

#include <array>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "export/tiff_output.h"
#include "foundation/picture_files.h"

namespace {

// PrepareTiffPage asks this before it decodes anything, so an unusable value costs no image load.
// The code after it has branches for Group 4 and JPEG alone and treats the other two values as
// plain 8-bit pages, so a value added here also needs its layout and tags checked.
bool is_supported(int compression) {
  return compression == COMPRESSION_NONE || compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_LZW ||
         compression == COMPRESSION_JPEG;
}

// Pages are written as 1-, 8- or 24-bit pictures: the reader brings deeper samples to 8 bits.
cv::Mat load_8bit(const char* image_path) { return ReadGreyOrColourPicture(std::filesystem::path(image_path)); }

// An image with neither three nor four channels passes through unconverted. The result then shares
// its pixels with the input instead of copying them, so it must not be modified in place.
cv::Mat to_grey(const cv::Mat& image) {
  cv::Mat grey;
  switch (image.channels()) {
    case 3: cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY); break;
    case 4: cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY); break;
    default: grey = image; break;
  }
  return grey;
}

// A page keeps no alpha: exported pages are opaque scans.
cv::Mat to_rgb(const cv::Mat& image) {
  cv::Mat rgb;
  switch (image.channels()) {
    case 3: cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB); break;
    case 4: cv::cvtColor(image, rgb, cv::COLOR_BGRA2RGB); break;
    default: rgb = image; break;
  }
  return rgb;
}

// The layout follows the channels that come out of the conversion, not just the request. A
// one-channel image stays one-channel in to_rgb, so a grey source becomes a palette page even when
// colour was asked for.
TiffPage lay_out(const cv::Mat& image, bool grey, int compression) {
  TiffPage page;
  page.compression = compression;
  page.width = image.cols;
  page.height = image.rows;
  const cv::Mat pixels = grey || compression == COMPRESSION_CCITTFAX4 ? to_grey(image) : to_rgb(image);
  if (compression == COMPRESSION_CCITTFAX4) {
    // Each row is rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes. PackBlackWhite
    // computes the same row size and relies on the rows lying back to back, as they do in this
    // newly allocated matrix.
    page.rows = cv::Mat(pixels.rows, (pixels.cols + 7) / 8, CV_8UC1);
    PackBlackWhite(pixels, page.rows.data, OtsuThreshold(pixels));
    page.bits_per_sample = 1;
    page.photometric = PHOTOMETRIC_MINISBLACK;
    return page;
  }
  page.rows = pixels;
  page.samples = pixels.channels();
  if (page.samples == 1) {
    page.photometric = PHOTOMETRIC_PALETTE;
    if (compression == COMPRESSION_JPEG) {
      // A grey source with JPEG requested ends up here and is stored as LZW, so read
      // page.compression afterwards rather than the value passed in.
      page.compression = COMPRESSION_LZW;
    }
  } else {
    page.photometric = compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
  }
  return page;
}

}  // namespace

// The order matters to libtiff: the compression tag selects the codec, which in turn makes the
// JPEG settings known, and the colour map's length is taken from the bits per sample already set.
void SetTiffPageTags(TIFF* file, const TiffPage& page, float resolution) {
  TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(file, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
  TIFFSetField(file, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
  TIFFSetField(file, TIFFTAG_XRESOLUTION, resolution);
  TIFFSetField(file, TIFFTAG_YRESOLUTION, resolution);
  TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, page.bits_per_sample);
  TIFFSetField(file, TIFFTAG_COMPRESSION, page.compression);
  if (page.compression == COMPRESSION_JPEG) {
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // With this mode the scanlines are handed over as RGB, as to_rgb leaves them, and libtiff
    // converts them to the YCbCr that the photometric tag declares.
    TIFFSetField(file, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(file, TIFFTAG_JPEGQUALITY, 50);
    // Factors of 1 and 1 keep the chroma at full resolution.
    TIFFSetField(file, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    static float coefficients[3] = {0.299f, 0.587f, 0.114f};
    TIFFSetField(file, TIFFTAG_YCBCRCOEFFICIENTS, coefficients);
  } else {
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, page.photometric);
  }
  TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, page.samples);
  TIFFSetField(file, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (page.photometric == PHOTOMETRIC_PALETTE) {
    static const std::array<uint16_t, 256> grey_map = [] {
      std::array<uint16_t, 256> map{};
      for (int i = 0; i < 256; ++i) {
        // TIFF colour maps hold 16-bit entries, so each level is stretched by 257: 0 stays 0, 128
        // becomes 32896 and 255 becomes 65535. The same ramp serves red, green and blue, which
        // makes the palette grey.
        map[i] = static_cast<uint16_t>(i * 65535 / 255);
      }
      return map;
    }();
    TIFFSetField(file, TIFFTAG_COLORMAP, grey_map.data(), grey_map.data(), grey_map.data());
  }
}

// Builds a normalised histogram, then tries each level as the split and keeps the one with the
// largest variance between the two sides. An empty image returns 0 before the division by its
// pixel count.
int OtsuThreshold(const cv::Mat& grey) {
  std::array<double, 256> probability{};
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* row = grey.ptr<uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) {
      probability[row[x]] += 1.0;
    }
  }
  const double total = static_cast<double>(grey.total());
  if (total == 0) {
    return 0;
  }
  double mean = 0;
  for (int i = 0; i < 256; ++i) {
    probability[i] /= total;
    mean += i * probability[i];
  }
  double weight = 0;
  double partial_mean = 0;
  double best_variance = 0;
  int threshold = 0;
  for (int t = 0; t < 256; ++t) {
    weight += probability[t];
    partial_mean += t * probability[t];
    const double denominator = (1.0 - weight) * weight;
    // One side of the split is empty here, so there is nothing to compare and the division would
    // be by zero. An image of a single level is skipped throughout and returns 0, which packs as
    // white unless that level is 0.
    if (denominator <= 0) {
      continue;
    }
    const double spread = mean * weight - partial_mean;
    const double variance = spread * spread / denominator;
    // The strict comparison keeps the lowest of equal levels. With half the pixels at 50 and half
    // at 200, the mean is 125 and t = 50 gives 37.5 * 37.5 / 0.25 = 5625; levels 51 to 199 only
    // tie, so 50 is returned.
    if (variance > best_variance) {
      best_variance = variance;
      threshold = t;
    }
  }
  return threshold;
}

void PackBlackWhite(const cv::Mat& grey, uint8_t* rows, int threshold) {
  const int row_bytes = (grey.cols + 7) / 8;
  // Starting from all ones makes the page white, including the unused bits at the end of each row,
  // so the loop only has to clear black pixels.
  std::memset(rows, 0xFF, static_cast<size_t>(row_bytes) * grey.rows);
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* pixels = grey.ptr<uint8_t>(y);
    uint8_t* out = rows + static_cast<size_t>(y) * row_bytes;
    for (int x = 0; x < grey.cols; ++x) {
      if (pixels[x] <= threshold) {
        // Pixel 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20, so that byte is ANDed with
        // 0xDF.
        out[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      }
    }
  }
}

TiffPage PrepareTiffPage(const char* image_path, int grey, int compression) {
  TiffPage page;
  if (!is_supported(compression)) {
    page.status = kTiffBadCompression;
    return page;
  }
  const cv::Mat image = load_8bit(image_path);
  if (image.empty()) {
    page.status = kTiffImageNotLoaded;
    return page;
  }
  return lay_out(image, grey != 0, compression);
}

int WriteTiffPage(TIFF* file, const char* image_path, int grey, int compression, float resolution) {
  return WriteTiffPage(file, PrepareTiffPage(image_path, grey, compression), resolution);
}

int WriteTiffPage(TIFF* file, const TiffPage& page, float resolution) {
  if (page.status != kTiffPageWritten) {
    return page.status;
  }
  SetTiffPageTags(file, page, resolution);
  int result = kTiffPageWritten;
  for (int y = 0; y < page.rows.rows; ++y) {
    if (TIFFWriteScanline(file, const_cast<uint8_t*>(page.rows.ptr<uint8_t>(y)), static_cast<uint32_t>(y), 0) < 0) {
      // This must be asked right after the failure. The strip size stands for the bytes libtiff
      // was about to write, because it can refuse a strip before the output's own write procedure
      // sees it.
      result =
          tiff_size_exceeded(file, static_cast<uint64_t>(TIFFStripSize(file))) ? kTiffSizeExceeded : kTiffWriteFailed;
      // The remaining rows are dropped, but FinishTiffPage still runs and receives the failure as
      // its result.
      break;
    }
  }
  return FinishTiffPage(file, result);
}

int FinishTiffPage(TIFF* file, int result) {
  // The directory write also flushes the last strip of a page written by scanlines.
  if (!TIFFWriteDirectory(file) && result == kTiffPageWritten) {
    // Reached only when the rows themselves went well, so an earlier and more exact failure is not
    // overwritten.
    result =
        tiff_size_exceeded(file, static_cast<uint64_t>(TIFFStripSize(file))) ? kTiffSizeExceeded : kTiffWriteFailed;
  }
  return result;
}
