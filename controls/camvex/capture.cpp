// Captures: the newest frame becomes a source file and a request for the processing thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "capture_request.h"
#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// The result record keeps 259 characters, the pipe's source and base fields as many.
constexpr std::size_t kLongestPath = 259;

// Colours 6 and 7 are refused. TAVO_GrabBase64 has a narrower list of its own: 0, 1, 4 and 5.
bool is_accepted_colour(int color) { return (color >= 0 && color <= 5) || color == 8 || color == 9; }

// Takes the numbers of file_kind_of, whose -1 ends in the default case. Quality is ignored for
// kinds 0 and 13, and compress counts only for kind 18, where it is checked before the quality.
int check_file_kind(int kind, int quality, int compress) {
  const bool quality_ok = quality >= 0 && quality <= 100;
  switch (kind) {
    case 0:
    case 13: return CDLL_CamvexImp::QC_ERR_NONE;
    case 2:
    case 30: return quality_ok ? CDLL_CamvexImp::QC_ERR_NONE : CDLL_CamvexImp::QC_ERR_QUALITY;
    case 18:
      if (compress != 1 && compress != 4 && compress != 5 && compress != 7)
        return CDLL_CamvexImp::QC_ERR_TIFF_COMPRESSION;
      return quality_ok ? CDLL_CamvexImp::QC_ERR_NONE : CDLL_CamvexImp::QC_ERR_QUALITY;
    default: return CDLL_CamvexImp::QC_ERR_FILE_TYPE;
  }
}

// Cuts the text to 1023 characters so that the terminator still fits into the field.
void copy_text(char16_t (&field)[1025], std::u16string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), 1023);
  std::copy_n(text.begin(), length, field);
  field[length] = u'\0';
}

// An empty folder leaves the bare name, and a separator already at the end is not doubled: "/a"
// and "/a/" both give "/a/b.jpg".
std::u16string joined(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  const char16_t last = folder.back();
  return last == u'/' || last == u'\\' ? folder + name : folder + u'/' + name;
}

// Copies through a temporary name, so that a reader never meets half a file.
bool copy_file_whole(const std::u16string& from, const std::u16string& to) {
  const std::filesystem::path target(to);
  std::filesystem::path temporary = target;
  temporary += ".part";
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(from), temporary, std::filesystem::copy_options::overwrite_existing,
                             error);
  // The temporary file lies beside the target, so the rename stays within one folder and replaces
  // the target in one step.
  if (!error) std::filesystem::rename(temporary, target, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

// Looks only at what follows the last dot, with ASCII capitals folded, so "Scan.JPG" gives 2. A
// dot in a folder name does no harm: "/a.b/c" yields the extension "b/c" and so -1.
int file_kind_of(std::u16string_view path) {
  const auto dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || path.size() - dot - 1 > 23) return -1;
  std::u16string extension(path.substr(dot + 1));
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (extension == u"bmp") return 0;
  if (extension == u"jpg" || extension == u"jpeg") return 2;
  if (extension == u"png") return 13;
  if (extension == u"tif" || extension == u"tiff") return 18;
  if (extension == u"pdf") return 30;
  return -1;
}

// Either kind of slash ends the folder part. "/out/a.jpg" with the folders "/src" and "/res" gives
// the source "/src/a.jpg", the base "/res/a.jpg" and the target "/out/a.jpg" as requested.
CaptureNames capture_names(std::u16string_view requested, const std::u16string& source_folder,
                           const std::u16string& result_folder) {
  const auto separator = requested.find_last_of(u"/\\");
  const std::u16string name(separator == std::u16string_view::npos ? requested : requested.substr(separator + 1));
  return {joined(source_folder, name), joined(result_folder, name), std::u16string(requested)};
}

int CDLL_Camvex::TAVO_SetProcessType(int type) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (type < 0 || type > 4) return QC_ERR_PROCESS_TYPE;
  // Outlines are dropped only when the type really changes, whereas the dual page mode goes back
  // to 3 on each successful call.
  if (type != process_type_) clear_outlines();
  process_type_ = type;
  dual_page_mode_ = 3;
  return QC_ERR_NONE;
}

