// Pages compressed by libtiff into memory and copied raw into the multi-page file.
#include "export/tiff_compressed_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "export/tiff_output.h"

namespace {

// A TIFF file held in memory; a write past its end grows it.
struct MemoryFile {
  std::vector<uint8_t>& bytes;
  uint64_t position = 0;
};

tmsize_t memory_read(thandle_t handle, void* data, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->position >= file->bytes.size()) {
    return 0;
  }
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), file->bytes.size() - file->position);
  std::memcpy(data, file->bytes.data() + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t memory_write(thandle_t handle, void* data, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0) {
    return 0;
  }
  const uint64_t end = file->position + static_cast<uint64_t>(size);
  // No exception may cross libtiff: a page that does not fit in memory is a failed write.
  try {
    if (end > file->bytes.size()) {
      file->bytes.resize(end);
    }
  } catch (const std::exception&) {
    return -1;
  }
  std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(size));
  file->position = end;
  return size;
}

toff_t memory_seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  switch (whence) {
    case SEEK_SET: file->position = offset; break;
    case SEEK_CUR: file->position += offset; break;
    case SEEK_END: file->position = file->bytes.size() + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return file->position;
}

int memory_close(thandle_t) { return 0; }

toff_t memory_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

// Reading maps the bytes as they are.
int memory_map(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  *base = file->bytes.data();
  *size = file->bytes.size();
  return 1;
}

void memory_unmap(thandle_t, void*, toff_t) {}

TIFF* open_memory(MemoryFile& file, const char* mode) {
  return TIFFClientOpen("page in memory", mode, &file, memory_read, memory_write, memory_seek, memory_close,
                        memory_size, memory_map, memory_unmap);
}

// Room for the compressed page that rarely needs to grow: LZW on noise comes out a little larger
// than the rows it was given. Only the part written is ever touched.
std::size_t expected_size(const TiffPage& page) {
  const std::size_t rows = page.rows.total() * page.rows.elemSize();
  return rows + rows / 4 + (std::size_t{64} << 10);
}

void compress(TiffPage& page, float resolution, std::vector<uint8_t>& bytes) {
  MemoryFile sink{bytes};
  TIFF* tiff = open_memory(sink, "w");
  if (tiff == nullptr) {
    throw std::runtime_error("libtiff cannot open a page in memory");
  }
  const int written = WriteTiffPage(tiff, page, resolution);
  TIFFClose(tiff);
  if (written != kTiffPageWritten) {
    throw std::runtime_error("libtiff cannot compress the page");
  }
}

// Where the strips are, and the tags the codec added, in the page just compressed.
void read_back(CompressedTiffPage& compressed) {
  MemoryFile source{compressed.file};
  // Unchopped: an uncompressed page of one strip is copied as that one strip.
  TIFF* tiff = open_memory(source, "rc");
  if (tiff == nullptr) {
    throw std::runtime_error("libtiff cannot read the compressed page");
  }
  // Pages written by scanlines without a strip height are one strip, and carry no such tag.
  if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &compressed.rows_per_strip) != 1) {
    compressed.rows_per_strip = 0;
  }
  bool sound = true;
  const uint32_t strips = TIFFNumberOfStrips(tiff);
  compressed.strips.reserve(strips);
  for (uint32_t strip = 0; strip < strips && sound; ++strip) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, strip, &error);
    const uint64_t size = TIFFGetStrileByteCountWithErr(tiff, strip, &error);
    sound = error == 0 && offset <= compressed.file.size() && size <= compressed.file.size() - offset;
    compressed.strips.push_back({offset, size});
  }
  uint32_t table_bytes = 0;
  const uint8_t* tables = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &table_bytes, &tables) == 1 && tables != nullptr) {
    compressed.jpeg_tables.assign(tables, tables + table_bytes);
  }
  const float* reference = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, &reference) == 1 && reference != nullptr) {
    compressed.reference_black_white.assign(reference, reference + 6);
  }
  TIFFClose(tiff);
  if (!sound) {
    throw std::runtime_error("the compressed page has strips outside it");
  }
}

}  // namespace

CompressedTiffPage CompressTiffPage(TiffPage page, float resolution) {
  CompressedTiffPage compressed;
  compressed.status = page.status;
  compressed.resolution = resolution;
  if (page.status == kTiffPageWritten) {
    compressed.file.reserve(expected_size(page));
    compress(page, resolution, compressed.file);
    page.rows.release();
    read_back(compressed);
  }
  compressed.layout = std::move(page);
  return compressed;
}

int WriteCompressedTiffPage(TIFF* file, const CompressedTiffPage& page) {
  if (page.status != kTiffPageWritten) {
    return page.status;
  }
  SetTiffPageTags(file, page.layout, page.resolution);
  if (page.rows_per_strip != 0) {
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, page.rows_per_strip);
  }
  if (!page.jpeg_tables.empty()) {
    TIFFSetField(file, TIFFTAG_JPEGTABLES, static_cast<uint32_t>(page.jpeg_tables.size()), page.jpeg_tables.data());
  }
  if (!page.reference_black_white.empty()) {
    TIFFSetField(file, TIFFTAG_REFERENCEBLACKWHITE, page.reference_black_white.data());
  }
  int result = kTiffPageWritten;
  for (std::size_t strip = 0; strip < page.strips.size(); ++strip) {
    const CompressedTiffPage::Strip& where = page.strips[strip];
    // libtiff takes the data it only reads as writable.
    auto* data = const_cast<uint8_t*>(page.file.data() + where.offset);
    if (TIFFWriteRawStrip(file, static_cast<uint32_t>(strip), data, static_cast<tmsize_t>(where.size)) < 0) {
      result = tiff_size_exceeded(file, where.size) ? kTiffSizeExceeded : kTiffWriteFailed;
      break;
    }
  }
  return FinishTiffPage(file, result);
}
