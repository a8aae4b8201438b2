// The file-backed image stream: libharu asks a stream for its size, seeks it to the start and
// reads it to the end once, while the document is written.
#include "export/pdf_image_file.h"

#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Moves a page picture's JPEG bytes out of memory by giving its libharu image a stream that reads
// the file. KeepImageBytesInFile measures the file and installs the callbacks, which share one
// ImageFile through the stream's attr. Seeking opens the file, so a seek to the start has to come
// before each pass of reads; the read that reaches the end closes it. The record lives until
// libharu frees the stream.
struct ImageFile {
  std::string path;
  HPDF_UINT size = 0;
  std::FILE* file = nullptr;
};

ImageFile* image_file(HPDF_Stream stream) { return static_cast<ImageFile*>(stream->attr); }

void close_file(ImageFile* image) {
  if (image->file != nullptr) {
    std::fclose(image->file);
    image->file = nullptr;
  }
}

HPDF_UINT32 image_size(HPDF_Stream stream) { return image_file(stream)->size; }

// The file is opened for the one pass over it and closed at its end: a document of a thousand
// pages holds no thousand open files.
HPDF_STATUS seek_image(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode) {
  ImageFile* image = image_file(stream);
  if (position != 0 || mode != HPDF_SEEK_SET) {
    return HPDF_SetError(stream->error, HPDF_INVALID_OPERATION, 0);
  }
  // A pass that broke off before the end leaves its file open; without this the handle would leak.
  close_file(image);
  std::error_code error;
  // libharu may already have been told the size measured at installation, so a file of another
  // length would give a damaged stream.
  if (std::filesystem::file_size(image->path, error) != image->size || error) {
    return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
  }
  image->file = std::fopen(image->path.c_str(), "rb");
  return image->file != nullptr ? HPDF_OK : HPDF_SetError(stream->error, HPDF_FILE_OPEN_ERROR, 0);
}

HPDF_STATUS read_image(HPDF_Stream stream, HPDF_BYTE* bytes, HPDF_UINT* size) {
  ImageFile* image = image_file(stream);
  if (image->file == nullptr) {
    return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
  }
  const std::size_t wanted = *size;
  *size = static_cast<HPDF_UINT>(std::fread(bytes, 1, wanted, image->file));
  // A full buffer is not yet the end: a 8192-byte file read by 4096 gives two HPDF_OK, then 0
  // bytes with HPDF_STREAM_EOF.
  if (*size == wanted) {
    return HPDF_OK;
  }
  // Asked before close_file, which clears the handle.
  const bool at_end = std::feof(image->file) != 0;
  close_file(image);
  return at_end ? HPDF_STREAM_EOF : HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
}

HPDF_INT32 tell_image(HPDF_Stream stream) {
  ImageFile* image = image_file(stream);
  return image->file != nullptr ? static_cast<HPDF_INT32>(std::ftell(image->file)) : 0;
}

void free_image(HPDF_Stream stream) {
  ImageFile* image = image_file(stream);
  close_file(image);
  delete image;
}

}  // namespace

bool KeepImageBytesInFile(HPDF_Doc document, HPDF_Image image, const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The upper bound keeps positions within the signed 32 bits tell_image returns.
  if (error || size == 0 || size > 0x7FFFFFFF || image->stream == nullptr) {
    return false;
  }
  auto* stream = static_cast<HPDF_Stream>(HPDF_GetMem(document->mmgr, sizeof(HPDF_Stream_Rec)));
  if (stream == nullptr) {
    HPDF_ResetError(document);
    return false;
  }
  auto* attributes = new (std::nothrow) ImageFile{path, static_cast<HPDF_UINT>(size), nullptr};
  if (attributes == nullptr) {
    HPDF_FreeMem(document->mmgr, stream);
    return false;
  }
  *stream = HPDF_Stream_Rec{};
  stream->sig_bytes = HPDF_STREAM_SIG_BYTES;
  stream->type = HPDF_STREAM_FILE;
  stream->mmgr = document->mmgr;
  stream->error = document->mmgr->error;
  stream->read_fn = read_image;
  stream->seek_fn = seek_image;
  stream->tell_fn = tell_image;
  stream->size_fn = image_size;
  stream->free_fn = free_image;
  stream->attr = attributes;
  // The old stream goes last, so each false return above leaves the image as it was.
  HPDF_Stream_Free(image->stream);
  image->stream = stream;
  return true;
}
