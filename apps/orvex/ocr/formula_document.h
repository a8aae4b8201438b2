// The Word document of recognised formulas: the formulas as Markdown text, turned by pandoc into
// LaTeX and then into a document on the reference template of the UI language. The formulas come
// from a service, so nothing but LaTeX maths reaches pandoc, and pandoc reads no file and fetches
// no address because of what they say.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// "FormulaRecoTemplate_chs.docx" for "zho", "_cht" for "zho_nan", "_eng" for every other code.
std::u16string formula_template_name(std::u16string_view language_code);

// Each formula between two "$" signs and followed by two CR LF line ends, in list order.
std::string formula_text(const std::vector<std::string>& formulas);

// Writes "Formula.txt", "Formula.tex" and "Formula.json" in work_folder and makes the document
// (formula_convert). False, logged, when the list is empty, a formula is more than maths
// (formula_as_math), or the conversion fails.
bool formula_make_document(const std::vector<std::string>& formulas, const std::filesystem::path& work_folder,
                           const std::filesystem::path& template_file, const std::filesystem::path& document);

// The conversion of markdown (written to work_folder/"Formula.txt") into the document: pandoc
// turns it into LaTeX ("Formula.tex") and the LaTeX into pandoc's document tree ("Formula.json"),
// both with --sandbox, so that neither reader opens a file or an address; the tree must hold
// paragraphs of maths and nothing else; then pandoc writes the tree as the document on the
// template. That last run cannot be sandboxed (Debian 12's pandoc 2.17 then finds none of the
// docx writer's own data), but a tree of maths gives it nothing to fetch. Each run at most 60 s;
// the document is put in place under a temporary name and a rename, its folder made first.
// False, logged, when pandoc or the template is missing, a run fails or leaves no output, or the
// tree holds anything but maths.
bool formula_convert(const std::string& markdown, const std::filesystem::path& work_folder,
                     const std::filesystem::path& template_file, const std::filesystem::path& document);
