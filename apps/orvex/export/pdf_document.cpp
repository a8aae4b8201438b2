// Set-up and completion of the export's PDF documents; libharu saves into memory and the file
// is written through a temporary name, since libharu reports success on a truncated write.
#include "export/pdf_document.h"

#include <hpdf_doc.h>
#include <hpdf_pdfa.h>

#include <algorithm>
#include <ctime>
#include <string_view>
#include <vector>

#include <win/text.h>

#include "foundation/logger.h"
#include "foundation/replace_file.h"
#include "srgb_profile.h"

namespace {

constexpr char kProducer[] = "Pelmora 4.6.3";
constexpr char kOutputIntent[] = "sRGB IEC61966-2.1";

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
  HPDF_OutputIntent intent =
      written == HPDF_OK ? HPDF_ICC_LoadIccFromMem(document, document->mmgr, profile, document->xref, 3) : nullptr;
  HPDF_Stream_Free(profile);
  CheckPdf(document, written);
  CheckPdf(document, intent != nullptr ? HPDF_OK : HPDF_GetError(document));
  CheckPdf(document, HPDF_PDFA_AppendOutputIntents(document, kOutputIntent, intent));
}

std::vector<HPDF_BYTE> saved_bytes(HPDF_Doc document) {
  CheckPdf(document, HPDF_SaveToStream(document));
  CheckPdf(document, HPDF_ResetStream(document));
  std::vector<HPDF_BYTE> bytes(HPDF_GetStreamSize(document));
  HPDF_UINT32 length = static_cast<HPDF_UINT32>(bytes.size());
  const HPDF_STATUS read = HPDF_ReadFromStream(document, bytes.data(), &length);
  CheckPdf(document, read == HPDF_STREAM_EOF ? HPDF_OK : read);
  bytes.resize(length);
  return bytes;
}

// libharu names the metadata stream's subtype "/SubType"; readers want "/Subtype" (same length,
// so no offset moves).
void correct_metadata_subtype(std::vector<HPDF_BYTE>& bytes) {
  constexpr std::string_view wrong = "/SubType /XML";
  auto found = std::search(bytes.begin(), bytes.end(), wrong.begin(), wrong.end());
  if (found != bytes.end()) {
    found[4] = 't';
  }
}

}  // namespace

void PdfErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void*) {
  g_logger.LogError("ERROR: error_no=%04X, detail_no=%u\n", static_cast<unsigned>(error_no),
                    static_cast<unsigned>(detail_no));
}

void CheckPdf(HPDF_Doc document, HPDF_STATUS status) {
  if (status != HPDF_OK) {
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
  if (!owner_password.empty()) {
    CheckPdf(document, HPDF_SetPassword(document, owner_password.c_str(), user_password.c_str()));
    CheckPdf(document, HPDF_SetEncryptionMode(document, HPDF_ENCRYPT_R3, 16));
  }
  std::vector<HPDF_BYTE> bytes = saved_bytes(document);
  if (pdfa) {
    correct_metadata_subtype(bytes);
  }
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return replace_file(win::utf16_to_utf8(path), content, 0644);
}
