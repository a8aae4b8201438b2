// A TIFF file being written, with a limit on the size it may grow to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include <tiffio.h>

#include "export/tiff_page.h"

struct TiffSink;

class TiffOutput {
 public:
  // Creates `path` exclusively: a name someone planted is never written through.
  TiffOutput(const std::filesystem::path& path, uint64_t size_limit = kTiffSizeLimit);
  ~TiffOutput();
  TiffOutput(const TiffOutput&) = delete;
  TiffOutput& operator=(const TiffOutput&) = delete;

  // The open TIFF, or null when the file could not be made.
  TIFF* tiff() const { return tiff_; }
  // Flushes and closes; false when the file could not be finished.
  bool close();

 private:
  std::unique_ptr<TiffSink> sink_;
  TIFF* tiff_ = nullptr;
};

// True when the last failed write of `file`, of `next_write` bytes, came from the size limit.
bool tiff_size_exceeded(TIFF* file, uint64_t next_write);