// With process type 1 and multi-page on, each page found becomes a capture of its own.
// "/out/a.png" with three pages gives "/out/a_1.jpg" to "/out/a_3.jpg", so these are JPEG whatever
// was asked for. The first page that fails ends the loop with its code, while the pages before it
// stay queued. Without pages or a file name it falls through to a single capture, and pageCount is
// not written.
int CDLL_Camvex::TAVO_GrabImage(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality,
                                int compress, const char16_t* secondFile, unsigned* pageCount) {
  if (process_type_ == 1 && multi_page_) {
    QC_PAGE_BLOCK pages;
    {
      // Copying the block keeps the lock short and gives all pages of this call outlines from the
      // same moment.
      std::lock_guard block(page_block_lock_);
      pages = page_block_;
    }
    const int count = std::min(pages.count, 20);
    if (count > 0 && file) {
      if (pageCount) *pageCount = static_cast<unsigned>(count);
      const std::u16string_view requested(file);
      // Without a dot rfind returns npos, which min turns into the full length, so the whole name
      // becomes the stem.
      const std::u16string stem(requested.substr(0, std::min(requested.rfind(u'.'), requested.size())));
      for (int i = 0; i < count; ++i) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "_%d.jpg", i + 1);
        const std::u16string page_file = stem + std::u16string(suffix, suffix + std::strlen(suffix));
        if (int code = capture_step(index, page_file.c_str(), dpi, color, bcr, bpd, quality, compress, secondFile,
                                    &pages.pages[i]))
          return code;
      }
      return QC_ERR_NONE;
    }
  }
  return capture_step(index, file, dpi, color, bcr, bpd, quality, compress, secondFile, nullptr);
}

// All argument checks come before the first allocation, so a refused call leaves nothing to free.
// The source JPEG is written here, on the caller's thread, and only then is the request posted.
// Until the queue accepts it the request belongs to this method, which frees it on each failing
// path.
int CDLL_Camvex::capture_step(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality,
                              int compress, const char16_t* second_file, const TGL_OUTLINE* page) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  if (!file || !*file) return QC_ERR_NULL_ARGUMENT;
  if (!is_accepted_colour(color)) return QC_ERR_COLOR_MODE;
  if (!device_open_) return QC_ERR_DEVICE_NOT_OPEN;
  const int kind = file_kind_of(file);
  if (int code = check_file_kind(kind, quality, compress)) return code;

  const bool split = split_mode_ != 0 && process_type_ == 4;
  const CaptureNames names = capture_names(file, source_folder_, result_folder_);
  const CaptureNames second = capture_names(second_file ? second_file : u"", source_folder_, result_folder_);
  // The second file's names matter only in a split capture, so their length is not checked
  // otherwise.
  if (names.target.size() > kLongestPath || names.source.size() > kLongestPath || names.base.size() > kLongestPath ||
      (split && (second.target.size() > kLongestPath || second.source.size() > kLongestPath ||
                 second.base.size() > kLongestPath)))
    return QC_ERR_OPEN_FILE;

  auto* request = static_cast<QC_GRAB_REQUEST*>(TUL_Alloc(sizeof(QC_GRAB_REQUEST)));
  if (!request) return QC_ERR_OUT_OF_MEMORY;
  // The settings are copied into the request, so changing them later does not alter a capture
  // already queued.
  fill_request(*request, index, color, dpi, bcr, bpd, quality, compress, kind, page);
  copy_text(request->file, file);
  copy_text(request->second_file, second_file ? second_file : u"");

  uint8_t* rgb = nullptr;
  int code = copy_kept_frame_rgb(request->frame, rgb);
  if (code != QC_ERR_NONE) {
    TUL_Free(request);
    return code;
  }
  code = save_source(*request, rgb, names.source, file, split);
  // save_source takes the pointer by reference and may have replaced the buffer, so this frees
  // whichever one is current, after success or failure.
  TUL_Free(rgb);
  if (code != QC_ERR_NONE) {
    TUL_Free(request);
    return code;
  }
  if (split) {
    if (!copy_file_whole(names.source, second.source))
      log_line(u"process_proc, copy of the source failed: %s", second.source.c_str());
    post_path(messages_.image, 0, second.source.c_str());
  }
  // The record came from the kept frame, whose pixels the request does not own, so no pointer to
  // them may travel with it.
  request->frame.pixels = nullptr;
  if (!requests_->post(request)) TUL_Free(request);
  return QC_ERR_NONE;
}

void CDLL_Camvex::fill_request(QC_GRAB_REQUEST& request, int index, int color, int dpi, int bcr, int bpd, int quality,
                               int compress, int kind, const TGL_OUTLINE* page) {
  request.index = index;
  request.color = color;
  request.dpi = dpi;
  request.bcr = static_cast<uint8_t>(bcr);
  request.bpd = static_cast<uint8_t>(bpd);
  request.finger_type = finger_type_;
  request.split_mode = split_mode_;
  request.process_type = process_type_;
  request.quality = quality;
  request.compress = compress;
  request.file_kind = kind;
  // Angle and outline are read under one lock so that they belong together. A given page brings
  // its own corners. In multi-page mode without a page neither branch runs, and the outline keeps
  // the zeros of the block.
  std::lock_guard view(view_lock_);
  request.angle = angle_;
  if (page) {
    const float corners[8] = {page->x0, page->y0, page->x1, page->y1, page->x2, page->y2, page->x3, page->y3};
    std::copy(std::begin(corners), std::end(corners), request.outline);
  } else if (!multi_page_) {
    std::copy(capture_outline_.begin(), capture_outline_.end(), request.outline);
  }
}

