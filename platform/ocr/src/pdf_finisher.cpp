// The searchable PDF out of the renderer's working file, as it is or finished as PDF/A-2B.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <system_error>

#include "pdfa_metadata.h"
#include "srgb_profile.h"
#include "writers.h"

namespace ocr {

namespace {

// The identification LibTIL's PDF/A writers give: XMP metadata and an sRGB output intent.
void add_pdfa_identity(QPDF& pdf) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&pdf, til::pdfa_metadata_packet(2, 'B'));
  metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  root.replaceKey("/Metadata", metadata);

  QPDFObjectHandle profile = QPDFObjectHandle::newStream(
      &pdf, std::string(reinterpret_cast<const char*>(til::srgb_profile), til::srgb_profile_size));
  profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
  QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
  intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
  intent.replaceKey("/S", QPDFObjectHandle::newName(std::string("/") + til::pdfa_output_intent_subtype));
  intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newUnicodeString(til::pdfa_output_condition));
  intent.replaceKey("/Info", QPDFObjectHandle::newUnicodeString(til::pdfa_output_condition));
  intent.replaceKey("/DestOutputProfile", profile);
  QPDFObjectHandle intents = QPDFObjectHandle::newArray();
  intents.appendItem(pdf.makeIndirectObject(intent));
  root.replaceKey("/OutputIntents", intents);
}

Result rewrite_as_pdfa(const std::filesystem::path& working_file, const std::string& path) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(working_file.c_str());
    add_pdfa_identity(pdf);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
  } catch (const std::exception& error) {
    return Result::failure(std::string("the PDF/A could not be written: ") + error.what());
  }
  return {};
}

}  // namespace

Result finish_pdf(const std::filesystem::path& working_file, const std::string& path, bool pdfa, int pages,
                  const PageWritten& written) {
  if (pdfa) {
    if (Result rewritten = rewrite_as_pdfa(working_file, path); !rewritten.ok()) return rewritten;
  } else {
    std::error_code error;
    std::filesystem::copy_file(working_file, path, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return Result::failure("the PDF could not be written to " + path + ": " + error.message());
  }
  // The pages are in the file once it is whole.
  for (int page = 0; page < pages; ++page) {
    if (!written(page)) return Result::cancellation();
  }
  return {};
}

}  // namespace ocr
