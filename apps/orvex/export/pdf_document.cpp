// Set-up and completion of the export's PDF documents; libharu saves into memory and the file
// is written through a temporary name, since libharu reports success on a truncated write.
#include "export/pdf_document.h"

#include <hpdf_doc.h>
#include <hpdf_pdfa.h>

#include <fcntl.h>
#include <hpdf_streams.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include <win/text.h>

#include "foundation/logger.h"
#include "foundation/replacing_write.h"
#include "srgb_profile.h"

namespace {

// Prepares a libharu document before its pages are added and writes it out afterwards: SetUp
// first, then the pages, then Complete. Complete sets dates, conformance and encryption in an
// order libharu depends on, then streams the result through FileSink, which gathers libharu's
// pieces into blocks for the temporary file. Failed libharu calls become PdfError through
// CheckPdf, while a file that cannot be opened or finished gives false.
constexpr char kProducer[] = "Pelmora 4.6.3";
constexpr char kOutputIntent[] = "sRGB IEC61966-2.1";
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

HPDF_Date local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The Windows bias is minutes to add to local time for UTC: the opposite of the zone offset.
  const long bias = -local.tm_gmtoff / 60;
  HPDF_Date date{};
  date.year = local.tm_year + 1900;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  date.hour = local.tm_hour;
  date.minutes = local.tm_min;
  date.seconds = local.tm_sec;
  // The sign is turned back here: UTC+8 has tm_gmtoff 28800, so bias is -480 and the date gets
  // '+', 8 and 0. UTC-3:30 gives bias 210, hence '-', 3 and 30.
  date.ind = bias < 0 ? '+' : bias == 0 ? ' ' : '-';
  date.off_hour = static_cast<HPDF_INT>(std::labs(bias) / 60);
  date.off_minutes = static_cast<HPDF_INT>(std::labs(bias) % 60);
  return date;
}

void append_output_intent(HPDF_Doc document) {
  HPDF_Stream profile = HPDF_MemStream_New(document->mmgr, static_cast<HPDF_UINT>(til::srgb_profile_size));
  CheckPdf(document, profile != nullptr ? HPDF_OK : HPDF_FAILD_TO_ALLOC_MEM);
  const HPDF_STATUS written =
      HPDF_Stream_Write(profile, til::srgb_profile, static_cast<HPDF_UINT>(til::srgb_profile_size));
  // 3 is the number of colour components of an RGB profile. The load is skipped when the profile
  // did not reach the stream whole.
  HPDF_OutputIntent intent =
      written == HPDF_OK ? HPDF_ICC_LoadIccFromMem(document, document->mmgr, profile, document->xref, 3) : nullptr;
  // Freed before the checks, because either of them may throw and nothing else would release the
  // stream.
  HPDF_Stream_Free(profile);
  CheckPdf(document, written);
  CheckPdf(document, intent != nullptr ? HPDF_OK : HPDF_GetError(document));
  CheckPdf(document, HPDF_PDFA_AppendOutputIntents(document, kOutputIntent, intent));
}

// libharu names the metadata stream's subtype "SubType"; readers want "Subtype".
void correct_metadata_subtype(HPDF_Doc document) {
  auto metadata = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(document->catalog, "Metadata", HPDF_OCLASS_DICT));
  // The removal succeeds only when the misspelt key was there, so metadata without it stays as it
  // is.
  if (metadata != nullptr && HPDF_Dict_RemoveElement(metadata, "SubType") == HPDF_OK) {
    CheckPdf(document, HPDF_Dict_AddName(metadata, "Subtype", "XML"));
  }
}

