// Generated text pages for the OCR tests and benchmarks, and the character error rate.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ocr_test {

enum class Script {
  english,
  german,
  russian,
  chinese,
};

// Draws the script's sample text in lines on a white page of width x height pixels and writes it
// as a JPEG with a JFIF density of dpi. Returns the text drawn, lines joined by line feeds.
std::string write_text_page(const std::filesystem::path& path, Script script, int width = 1240, int height = 1754,
                            int dpi = 300);

// The tesseract language code for the script's pack.
std::string language_of(Script script);

// Levenshtein distance over code points of the texts without whitespace, divided by the expected
// length.
double character_error_rate(std::string_view expected, std::string_view found);

// Runs a program with arguments (no shell) and returns its standard output; exit status in status.
std::string run_program(const std::vector<std::string>& arguments, int* status = nullptr);

}  // namespace ocr_test
