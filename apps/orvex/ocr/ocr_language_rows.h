// Constant data of the OCR language table.
#pragma once

#include <array>
#include <string_view>

#include "ocr_languages.h"

// Declares the constant language rows and a second ordering by engine name, from which the
// run-time language tables are built.
struct OcrLanguageData {
  std::u16string_view engine_name;
  std::u16string_view english;
  std::u16string_view simplified_chinese;
  std::u16string_view traditional_chinese;
  std::string_view tesseract_code;
};

extern const std::array<OcrLanguageData, kOcrLanguageCount> kOcrLanguageRowsZho;
extern const std::array<std::u16string_view, kOcrLanguageCount> kOcrLanguageOrderOther;
