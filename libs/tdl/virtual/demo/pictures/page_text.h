// The text printed on a demo page, read from its plain-text source ("texts/*.txt").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace demo {

// A source file: "# " starts the heading, blank lines separate paragraphs, and "folio: ", "qr: " and
// "ean13: " lines give the page number, a QR code's text and an EAN-13 number (12 digits; the check
// digit is added).
struct PageText {
  std::string heading;
  std::vector<std::string> paragraphs;
  std::string folio;
  std::string qr;
  std::string ean13;
};

std::optional<PageText> read_page_text(const std::filesystem::path& file, std::string& error);

// What a reader sees, in reading order: heading, paragraphs and folio, one per line.
std::string printed_text(const PageText& page);

}  // namespace demo
