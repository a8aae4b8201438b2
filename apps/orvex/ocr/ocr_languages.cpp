// The three ordered OCR language tables, the favourites conversions and the language packs found.
#include "ocr_languages.h"

#include <algorithm>
#include <cstdlib>

#include "ocr/engine.h"
#include "ocr_language_rows.h"

namespace {

// Builds the three ordered language tables at start-up from constant rows and converts between
// display texts, stored row numbers and tesseract codes. A UI language code picks both a table and
// a display column, and both directions of the favourites conversion go through that pair, so a
// number has meaning only together with its code. The remaining functions look up the tesseract
// code of an engine name and compare it with the data files in a folder.
const std::u16string kSeparator = u"; ";

OcrLanguageRow row_of(const OcrLanguageData& data) {
  // Rows without an English text of their own show the engine name instead.
  const std::u16string_view english = data.english.empty() ? data.engine_name : data.english;
  return {{std::u16string(data.engine_name), std::u16string(english), std::u16string(data.simplified_chinese),
           std::u16string(data.traditional_chinese)}};
}

std::vector<OcrLanguageRow> zho_rows() {
  std::vector<OcrLanguageRow> rows;
  rows.reserve(kOcrLanguageCount);
  for (const OcrLanguageData& data : kOcrLanguageRowsZho) rows.push_back(row_of(data));
  return rows;
}

const OcrLanguageData* data_of(std::u16string_view engine_name) {
  const auto found =
      std::find_if(kOcrLanguageRowsZho.begin(), kOcrLanguageRowsZho.end(),
                   [engine_name](const OcrLanguageData& data) { return data.engine_name == engine_name; });
  return found == kOcrLanguageRowsZho.end() ? nullptr : &*found;
}

std::vector<OcrLanguageRow> zho_nan_rows() {
  std::vector<OcrLanguageRow> rows = zho_rows();
  // The traditional Chinese UI lists Nynorsk before Bokmal.
  std::swap(rows[126], rows[127]);
  return rows;
}

std::vector<OcrLanguageRow> other_rows() {
  std::vector<OcrLanguageRow> rows;
  rows.reserve(kOcrLanguageCount);
  // Every name in this order must also be an engine name in the Chinese-ordered rows, because the
  // pointer from data_of is used without a null check.
  for (std::u16string_view name : kOcrLanguageOrderOther) rows.push_back(row_of(*data_of(name)));
  return rows;
}

// Decimal number at the start of the text, as the stored favourites were read: leading blanks
// skipped, a sign allowed, anything that is not a number 0; values beyond the table end up -1.
int stored_number(const std::u16string& part) {
  std::size_t at = 0;
  while (at < part.size() && (part[at] == u' ' || part[at] == u'\t')) ++at;
  bool negative = false;
  if (at < part.size() && (part[at] == u'-' || part[at] == u'+')) negative = part[at++] == u'-';
  long value = 0;
  for (; at < part.size() && part[at] >= u'0' && part[at] <= u'9'; ++at) {
    // The cap keeps long digit strings from overflowing and is still far above the table size, so
    // such values are rejected below.
    value = std::min(value * 10 + (part[at] - u'0'), 1000000L);
  }
  // The size is checked before the sign is applied: "200" and "-200" both give -1, "-5" gives -5,
  // and "12x" gives 12. Callers treat every negative number as no row.
  if (value >= kOcrLanguageCount) return -1;
  return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

std::u16string display_text_of(const std::u16string& part, const std::u16string& language_code) {
  const int row = stored_number(part);
  if (row < 0 || row >= kOcrLanguageCount) return {};
  return OcrLanguageTable(language_code)[static_cast<std::size_t>(row)].text[OcrLanguageDisplayColumn(language_code)];
}

int row_number_of(const std::u16string& display_text, const std::u16string& language_code) {
  const std::vector<OcrLanguageRow>& table = OcrLanguageTable(language_code);
  const int column = OcrLanguageDisplayColumn(language_code);
  // The comparison is exact and the first matching row wins; -1 means the text is not in this
  // table.
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const OcrLanguageRow& row) { return row.text[column] == display_text; });
  return found == table.end() ? -1 : static_cast<int>(found - table.begin());
}

