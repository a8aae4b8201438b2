// The OCR language table in its three stored orders, the conversions between display texts and
// stored row numbers, and which languages the recognition data on this machine covers.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "program_globals.h"

// Columns: 0 engine language name, 1 English, 2 simplified Chinese, 3 traditional Chinese text.
struct OcrLanguageRow {
  std::u16string text[4];
};

inline constexpr int kOcrLanguageCount = 185;

// Rows 8 to 184 of the Chinese-ordered tables, grouped under the letters A to Z.
inline constexpr std::array<int, 26> OcrLanguageLetterCounts = {13, 12, 5, 7, 3, 6,  6, 9, 0, 7, 16, 12, 16,
                                                                9,  1,  4, 0, 2, 16, 9, 0, 0, 8, 6,  6,  4};

// Row numbers are stored as favourites, so each order is part of the settings format.
extern const std::vector<OcrLanguageRow> OcrLanguagesZho;
extern const std::vector<OcrLanguageRow> OcrLanguagesZhoNan;
extern const std::vector<OcrLanguageRow> OcrLanguagesOther;
// The table of the current UI language: 185 empty rows until the options window fills it.
extern std::vector<OcrLanguageRow> OcrLanguagesCurrent;

// The table and display column of a UI language code ("zho", "zho_nan", anything else).
const std::vector<OcrLanguageRow>& OcrLanguageTable(const std::u16string& language_code);
int OcrLanguageDisplayColumn(const std::u16string& language_code);

// Stored favourites ("180; 182") to display texts ("英语; 中文简体") and back.
std::u16string IndicesToLanguageText(const std::u16string& strIndices,
                                     const std::u16string& language_code = g_strLanguageCode);
std::u16string LanguageTextToIndices(const std::u16string& strText,
                                     const std::u16string& language_code = g_strLanguageCode);

// The tesseract code of an engine language name ("ChinesePRC+English" -> "chi_sim+eng"); empty for
// names no Debian language pack serves.
std::string OcrTesseractCode(const std::u16string& engine_name);

// Folder of tesseract's traineddata files: TESSDATA_PREFIX when set, else Debian's.
std::filesystem::path OcrDataFolder();

// The Debian packages ("tesseract-ocr-deu") that add the traineddata files the engine name needs
// and data_folder lacks, in the name's order.
std::vector<std::string> OcrMissingPackages(const std::u16string& engine_name,
                                            const std::filesystem::path& data_folder = OcrDataFolder());

// Whether every traineddata file the engine name needs is in data_folder.
bool IsOcrLanguageAvailable(const std::u16string& engine_name,
                            const std::filesystem::path& data_folder = OcrDataFolder());
