// JPEG decoding by libjpeg into FreeImage bitmaps, with the decoder's premature-end warning kept.
#include "jpeg_bitmap.h"

#include "failure.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

// FreeImage's own loaders make header-only bitmaps with it; its public header leaves it out.
extern "C" FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeader(BOOL header_only, int width, int height, int bpp,
                                                           unsigned red_mask, unsigned green_mask, unsigned blue_mask);

namespace til {
namespace {

// The library's error exit must not end the process: it jumps back to the decoding instead.
struct DecoderErrors {
  jpeg_error_mgr manager;
  std::jmp_buf resume;
  bool cut_short;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<DecoderErrors*>(info->err)->resume, 1); }

// Warnings are not printed; the one that says the data ended early is remembered.
void note_warning(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<DecoderErrors*>(info->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->cut_short = true;
}

// Reads an open file in pieces through its descriptor; at the end of the file the
// decoder is handed an end marker and warned, as libjpeg's own file source does.
constexpr size_t kPieceBytes = 64 * 1024;
struct DescriptorSource {
  jpeg_source_mgr manager;
  int descriptor;
  off_t offset;
  JOCTET piece[kPieceBytes];
};

void start_source(j_decompress_ptr) {}
void end_source(j_decompress_ptr) {}

boolean fill_piece(j_decompress_ptr info) {
  auto* source = reinterpret_cast<DescriptorSource*>(info->src);
  ssize_t got = 0;
  do got = pread(source->descriptor, source->piece, sizeof source->piece, source->offset);
  while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (source->offset == 0) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->piece[0] = 0xFF;
    source->piece[1] = JPEG_EOI;
    got = 2;
  } else {
    source->offset += got;
  }
  source->manager.next_input_byte = source->piece;
  source->manager.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

// Large segments the decoder does not want are stepped over in the file, not read.
void skip_bytes(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<DescriptorSource*>(info->src);
  const auto wanted = static_cast<size_t>(count);
  if (wanted <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += wanted;
    source->manager.bytes_in_buffer -= wanted;
    return;
  }
  source->offset += static_cast<off_t>(wanted - source->manager.bytes_in_buffer);
  source->manager.bytes_in_buffer = 0;
}

void descriptor_source(j_decompress_ptr info, int descriptor) {
  auto* source = static_cast<DescriptorSource*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(DescriptorSource)));
  source->descriptor = descriptor;
  source->offset = 0;
  source->manager.init_source = start_source;
  source->manager.fill_input_buffer = fill_piece;
  source->manager.skip_input_data = skip_bytes;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = end_source;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  info->src = &source->manager;
}

// Adobe's CMYK files store inverted inks: each colour is its ink times the black ink.
void cmyk_row_to_bgr(const JSAMPLE* cmyk, BYTE* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned black = cmyk[3];
    bgr[FI_RGBA_RED] = static_cast<BYTE>(black * cmyk[0] / 255);
    bgr[FI_RGBA_GREEN] = static_cast<BYTE>(black * cmyk[1] / 255);
    bgr[FI_RGBA_BLUE] = static_cast<BYTE>(black * cmyk[2] / 255);
  }
}

// FreeImage's resolution from the JFIF density, as its loader sets it: its own default of 72
// dots per inch stays where the file gives no unit.
void set_density(FIBITMAP* bitmap, const jpeg_decompress_struct& info) {
  if (info.density_unit == 1) {
    FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(static_cast<float>(info.X_density) / 0.0254 + 0.5));
    FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(static_cast<float>(info.Y_density) / 0.0254 + 0.5));
  } else if (info.density_unit == 2) {
    FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(info.X_density * 100));
    FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(info.Y_density * 100));
  }
}

// Plain C data only between setjmp and longjmp, so nothing is skipped when it jumps.
struct Decoding {
  jpeg_decompress_struct info;
  DecoderErrors errors;
  FIBITMAP* bitmap;
  JSAMPARRAY cmyk_row;
};

struct Request {
  bool header_only;
  int reduction;
  bool accurate;
};

bool run_decoder(Decoding& decoding, const JpegBytes& bytes, const Request& request) {
  jpeg_decompress_struct& info = decoding.info;
  if (setjmp(decoding.errors.resume) != 0) return false;
  jpeg_create_decompress(&info);
  if (bytes.descriptor >= 0)
    descriptor_source(&info, bytes.descriptor);
  else
    jpeg_mem_src(&info, bytes.data, static_cast<unsigned long>(bytes.length));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  const bool cmyk =
      info.num_components == 4 && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
  const bool gray = info.num_components == 1;
  if (!cmyk && !gray && info.num_components != 3) return false;
  if (request.header_only) {
    decoding.bitmap = FreeImage_AllocateHeader(TRUE, static_cast<int>(info.image_width),
                                               static_cast<int>(info.image_height), gray ? 8 : 24, 0, 0, 0);
    if (decoding.bitmap != nullptr) set_density(decoding.bitmap, info);
    return decoding.bitmap != nullptr;
  }
  info.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  info.dct_method = request.accurate ? JDCT_ISLOW : JDCT_IFAST;
  info.do_fancy_upsampling = request.accurate ? TRUE : FALSE;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(request.reduction);
  jpeg_start_decompress(&info);
  decoding.bitmap =
      FreeImage_Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height), gray ? 8 : 24);
  if (decoding.bitmap == nullptr) return false;
  set_density(decoding.bitmap, info);
  if (cmyk)
    decoding.cmyk_row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
  // FreeImage keeps rows bottom-up.
  while (info.output_scanline < info.output_height) {
    BYTE* line =
        FreeImage_GetScanLine(decoding.bitmap, static_cast<int>(info.output_height - 1 - info.output_scanline));
    if (cmyk) {
      jpeg_read_scanlines(&info, decoding.cmyk_row, 1);
      cmyk_row_to_bgr(decoding.cmyk_row[0], line, info.output_width);
    } else {
      JSAMPROW row = line;
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  // Reads on to the end marker: a file that ends before it is told here.
  jpeg_finish_decompress(&info);
  return true;
}

Bitmap run(const JpegBytes& bytes, const Request& request, const JpegRefusals& refusals) {
  Decoding decoding{};
  decoding.info.err = jpeg_std_error(&decoding.errors.manager);
  decoding.errors.manager.error_exit = jump_back;
  decoding.errors.manager.emit_message = note_warning;
  const bool decoded = run_decoder(decoding, bytes, request);
  jpeg_destroy_decompress(&decoding.info);
  Bitmap bitmap(decoding.bitmap);
  require(!decoding.errors.cut_short, refusals.cut_short);
  require(decoded && bitmap != nullptr, refusals.damaged);
  if (FreeImage_GetBPP(bitmap.get()) == 8) set_palette(bitmap.get(), TIL_DIB_GRAY);
  return bitmap;
}

}  // namespace

Bitmap read_jpeg_header(const JpegBytes& bytes, const JpegRefusals& refusals) {
  return run(bytes, {true, 1, false}, refusals);
}

Bitmap decode_jpeg_bitmap(const JpegBytes& bytes, int reduction, bool accurate, const JpegRefusals& refusals) {
  return run(bytes, {false, reduction, accurate}, refusals);
}

}  // namespace til