std::u16string decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// These tables are filled during static initialisation from arrays declared extern, so those
// arrays must not depend on run-time initialisation themselves.
const std::vector<OcrLanguageRow> OcrLanguagesZho = zho_rows();
const std::vector<OcrLanguageRow> OcrLanguagesZhoNan = zho_nan_rows();
const std::vector<OcrLanguageRow> OcrLanguagesOther = other_rows();
std::vector<OcrLanguageRow> OcrLanguagesCurrent(kOcrLanguageCount);

const std::vector<OcrLanguageRow>& OcrLanguageTable(const std::u16string& language_code) {
  if (language_code == u"zho") return OcrLanguagesZho;
  if (language_code == u"zho_nan") return OcrLanguagesZhoNan;
  return OcrLanguagesOther;
}

// Has to tell apart the same codes as OcrLanguageTable, or texts would be looked up in the wrong
// column.
int OcrLanguageDisplayColumn(const std::u16string& language_code) {
  if (language_code == u"zho") return 2;
  if (language_code == u"zho_nan") return 3;
  return 1;
}

std::u16string IndicesToLanguageText(const std::u16string& strIndices, const std::u16string& language_code) {
  std::u16string result;
  std::u16string rest = strIndices;
  // Takes the parts off the front one by one. In "180; 182" the separator is at 3, row 180 is
  // converted, five characters are erased and "182" is left for the last step.
  for (std::size_t at = rest.find(kSeparator); at != std::u16string::npos; at = rest.find(kSeparator)) {
    const std::u16string text = display_text_of(rest.substr(0, at), language_code);
    // An unknown row adds nothing, not even its separator.
    if (!text.empty()) result += text + kSeparator;
    rest.erase(0, at + kSeparator.size());
  }
  if (!rest.empty()) result += display_text_of(rest, language_code);
  return result;
}

std::u16string LanguageTextToIndices(const std::u16string& strText, const std::u16string& language_code) {
  std::u16string result;
  std::u16string rest = strText;
  for (std::size_t at = rest.find(kSeparator); at != std::u16string::npos; at = rest.find(kSeparator)) {
    // An unknown text before the last one is stored as -1, for example "-1; 5". Reading it back
    // drops that part, since negative numbers name no row.
    result += decimal(row_number_of(rest.substr(0, at), language_code)) + kSeparator;
    rest.erase(0, at + kSeparator.size());
  }
  const int last = row_number_of(rest, language_code);
  if (last >= 0) result += decimal(last);
  return result;
}

std::string OcrTesseractCode(const std::u16string& engine_name) {
  const OcrLanguageData* data = data_of(engine_name);
  return data == nullptr ? std::string() : std::string(data->tesseract_code);
}

std::filesystem::path OcrDataFolder() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  // A variable that is set but empty counts as not set.
  if (prefix != nullptr && *prefix != '\0') return prefix;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> OcrMissingPackages(const std::u16string& engine_name,
                                            const std::filesystem::path& data_folder) {
  std::vector<std::string> packages;
  const std::string code = OcrTesseractCode(engine_name);
  // A name without a tesseract code skips the loop, so an empty result does not by itself show
  // that the language can be recognised.
  for (std::size_t start = 0; start < code.size();) {
    // In "chi_sim+eng" the parts end at 7 and 11; start then becomes 12, past the end, and the
    // loop stops.
    const std::size_t end = std::min(code.find('+', start), code.size());
    std::string part = code.substr(start, end - start);
    start = end + 1;
    if (part.empty() || ocr::HasLanguageData(part, data_folder)) continue;
    // Done only after the data check, which needs the code with its underscore; the package name
    // uses hyphens, so chi_sim becomes tesseract-ocr-chi-sim.
    std::replace(part.begin(), part.end(), '_', '-');
    packages.push_back("tesseract-ocr-" + part);
  }
  return packages;
}

bool IsOcrLanguageAvailable(const std::u16string& engine_name, const std::filesystem::path& data_folder) {
  // The joined code, such as "chi_sim+eng", is passed on whole, while OcrMissingPackages asks
  // about each part separately.
  return ocr::HasLanguageData(OcrTesseractCode(engine_name), data_folder);
}
