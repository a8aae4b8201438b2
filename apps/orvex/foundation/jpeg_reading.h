// Reading JPEG files for libjpeg-turbo's own decoder.
#pragma once

#include <filesystem>
#include <vector>

#include <turbojpeg.h>

// A decompressor for one decode; its handle is null when none could be made.
struct TurboDecoder {
  tjhandle handle = tjInitDecompress();
  TurboDecoder() = default;
  TurboDecoder(const TurboDecoder&) = delete;
  TurboDecoder& operator=(const TurboDecoder&) = delete;
  ~TurboDecoder() {
    if (handle != nullptr) tjDestroy(handle);
  }
};

// The whole file when it starts as a JPEG does, else nothing.
std::vector<unsigned char> ReadJpegFile(const std::filesystem::path& path);
