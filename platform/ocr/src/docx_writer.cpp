// The DOCX writer: an OOXML package whose document has a section per page and a paragraph per
// recognised paragraph.
#include <tinyxml2.h>

#include "page_geometry.h"
#include "writers.h"
#include "zip_package.h"

namespace ocr {

namespace {

// Builds the document's XML as a tree in memory and packs it with two fixed parts into a zip
// package. write_docx() goes through the pages in order, adding their paragraphs to DocumentXml
// and closing each page with a section that holds its size. The package is written only after the
// last page, so the order of calls decides the order of the text.
constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

constexpr const char* kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// XML 1.0 has no place for control characters other than tab and line ends.
std::string xml_safe(const std::string& text) {
  // The test is on the unsigned value because bytes of multi-byte UTF-8 characters are negative
  // where char is signed, and would be lost. Of the bytes below 0x20 only the tab is kept.
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
  }
  return out;
}

class DocumentXml {
 public:
  DocumentXml() {
    document_.InsertEndChild(document_.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\""));
    tinyxml2::XMLElement* root = document_.NewElement("w:document");
    root->SetAttribute("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    document_.InsertEndChild(root);
    // The node belongs to document_, so body_ is valid as long as this object lives.
    body_ = root->InsertNewChildElement("w:body");
  }

  // Sizes are in half points: 24 means 12-point text. The size is set twice because w:szCs covers
  // complex scripts such as Arabic, which ignore w:sz.
  void add_paragraph(const std::string& text, int half_points) {
    tinyxml2::XMLElement* run = body_->InsertNewChildElement("w:p")->InsertNewChildElement("w:r");
    tinyxml2::XMLElement* properties = run->InsertNewChildElement("w:rPr");
    properties->InsertNewChildElement("w:sz")->SetAttribute("w:val", half_points);
    properties->InsertNewChildElement("w:szCs")->SetAttribute("w:val", half_points);
    tinyxml2::XMLElement* characters = run->InsertNewChildElement("w:t");
    // Without this, a reader may drop spaces at the start or end of the text.
    characters->SetAttribute("xml:space", "preserve");
    characters->SetText(xml_safe(text).c_str());
  }

  // A page's section ends in an empty paragraph that carries it; the last one is the body's own.
  void end_section(const PageTwips& size, bool last) {
    // Three pages give two carrier paragraphs and one section directly in the body. That one must
    // be the body's last child, so no paragraph may be added after the call with last set.
    tinyxml2::XMLElement* holder = last ? body_ : body_->InsertNewChildElement("w:p")->InsertNewChildElement("w:pPr");
    tinyxml2::XMLElement* section = holder->InsertNewChildElement("w:sectPr");
    tinyxml2::XMLElement* page_size = section->InsertNewChildElement("w:pgSz");
    page_size->SetAttribute("w:w", size.width);
    page_size->SetAttribute("w:h", size.height);
    tinyxml2::XMLElement* margins = section->InsertNewChildElement("w:pgMar");
    // 720 twips are half an inch.
    for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"}) margins->SetAttribute(side, 720);
  }

  std::string text() {
    // Compact output, with no line breaks or indents added between elements.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document_.Print(&printer);
    return printer.CStr();
  }

 private:
  tinyxml2::XMLDocument document_;
  tinyxml2::XMLElement* body_;
};

}  // namespace

Result write_docx(const std::string& path, const std::vector<PageLayout>& pages, const RtfExportParams& params,
                  const PageWritten& written) {
  DocumentXml document;
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const PageLayout& page = pages[index];
    for (const Paragraph& paragraph : page.paragraphs) {
      document.add_paragraph(paragraph_text(paragraph), paragraph_half_points(paragraph, page.resolution));
    }
    // A page without paragraphs still gets its section, so the page count is kept.
    document.end_section(page_twips(page, params), index + 1 == pages.size());
    // Reported when the page has entered the tree, before anything is written to path; a cancel
    // here leaves the package unwritten.
    if (!written(static_cast<int>(index))) return Result::cancellation();
  }
  return write_zip_package(path, {{"[Content_Types].xml", kContentTypes},
                                  {"_rels/.rels", kPackageRelationships},
                                  {"word/document.xml", document.text()}});
}

}  // namespace ocr