// The kept frame as RGB, or 4 when no frame arrived yet.
int CDLL_Camvex::copy_kept_frame_rgb(TGL_IMAGE& record, uint8_t*& rgb) {
  // The lock is held through the conversion because the kept pixels must stay in place while they
  // are read. The caller owns the resulting buffer and releases it with TUL_Free.
  win::LockGuard kept(kept_lock_);
  if (!kept_.pixels) return QC_ERR_NULL_ARGUMENT;
  record = kept_.record;
  if (TIL_BGR_To_RGB(image_, record.width, record.height, kept_.pixels, &rgb) != 0) return QC_ERR_OUT_OF_MEMORY;
  return QC_ERR_NONE;
}

// Rescales and turns the copy as asked, then saves it once as the source JPEG.
int CDLL_Camvex::save_source(QC_GRAB_REQUEST& request, uint8_t*& rgb, const std::u16string& source,
                             const char16_t* file, bool split) {
  TGL_IMAGE& frame = request.frame;
  // Scaling comes first, then turning, then saving. Each step frees the old buffer only once the
  // new one exists, so on an error rgb still points to a block the caller can free.
  if (grab_scale_ != 1.0f) {
    uint8_t* scaled = nullptr;
    if (int code = TIL_RGB_SCALE(image_, frame.width, frame.height, rgb, grab_width_, grab_height_, &scaled)) {
      post_path(messages_.image, static_cast<WPARAM>(code), file);
      log_line(u"Scale failed, error[%d]: %s", code, text_or_empty(TIL_GetErrorStr(code)));
      return image_error(code);
    }
    TUL_Free(rgb);
    rgb = scaled;
    // The record must follow the pixels, since the turn and the JPEG writer take their sizes from
    // it.
    frame.width = grab_width_;
    frame.height = grab_height_;
  }
  // A split capture is saved unturned. Otherwise the new size comes back from the library, as a
  // quarter turn makes 1600 x 1200 into 1200 x 1600.
  if (!split && request.angle != 0) {
    uint8_t* turned = nullptr;
    int32_t width = 0, height = 0;
    if (int code = TIL_DIB_ROTATE(image_, TIL_DIB_RGB, frame.width, frame.height, rgb, request.angle, &width, &height,
                                  &turned)) {
      post_path(messages_.image, static_cast<WPARAM>(code), file);
      log_line(u"Rotate failed, error[%d]: %s", code, text_or_empty(TIL_GetErrorStr(code)));
      return image_error(code);
    }
    TUL_Free(rgb);
    rgb = turned;
    frame.width = width;
    frame.height = height;
  }
  // The source is saved at a fixed quality of 85; the caller's quality only travels in the
  // request.
  if (int code = TIL_DIB_To_JPEG_EX(image_, TIL_DIB_RGB, frame.width, frame.height, rgb, source.c_str(), 85,
                                    request.dpi, request.dpi)) {
    log_line(u"process_proc, TIL_DIB_To_JPEG_EX() error: %s, %s", text_or_empty(TIL_GetErrorStr(code)), file);
    post_path(messages_.image, static_cast<WPARAM>(code), file);
    return image_error(code);
  }
  // Success reports code 0 with the source path, while the failures above report their code with
  // the requested file.
  post_path(messages_.image, 0, source.c_str());
  return QC_ERR_NONE;
}

// Queues the camera's raw data instead of a converted frame and writes no source file, hence the
// file kind -1 and compress 0.
int CDLL_Camvex::TAVO_GrabBase64(int index, int dpi, int color, int bcr, int bpd, int quality) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (recording_) return QC_ERR_BASE64_RECORDING;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  if (quality < 0 || quality > 100) return QC_ERR_QUALITY;
  if (color != 0 && color != 1 && color != 4 && color != 5) return QC_ERR_COLOR_MODE;
  if (!device_open_) return QC_ERR_DEVICE_NOT_OPEN;
  auto* request = static_cast<QC_GRAB_REQUEST*>(TUL_Alloc(sizeof(QC_GRAB_REQUEST)));
  if (!request) return QC_ERR_OUT_OF_MEMORY;
  fill_request(*request, index, color, dpi, bcr, bpd, quality, 0, -1, nullptr);
  request->base64 = 1;
  {
    // Length and bytes are read under one lock so that they match. With nothing kept, the request
    // goes out with a null pointer and length 0.
    win::LockGuard kept(kept_lock_);
    if (kept_.raw_length > 0) {
      request->raw = static_cast<uint8_t*>(TUL_Alloc(kept_.raw_length));
      if (!request->raw) {
        TUL_Free(request);
        return QC_ERR_OUT_OF_MEMORY;
      }
      std::copy_n(kept_.raw, kept_.raw_length, request->raw);
      request->raw_length = kept_.raw_length;
    }
  }
  if (!requests_->post(request)) {
    // A refused request still belongs to this method. The raw block goes first because its only
    // pointer here lies in the request.
    TUL_Free(request->raw);
    TUL_Free(request);
  }
  return QC_ERR_NONE;
}

}  // namespace camvex
