// Reading a demo page's text source.
#include "page_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace demo {
namespace {

// Splits a page source into heading, folio, code texts and paragraphs, and can join the printed
// words again as plain text. A marker counts only at the start of a line and with its space; it
// also ends the paragraph before it. If a marker is repeated, its last value stays. The result is
// checked after the whole file is read.
bool starts_with(const std::string& line, const std::string& prefix, std::string& rest) {
  if (line.rfind(prefix, 0) != 0) return false;
  rest = line.substr(prefix.size());
  return true;
}

}  // namespace

std::optional<PageText> read_page_text(const std::filesystem::path& file, std::string& error) {
  std::ifstream stream(file);
  if (!stream) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  PageText page;
  std::string paragraph;
  // Does nothing without collected text, so several blank lines in a row add no empty paragraphs.
  auto end_paragraph = [&] {
    if (!paragraph.empty()) page.paragraphs.push_back(paragraph);
    paragraph.clear();
  };
  for (std::string line; std::getline(stream, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    std::string rest;
    if (line.empty()) {
      end_paragraph();
    } else if (starts_with(line, "# ", rest)) {
      end_paragraph();
      page.heading = rest;
    } else if (starts_with(line, "folio: ", rest)) {
      end_paragraph();
      page.folio = rest;
    } else if (starts_with(line, "qr: ", rest)) {
      end_paragraph();
      page.qr = rest;
    } else if (starts_with(line, "ean13: ", rest)) {
      end_paragraph();
      page.ean13 = rest;
    } else {
      // Lines of a paragraph are joined by one space. A bare "#" also lands here, as trimming
      // removed the space its marker needs.
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  // The last paragraph may end with the file instead of a blank line.
  end_paragraph();
  bool digits = std::all_of(page.ean13.begin(), page.ean13.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The number is optional; ean13_number() works out the thirteenth digit.
  if (!page.ean13.empty() && (page.ean13.size() != 12 || !digits)) {
    error = file.string() + ": an EAN-13 number is 12 digits";
    return std::nullopt;
  }
  if (page.heading.empty()) {
    error = file.string() + ": no heading";
    return std::nullopt;
  }
  return page;
}

std::string printed_text(const PageText& page) {
  std::string text = page.heading + "\n";
  for (const std::string& paragraph : page.paragraphs) text += paragraph + "\n";
  if (!page.folio.empty()) text += page.folio + "\n";
  return text;
}

}  // namespace demo
