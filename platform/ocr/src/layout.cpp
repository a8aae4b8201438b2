// The plain text of a recognised page.
#include "ocr/layout.h"

namespace ocr {

std::string page_text(const PageLayout& page) {
  std::string text;
  for (const Paragraph& paragraph : page.paragraphs) {
    if (!text.empty()) text += '\n';
    for (const Line& line : paragraph.lines) {
      for (std::size_t word = 0; word < line.words.size(); ++word) {
        if (word > 0) text += ' ';
        text += line.words[word].text;
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace ocr
