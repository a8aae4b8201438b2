// The RTF writer: a section per page, a paragraph per recognised paragraph, text as \uN? escapes.
#include <win/text.h>

#include <fstream>

#include "page_geometry.h"
#include "writers.h"

namespace ocr {

namespace {

std::string escaped(const std::string& utf8) {
  std::string out;
  for (char16_t unit : win::utf8_to_utf16(utf8)) {
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == u'\t') {
      out += "\\tab ";
    } else if (unit >= 0x20 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit >= 0x80) {
      // Signed 16-bit, as RTF readers expect; each surrogate of a pair on its own.
      out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
    }
  }
  return out;
}

}  // namespace

Result write_rtf(const std::string& path, const std::vector<PageLayout>& pages, const RtfExportParams& params,
                 const PageWritten& written) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman Times New Roman;}}\n";
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const PageLayout& page = pages[index];
    const PageTwips size = page_twips(page, params);
    if (index > 0) file << "\\sect";
    file << "\\sectd\\pgwsxn" << size.width << "\\pghsxn" << size.height << "\n";
    // An empty page still holds its section.
    if (page.paragraphs.empty()) file << "{\\pard\\par}\n";
    for (const Paragraph& paragraph : page.paragraphs) {
      file << "{\\pard\\plain\\f0\\fs" << paragraph_half_points(paragraph, page.resolution) << ' '
           << escaped(paragraph_text(paragraph)) << "\\par}\n";
    }
    if (!file) return Result::failure("the RTF could not be written to " + path);
    if (!written(static_cast<int>(index))) return Result::cancellation();
  }
  file << "}\n";
  file.close();
  if (!file) return Result::failure("the RTF could not be written to " + path);
  return {};
}

}  // namespace ocr
