// A capture on its way from the host's thread to the processing thread.
#pragma once

#include <cstdint>
#include <string>

#include <tgl/tgl.h>

namespace camvex {

// A zero-filled library block; the frame record travels for its size only.
struct QC_GRAB_REQUEST {
  int32_t index;
  uint8_t base64;
  int32_t angle;
  int32_t color;
  int32_t dpi;
  uint8_t bpd;
  uint8_t bcr;
  uint8_t finger_type;
  uint8_t split_mode;
  int32_t process_type;
  float outline[8];
  int32_t quality;
  int32_t compress;
  int32_t file_kind;
  int32_t raw_length;
  uint8_t* raw;
  char16_t file[1025];
  char16_t second_file[1025];
  TGL_IMAGE frame;
};

// "bmp" 0, "jpg"/"jpeg" 2, "png" 13, "tif"/"tiff" 18, "pdf" 30, anything else -1.
int file_kind_of(std::u16string_view path);

// The names one capture writes, from the requested path: the source and base files take its
// name into the source and result folders.
struct CaptureNames {
  std::u16string source;
  std::u16string base;
  std::u16string target;
};
CaptureNames capture_names(std::u16string_view requested, const std::u16string& source_folder,
                           const std::u16string& result_folder);

}  // namespace camvex
