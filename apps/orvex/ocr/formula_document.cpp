// The Word document of recognised formulas, made by two pandoc runs with explicit formats.
#include "formula_document.h"

#include <system_error>

#include <win/process.h>

#include "foundation/logger.h"
#include "foundation/replace_file.h"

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
  std::error_code error;
  if (pandoc_program().empty() || !fs::is_regular_file(template_file, error)) {
    g_logger.LogError("[%s--%d]pandoc or template missing: %s", kFunction, 480, template_file.c_str());
    return false;
  }
  const fs::path text_file = work_folder / "Formula.txt";
  const fs::path latex_file = work_folder / "Formula.tex";
  if (!replace_file(text_file, formula_text(formulas), 0600)) {
    g_logger.LogError("[%s--%d]Formula.txt Open Failed,GLE = %d", kFunction, 491, errno);
    return false;
  }
  fs::remove(latex_file, error);
  if (!run_pandoc({"--quiet", "-f", "markdown", "-t", "latex", "-o", latex_file.string(), text_file.string()},
                  latex_file)) {
    return false;
  }
  fs::create_directories(document.parent_path(), error);
  const fs::path partial = document.string() + ".partial";
  fs::remove(partial, error);
  if (!run_pandoc({"--quiet", "-f", "latex", "-t", "docx", "--reference-doc=" + template_file.string(), "-o",
                   partial.string(), latex_file.string()},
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
