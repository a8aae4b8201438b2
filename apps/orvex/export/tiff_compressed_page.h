// A page compressed into a one-page TIFF in memory, on any thread, and later copied strip by strip,
// still compressed, into the file being written: the costly compression of a multi-page file runs
// on every core while the file itself is written in one pass, in page order.
#pragma once

#include <cstdint>
#include <vector>

#include <tiffio.h>

#include "export/tiff_page.h"

struct CompressedTiffPage {
  int status = kTiffPageWritten;  // what the prepared page had: the copy writes nothing else
  TiffPage layout;                // the page's tags; its rows are let go once compressed
  float resolution = 96;
  std::vector<uint8_t> file;    // the one-page TIFF the strips are in
  uint32_t rows_per_strip = 0;  // 0: the page has no such tag and is one strip
  struct Strip {
    uint64_t offset = 0;
    uint64_t size = 0;
  };
  std::vector<Strip> strips;
  // Tags the codec adds while it compresses (JPEG's tables and reference levels).
  std::vector<uint8_t> jpeg_tables;
  std::vector<float> reference_black_white;
};

// Compresses the prepared page; its rows are released. Throws when libtiff cannot compress it
// (memory, a refused tag), which no later page can make up for.
CompressedTiffPage CompressTiffPage(TiffPage page, float resolution);

// The compressed page as the next page (directory) of `file`, the same as WriteTiffPage would
// have written it: the same tags and strips, the same decoded pixels.
int WriteCompressedTiffPage(TIFF* file, const CompressedTiffPage& page);