// The saved document goes to the file through our own checked writes, gathered into large
// blocks: libharu's file writer does not see a failed flush, and its memory stream copies twice.
class FileSink {
 public:
  // O_EXCL makes the open fail when the name already exists, so the sink writes only to a file it
  // created itself.
  explicit FileSink(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) {
    block_.reserve(kWriteBlock);
  }
  ~FileSink() {
    // Still open only when finish() was not reached, for instance because CheckPdf threw during
    // the save.
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Called by libharu for each piece of the document; attr is the sink given to
  // HPDF_CallbackWriter_New. The piece is always added whole, so a block may grow beyond
  // kWriteBlock before it is flushed.
  static HPDF_STATUS write(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) {
    auto* sink = static_cast<FileSink*>(stream->attr);
    sink->block_.insert(sink->block_.end(), data, data + size);
    return sink->block_.size() < kWriteBlock || sink->flush() ? HPDF_OK : HPDF_FILE_IO_ERROR;
  }

  // Must be called once after the save, as the last partial block is still in memory. The close
  // runs even when the flush or fsync failed, and its own error counts too.
  bool finish() {
    const bool written = flush() && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return written && closed;
  }

 private:
  bool flush() {
    const char* data = block_.data();
    std::size_t size = block_.size();
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      // A write of 0 bytes counts as a failure; repeating it could loop for ever. A short write
      // goes on with the rest below.
      if (written <= 0) {
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    block_.clear();
    return true;
  }

  int fd_;
  std::vector<char> block_;
};

bool save_to_file(HPDF_Doc document, const std::filesystem::path& path) {
  FileSink sink(path);
  if (!sink.is_open()) {
    return false;
  }
  HPDF_Stream stream = HPDF_CallbackWriter_New(document->mmgr, FileSink::write, &sink);
  CheckPdf(document, stream != nullptr ? HPDF_OK : HPDF_FAILD_TO_ALLOC_MEM);
  HPDF_Stream_Free(document->stream);
  // HPDF_SaveToStream writes into the stream the document already has, so putting ours there sends
  // the bytes straight to the sink.
  document->stream = stream;
  const HPDF_STATUS saved = HPDF_SaveToStream(document);
  // Detached before it is freed: otherwise freeing the document later would free the same stream
  // again.
  document->stream = nullptr;
  HPDF_Stream_Free(stream);
  CheckPdf(document, saved);
  return sink.finish();
}

}  // namespace

// Runs inside libharu's C code, which no exception should cross, so it only logs.
void PdfErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void*) {
  g_logger.LogError("ERROR: error_no=%04X, detail_no=%u\n", static_cast<unsigned>(error_no),
                    static_cast<unsigned>(detail_no));
}

void CheckPdf(HPDF_Doc document, HPDF_STATUS status) {
  if (status != HPDF_OK) {
    // The document's own error is more exact than the status passed in; the status is used when
    // the document is null or has recorded none, so HPDF_OK is never thrown.
    const HPDF_STATUS error_no = document != nullptr ? HPDF_GetError(document) : status;
    throw PdfError{error_no != HPDF_OK ? error_no : status};
  }
}

PdfDocument::PdfDocument() : document_(HPDF_New(PdfErrorHandler, nullptr)) {}

void PdfDocument::SetUp(bool pdfa) {
  HPDF_Doc document = get();
  document->pdf_version = HPDF_VER_14;
  CheckPdf(document, HPDF_SetCompressionMode(document, HPDF_COMP_IMAGE));
  CheckPdf(document, HPDF_SetPageMode(document, HPDF_PAGE_MODE_USE_THUMBS));
  // Fonts and encodings must be registered before HPDF_GetFont can find "SimHei" and "GBK-EUC-H".
  CheckPdf(document, HPDF_UseCNSFonts(document));
  CheckPdf(document, HPDF_UseCNSEncodings(document));
  // A PDF/A file may hold no font it does not embed; the pages draw no text anyway.
  if (!pdfa) {
    font_ = HPDF_GetFont(document, "SimHei", "GBK-EUC-H");
    CheckPdf(document, font_ != nullptr ? HPDF_OK : HPDF_GetError(document));
  }
  CheckPdf(document, HPDF_SetInfoAttr(document, HPDF_INFO_PRODUCER, kProducer));
}

bool PdfDocument::Complete(const std::u16string& path, bool pdfa, const std::string& owner_password,
                           const std::string& user_password) {
  HPDF_Doc document = get();
  // libharu writes the PDF/A metadata packet only when the dates are already set.
  const HPDF_Date date = local_date();
  CheckPdf(document, HPDF_SetInfoDateAttr(document, HPDF_INFO_CREATION_DATE, date));
  CheckPdf(document, HPDF_SetInfoDateAttr(document, HPDF_INFO_MOD_DATE, date));
  if (pdfa) {
    CheckPdf(document, HPDF_PDFA_SetPDFAConformance(document, HPDF_PDFA_1B));
    append_output_intent(document);
  }
  // Without an owner password the file is not encrypted and user_password is ignored.
  if (!owner_password.empty()) {
    CheckPdf(document, HPDF_SetPassword(document, owner_password.c_str(), user_password.c_str()));
    // Must follow HPDF_SetPassword, which creates the encryption dictionary this call needs. The
    // key length is in bytes: 16 is 128 bits.
    CheckPdf(document, HPDF_SetEncryptionMode(document, HPDF_ENCRYPT_R3, 16));
  }
  if (pdfa) {
    correct_metadata_subtype(document);
  }
  return WriteReplacing(win::utf16_to_utf8(path), [document](const std::filesystem::path& temporary) {
    return save_to_file(document, temporary);
  });
}
