// The libharu document recipe both PDF writers follow around their pages.
#pragma once

#include <hpdf.h>

#include <memory>
#include <string>
#include <type_traits>

// Logs a libharu error and remembers it in the document; the caller's check then throws it.
void PdfErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);

// A libharu error number, thrown where a libharu call failed.
struct PdfError {
  HPDF_STATUS error_no;
};

// Throws PdfError with the document's error number when status is not HPDF_OK.
void CheckPdf(HPDF_Doc document, HPDF_STATUS status);

class PdfDocument {
 public:
  PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False when libharu could not make a document.
  explicit operator bool() const { return document_ != nullptr; }
  HPDF_Doc get() const { return document_.get(); }
  HPDF_Font font() const { return font_; }

  // Version 1.4, image compression, thumbnails page mode, the CNS fonts and encodings, the
  // font handed to every page (none for PDF/A), the producer. Throws PdfError.
  void SetUp(bool pdfa);
  // Dates, PDF/A, password, then the bytes go to `path` through a temporary name.
  // Throws PdfError for a libharu failure; false when the file cannot be written.
  bool Complete(const std::u16string& path, bool pdfa, const std::string& owner_password,
                const std::string& user_password);

 private:
  struct Free {
    void operator()(HPDF_Doc document) const { HPDF_Free(document); }
  };
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, Free> document_;
  HPDF_Font font_ = nullptr;
};
