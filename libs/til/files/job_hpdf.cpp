// The password job: every listed JPEG block becomes one page (one point per
// pixel) of a PDF that opens only with the caller's password. libharu refuses
// equal owner and user passwords, so the owner password is random.
#include "failure.h"
#include "job_work.h"
#include "pointer_list.h"
#include <win/replacing_file.h>
#include "utf8_path.h"

#include <hpdf.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace til {

namespace {

struct HpdfFree {
  void operator()(HPDF_Doc document) const { HPDF_Free(document); }
};
using HpdfDocument = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HpdfFree>;

HpdfDocument new_document() {
  HpdfDocument document(HPDF_New(nullptr, nullptr));
  require(document != nullptr, TIL_ERROR_HPDF_NEW);
  require(HPDF_SetCompressionMode(document.get(), HPDF_COMP_IMAGE) == HPDF_OK, TIL_ERROR_HPDF_COMPRESSION);
  require(HPDF_SetPageMode(document.get(), HPDF_PAGE_MODE_USE_THUMBS) == HPDF_OK, TIL_ERROR_HPDF_PAGE_MODE);
  return document;
}

// A bad block is skipped: the document forgets its error and goes on.
bool add_page(HPDF_Doc document, const TIL_HLIST_ITEM& item) {
  const HPDF_Image image = HPDF_LoadJpegImageFromMem(document, item.data, static_cast<HPDF_UINT>(item.length));
  if (image == nullptr) {
    HPDF_ResetError(document);
    return false;
  }
  HPDF_ResetError(document);
  const HPDF_Page page = HPDF_AddPage(document);
  if (page == nullptr) {
    HPDF_ResetError(document);
    return false;
  }
  const auto width = static_cast<HPDF_REAL>(HPDF_Image_GetWidth(image));
  const auto height = static_cast<HPDF_REAL>(HPDF_Image_GetHeight(image));
  return HPDF_Page_SetWidth(page, width) == HPDF_OK && HPDF_Page_SetHeight(page, height) == HPDF_OK &&
         HPDF_Page_DrawImage(page, image, 0, 0, width, height) == HPDF_OK;
}

std::string random_owner_password() {
  std::random_device source;
  std::string password;
  for (int i = 0; i < 8; ++i) {
    char group[9];
    std::snprintf(group, sizeof group, "%08x", static_cast<unsigned>(source()));
    password += group;
  }
  return password;
}

void protect_and_save(HPDF_Doc document, const char16_t* pdf_path, const char16_t* password) {
  const std::string path = utf8_path(pdf_path);
  const std::string user_password = utf8_path(password);
  const std::string owner_password = random_owner_password();
  // Without protection nothing is written at all.
  require(HPDF_SetPassword(document, owner_password.c_str(), user_password.c_str()) == HPDF_OK &&
              HPDF_SetEncryptionMode(document, HPDF_ENCRYPT_R3, 16) == HPDF_OK,
          TIL_ERROR_HPDF_SAVE);
  // Saved into libharu's memory stream, then written here with every write checked.
  require(HPDF_SaveToStream(document) == HPDF_OK && HPDF_ResetStream(document) == HPDF_OK, TIL_ERROR_HPDF_SAVE);
  std::vector<HPDF_BYTE> bytes(HPDF_GetStreamSize(document));
  HPDF_UINT32 length = static_cast<HPDF_UINT32>(bytes.size());
  // Reading the whole stream may end with its end-of-stream status.
  const HPDF_STATUS read = HPDF_ReadFromStream(document, bytes.data(), &length);
  require((read == HPDF_OK || read == HPDF_STREAM_EOF) && length == bytes.size(), TIL_ERROR_HPDF_SAVE);
  require(win::write_whole_file(path, bytes.data(), bytes.size()) == win::WholeFileWrite::written, TIL_ERROR_HPDF_SAVE);
}

}  // namespace

void run_hpdf_job(TIL_HPDF_JOB* job) {
  int pages = 0;
  const int code = guarded([&] {
    const HpdfDocument document = new_document();
    for (size_t i = 0; i < job->jpegs->entries.size(); ++i) {
      if (is_cancelled(job->cancel)) break;
      if (add_page(document.get(), *static_cast<const TIL_HLIST_ITEM*>(job->jpegs->entries[i]))) ++pages;
    }
    if (is_cancelled(job->cancel)) {
      pages = 0;
      return;
    }
    require(pages > 0, TIL_ERROR_NO_IMAGE_FILE);
    protect_and_save(document.get(), job->pdfPath, job->password);
  });
  job->callback(code, job->pdfPath, pages, job->user);
}

}  // namespace til
