// The recognised layout of a page: paragraphs of lines of words in reading order, in pixels.
#pragma once

#include <string>
#include <vector>

namespace ocr {

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int height() const { return bottom - top; }
};

struct Word {
  std::string text;  // UTF-8
  Box box;
};

struct Line {
  Box box;
  std::vector<Word> words;
};

struct Paragraph {
  std::vector<Line> lines;
};

struct PageLayout {
  int width = 0;
  int height = 0;
  int resolution = 0;  // dots per inch the page was recognised at
  std::vector<Paragraph> paragraphs;
};

// Words joined by spaces, lines by line feeds, paragraphs by an empty line.
std::string page_text(const PageLayout& page);

}  // namespace ocr
