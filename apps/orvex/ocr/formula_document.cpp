// The Word document of recognised formulas: maths only, made by pandoc runs that cannot reach a
// file or an address because of what a formula says.
#include "formula_document.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <win/process.h>

#include "foundation/logger.h"
#include "foundation/replace_file.h"
#include "foundation/service_json.h"
#include "formula_reply.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFunction = "FormulaRecognition::CreateDocument";
constexpr std::uint32_t kPandocTimeoutMs = 60'000;

// Looked up once: PATH does not change while the program runs.
const fs::path& pandoc_program() {
  static const fs::path program = win::find_on_path("pandoc");
  return program;
}

bool run_pandoc(const std::vector<std::string>& arguments, const fs::path& output) {
  win::Process process = win::Process::start(pandoc_program(), arguments);
  if (!process.is_started()) {
    g_logger.LogError("[%s--%d]pandoc not started: %s", kFunction, 530, process.error().c_str());
    return false;
  }
  const std::optional<int> exit_code = process.wait(kPandocTimeoutMs);
  if (!exit_code) process.terminate();
  std::error_code error;
  if (exit_code != 0 || !fs::is_regular_file(output, error)) {
    g_logger.LogError("[%s--%d]pandoc failed: exit %d, output %s", kFunction, 540, exit_code.value_or(-1),
                      output.c_str());
    return false;
  }
  return true;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_type(const rapidjson::Value& node, std::string_view type) {
  if (!node.IsObject()) return false;
  const auto t = node.FindMember("t");
  return t != node.MemberEnd() && t->value.IsString() &&
         std::string_view(t->value.GetString(), t->value.GetStringLength()) == type;
}

const rapidjson::Value* content_of(const rapidjson::Value& node) {
  const auto c = node.FindMember("c");
  return c == node.MemberEnd() ? nullptr : &c->value;
}

// One inline of a paragraph of maths: the maths itself or the space between two formulas.
bool is_math_inline(const rapidjson::Value& node) {
  if (has_type(node, "Space") || has_type(node, "SoftBreak") || has_type(node, "LineBreak")) return true;
  if (!has_type(node, "Math")) return false;
  const rapidjson::Value* math = content_of(node);
  return math != nullptr && math->IsArray() && math->Size() == 2 &&
         (has_type((*math)[0], "InlineMath") || has_type((*math)[0], "DisplayMath")) && (*math)[1].IsString();
}

// pandoc's tree of the document holds paragraphs of maths and nothing else: no picture or link
// for the docx writer to fetch, no raw text, no metadata.
bool is_tree_of_maths(const std::string& json) {
  rapidjson::Document tree;
  if (!ParseServiceJson(json, tree) || !tree.IsObject()) return false;
  const auto meta = tree.FindMember("meta");
  const auto blocks = tree.FindMember("blocks");
  if (meta == tree.MemberEnd() || !meta->value.IsObject() || meta->value.MemberCount() != 0) return false;
  if (blocks == tree.MemberEnd() || !blocks->value.IsArray()) return false;
  for (const rapidjson::Value& block : blocks->value.GetArray()) {
    if (!has_type(block, "Para") && !has_type(block, "Plain")) return false;
    const rapidjson::Value* inlines = content_of(block);
    if (inlines == nullptr || !inlines->IsArray()) return false;
    for (const rapidjson::Value& node : inlines->GetArray()) {
      if (!is_math_inline(node)) return false;
    }
  }
  return true;
}

}  // namespace

std::u16string formula_template_name(std::u16string_view language_code) {
  if (language_code == u"zho") return u"FormulaRecoTemplate_chs.docx";
  if (language_code == u"zho_nan") return u"FormulaRecoTemplate_cht.docx";
  return u"FormulaRecoTemplate_eng.docx";
}

std::string formula_text(const std::vector<std::string>& formulas) {
  std::string text;
  for (const std::string& formula : formulas) text += "$" + formula + "$\r\n\r\n";
  return text;
}

bool formula_make_document(const std::vector<std::string>& formulas, const fs::path& work_folder,
                           const fs::path& template_file, const fs::path& document) {
  g_logger.LogDebug("[%s--%d]Formula CreateDocument Start", kFunction, 470);
  if (formulas.empty()) return false;
  for (const std::string& formula : formulas) {
    if (formula_as_math(formula) != formula) {
      g_logger.LogError("[%s--%d]a formula is more than maths", kFunction, 475);
      return false;
    }
  }
  return formula_convert(formula_text(formulas), work_folder, template_file, document);
}

bool formula_convert(const std::string& markdown, const fs::path& work_folder, const fs::path& template_file,
                     const fs::path& document) {
  std::error_code error;
  if (pandoc_program().empty() || !fs::is_regular_file(template_file, error)) {
    g_logger.LogError("[%s--%d]pandoc or template missing: %s", kFunction, 480, template_file.c_str());
    return false;
  }
  const fs::path text_file = work_folder / "Formula.txt";
  const fs::path latex_file = work_folder / "Formula.tex";
  const fs::path tree_file = work_folder / "Formula.json";
  if (!replace_file(text_file, markdown, 0600)) {
    g_logger.LogError("[%s--%d]Formula.txt Open Failed,GLE = %d", kFunction, 491, errno);
    return false;
  }
  fs::remove(latex_file, error);
  fs::remove(tree_file, error);
  if (!run_pandoc(
          {"--sandbox", "--quiet", "-f", "markdown", "-t", "latex", "-o", latex_file.string(), text_file.string()},
          latex_file) ||
      !run_pandoc({"--sandbox", "--quiet", "-f", "latex", "-t", "json", "-o", tree_file.string(), latex_file.string()},
                  tree_file)) {
    return false;
  }
  if (!is_tree_of_maths(read_file(tree_file))) {
    g_logger.LogError("[%s--%d]the converted formulas hold more than maths", kFunction, 550);
    return false;
  }
  fs::create_directories(document.parent_path(), error);
  const fs::path partial = document.string() + ".partial";
  fs::remove(partial, error);
  if (!run_pandoc({"--quiet", "-f", "json", "-t", "docx", "--reference-doc=" + template_file.string(), "-o",
                   partial.string(), tree_file.string()},
                  partial)) {
    fs::remove(partial, error);
    return false;
  }
  fs::rename(partial, document, error);
  if (error) {
    g_logger.LogError("[%s--%d]document not placed: %s", kFunction, 574, error.message().c_str());
    fs::remove(partial, error);
    return false;
  }
  return true;
}
