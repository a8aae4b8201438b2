// The Word document of recognised formulas: the formulas as Markdown text, turned by pandoc into
// LaTeX and then into a document on the reference template of the UI language.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// "FormulaRecoTemplate_chs.docx" for "zho", "_cht" for "zho_nan", "_eng" for every other code.
std::u16string formula_template_name(std::u16string_view language_code);

// Each formula between two "$" signs and followed by two CR LF line ends, in list order.
std::string formula_text(const std::vector<std::string>& formulas);

// Writes "Formula.txt" and "Formula.tex" in work_folder, runs pandoc on them (each run at most
// 60 s) and puts the document in place under a temporary name and a rename, its folder made
// first. False, logged, when the list is empty, pandoc or the template is missing, a run fails or
// leaves no output.
bool formula_make_document(const std::vector<std::string>& formulas, const std::filesystem::path& work_folder,
                           const std::filesystem::path& template_file, const std::filesystem::path& document);
