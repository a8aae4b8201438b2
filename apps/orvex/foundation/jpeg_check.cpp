// Whether a file or a buffer holds a JPEG whose header decodes.
#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "image_files.h"
#include "logger.h"
#include "picture_files.h"

namespace {

// The library's error exit must not end the process: it jumps back to the reader instead.
struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf resume;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->resume, 1); }

void silence_warning(j_common_ptr) {}

// Plain C data only between setjmp and longjmp, so nothing is skipped when it jumps.
bool header_decodes(const unsigned char* buffer, std::size_t length) {
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  errors.manager.output_message = silence_warning;
  if (setjmp(errors.resume) != 0) {
    char message[JMSG_LENGTH_MAX] = {};
    errors.manager.format_message(reinterpret_cast<j_common_ptr>(&info), message);
    g_logger.LogError("[%s--%d]jpeg_decompress!------ErrMsg = %s", "is_jpeg", __LINE__, message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, buffer, static_cast<unsigned long>(length));
  const bool valid = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  jpeg_destroy_decompress(&info);
  return valid;
}

}  // namespace

bool is_jpeg(const unsigned char* buffer, std::size_t length) {
  if (buffer == nullptr || length == 0) return false;
  return header_decodes(buffer, length);
}

// Reads only as far as the header goes, through the program's picture reader: a FIFO or folder
// named like a page is no JPEG and never waited on.
bool IsJPGFile(const std::filesystem::path& path) {
  const PictureFacts facts = ReadPictureFacts(path);
  return facts.isJpeg() && (facts.problem == FileProblem::kNone || facts.problem == FileProblem::kPictureTooLarge);
}

namespace {

bool named_jpeg(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".jpg" || extension == ".jpeg";
}

// What the picture reader made of the file, for a file that has to be a JPEG.
FileProblem as_jpeg(const std::filesystem::path& path, FileProblem problem, int file_type) {
  if (problem != FileProblem::kNone) return problem;
  if (file_type == kJpegFileType) return FileProblem::kNone;
  return file_type == kPngFileType && named_jpeg(path) ? FileProblem::kPngNamedJpeg : FileProblem::kNotPicture;
}

}  // namespace

FileProblem JpegHeaderProblem(const std::filesystem::path& path) {
  const PictureFacts facts = ReadPictureFacts(path);
  const FileProblem problem = as_jpeg(path, facts.problem, facts.fileType);
  if (problem == FileProblem::kNone && (facts.width > kMaxPictureSide || facts.height > kMaxPictureSide))
    return FileProblem::kPictureTooLarge;
  return problem;
}

// Decoded at an eighth of its size: the decoder itself tells a file cut short, whatever follows
// its end marker.
FileProblem JpegFileProblem(const std::filesystem::path& path) {
  const PictureRead read = ReadPicture(path, 8);
  return as_jpeg(path, read.problem, read.fileType);
}
