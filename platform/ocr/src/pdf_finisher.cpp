// The searchable PDF out of the renderer's one-page files, joined in page order, as PDF/A-2B when
// asked.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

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

}  // namespace

Result finish_pdf(const std::vector<std::filesystem::path>& page_files, const std::string& path, bool pdfa,
                  const PageWritten& written) {
  try {
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper joined_pages(joined);
    // Each page's objects are read from its file while the joined one is written.
    std::vector<std::unique_ptr<QPDF>> pages;
    for (const std::filesystem::path& file : page_files) {
      auto page = std::make_unique<QPDF>();
      page->setSuppressWarnings(true);
      page->processFile(file.c_str());
      for (QPDFPageObjectHelper& each : QPDFPageDocumentHelper(*page).getAllPages()) {
        joined_pages.addPage(each, false);
      }
      pages.push_back(std::move(page));
    }
    if (pdfa) add_pdfa_identity(joined);
    QPDFWriter writer(joined, path.c_str());
    writer.write();
  } catch (const std::exception& error) {
    return Result::failure(std::string("the PDF could not be written: ") + error.what());
  }
  // The pages are in the file once it is whole.
  for (int page = 0; page < static_cast<int>(page_files.size()); ++page) {
    if (!written(page)) return Result::cancellation();
  }
  return {};
}

}  // namespace ocr
