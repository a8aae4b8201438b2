// Whether a file or a buffer holds a JPEG whose header decodes.
#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <jpeglib.h>

#include "image_files.h"
#include "logger.h"

namespace {

// The library's error exit must not end the process: it jumps back to the reader instead.
struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf resume;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->resume, 1); }

void silence_warning(j_common_ptr) {}

using SourceSetup = void (*)(j_decompress_ptr info, const void* source, std::size_t length);

// Plain C data only between setjmp and longjmp, so nothing is skipped when it jumps.
bool header_decodes(SourceSetup setup, const void* source, std::size_t length) {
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
  setup(&info, source, length);
  const bool valid = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  jpeg_destroy_decompress(&info);
  return valid;
}

void memory_source(j_decompress_ptr info, const void* source, std::size_t length) {
  jpeg_mem_src(info, static_cast<const unsigned char*>(source), static_cast<unsigned long>(length));
}

void file_source(j_decompress_ptr info, const void* source, std::size_t) {
  jpeg_stdio_src(info, static_cast<std::FILE*>(const_cast<void*>(source)));
}

}  // namespace

bool is_jpeg(const unsigned char* buffer, std::size_t length) {
  if (buffer == nullptr || length == 0) return false;
  return header_decodes(memory_source, buffer, length);
}

// Reads only as far as the header goes, not the whole file.
bool IsJPGFile(const std::filesystem::path& path) {
  try {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0 || error) {
      return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    return header_decodes(file_source, file.get(), 0);
  } catch (const std::exception& exception) {
    g_logger.LogError("[%s--%d]exception caught---ErrMsg = %s, ErrCode = %d", __func__, __LINE__, exception.what(),
                      errno);
    return false;
  }
}

namespace {

// Writers may pad after the end marker; it is looked for in this many closing bytes.
constexpr std::streamoff kEndMarkerWindow = 1024;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_as_png(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, sizeof kPngSignature> head{};
  return file.read(head.data(), head.size()) && std::memcmp(head.data(), kPngSignature, head.size()) == 0;
}

bool named_jpeg(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".jpg" || extension == ".jpeg";
}

bool ends_with_marker(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (!file || size < 4) return false;
  const std::streamoff window = std::min(size, kEndMarkerWindow);
  std::vector<char> tail(static_cast<std::size_t>(window));
  file.seekg(size - window);
  if (!file.read(tail.data(), window)) return false;
  constexpr std::array<char, 2> kEnd = {static_cast<char>(0xFF), static_cast<char>(0xD9)};
  return std::search(tail.begin(), tail.end(), kEnd.begin(), kEnd.end()) != tail.end();
}

}  // namespace

FileProblem JpegHeaderProblem(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return FileProblem::kMissing;
  if (!std::filesystem::is_regular_file(status)) return FileProblem::kNotRegularFile;
  if (std::filesystem::file_size(path, error) == 0 || error) return FileProblem::kEmpty;
  if (!IsJPGFile(path))
    return named_jpeg(path) && starts_as_png(path) ? FileProblem::kPngNamedJpeg : FileProblem::kNotPicture;
  return FileProblem::kNone;
}

FileProblem JpegFileProblem(const std::filesystem::path& path) {
  if (const FileProblem problem = JpegHeaderProblem(path); problem != FileProblem::kNone) return problem;
  return ends_with_marker(path) ? FileProblem::kNone : FileProblem::kCutShort;
}
