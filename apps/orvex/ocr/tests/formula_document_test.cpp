// The formula document: what counts as maths, and hostile formulas and converter input that must
// not bring a file or an address into the Word document. Documents are checked with unzip.
#include "ocr/formula_document.h"
#include "ocr/formula_reply.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "test_server.h"

namespace {

namespace fs = std::filesystem;

// Accepted maths does not come back verbatim: the ends are trimmed and each line break or tab
// inside turns into one space, so the CR LF after `\\` in the array row leaves two spaces. A
// refusal is nullopt, and input that is empty or all spaces is refused too instead of giving an
// empty string.
TEST(FormulaMath, TakesMathsAndRefusesEverythingElse) {
  const struct {
    const char* name;
    std::string latex;
    std::optional<std::string> math;
  } cases[] = {
      {"a fraction", R"(\frac{1}{2})", R"(\frac{1}{2})"},
      {"an array over lines", "\\left[\\begin{array}{ll}\n1 & 2 \\\\\r\n3 &\t4\n\\end{array}\\right]",
       R"(\left[\begin{array}{ll} 1 & 2 \\  3 & 4 \end{array}\right])"},
      {"escaped specials and spacing", R"(50 \% \{a\} \, \; \! \_ \# \&)", R"(50 \% \{a\} \, \; \! \_ \# \&)"},
      {"text in another script", R"(S=\text{面积})", R"(S=\text{面积})"},
      {"spaces around", "  x+y \n", "x+y"},
      {"a dollar that ends the maths", "x$ ![](/etc/hostname) $y", std::nullopt},
      {"an escaped dollar", R"(\$5)", std::nullopt},
      {"a listing of a file", R"(\lstinputlisting{/etc/hostname})", std::nullopt},
      {"an input", R"(\input{/etc/hostname})", std::nullopt},
      {"a picture", R"(\includegraphics{http://127.0.0.1/p.png})", std::nullopt},
      {"a link", R"(\href{https://x.invalid}{y})", std::nullopt},
      {"a definition", R"(\def\x{\input{/etc/hostname}}\x)", std::nullopt},
      {"a new command", R"(\newcommand{\x}{y}\x)", std::nullopt},
      {"maths closed early", R"(a \) \input{/etc/hostname} \()", std::nullopt},
      {"display maths", R"(\[x\])", std::nullopt},
      {"a comment", "x % the rest", std::nullopt},
      {"an open brace", "x{", std::nullopt},
      {"a closing brace first", "}x{", std::nullopt},
      {"a backslash at the end", "x\\", std::nullopt},
      {"a backslash before a bracket", R"(\(x)", std::nullopt},
      {"a control character", std::string("a\x01") + "b", std::nullopt},
      {"empty", "", std::nullopt},
      {"only spaces", " \n\t", std::nullopt},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(formula_as_math(one.latex), one.math) << one.name;
  }
}

// pandoc with the real templates; a plain-http server whose log shows whether pandoc fetched.
class FormulaConvertTest : public ::testing::Test {
 protected:
  // The server and the planted files are shared by the tests of the suite. The process id in the
  // folder name keeps runs side by side apart, and remove_all clears what an earlier process with
  // the same id left.
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("orvex-formula-document-" + std::to_string(::getpid())));
    fs::remove_all(*folder_);
    fs::create_directories(*folder_ / "work");
    certificates_ = new http::test::TestCertificates(*folder_ / "certificates");
    server_ = new http::test::TestServer(*certificates_, "");
    fs::create_directories(server_->folder() / "files");
    // The picture exists so that a fetch would find something; the proof is the server's request
    // log, not this text.
    std::ofstream(server_->folder() / "files" / "p.png") << "not fetched";
    std::ofstream(*folder_ / "secret.txt") << "SECRETWORD";
    // Valid maths holding the secret word: if `\input` were followed, the word would turn up in a
    // document that is otherwise well made.
    std::ofstream(*folder_ / "leak.tex") << "$\\mathrm{SECRETWORD}$";
  }
  // The server goes before the certificates it was built from, and the path is freed last because
  // remove_all still reads it.
  static void TearDownTestSuite() {
    delete server_;
    delete certificates_;
    fs::remove_all(*folder_);
    delete folder_;
  }
  // ORVEX_PROGRAM_DIR must be set in the environment, as the result of getenv goes straight into
  // the path.
  static fs::path template_file() {
    return fs::path(std::getenv("ORVEX_PROGRAM_DIR")) / "pandoc" / "FormulaRecoTemplate_eng.docx";
  }
  // What unzip lists of the document and the text of its body.
  static std::string unzipped(const fs::path& document, const char* arguments) {
    // Error output is folded into the returned text, so a failure of unzip shows up in what the
    // caller searches. The quotes allow spaces in the path, but not a single quote.
    const std::string command = std::string("unzip ") + arguments + " '" + document.string() + "' 2>&1";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      // Appending by count keeps zero bytes, which the contents of an archive may hold.
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
      ::pclose(pipe);
    }
    return text;
  }

  static inline fs::path* folder_ = nullptr;
  static inline http::test::TestCertificates* certificates_ = nullptr;
  static inline http::test::TestServer* server_ = nullptr;
};

// The Markdown goes straight to formula_convert, so these rows test the conversion itself and not
// the refusal of single formulas. The row with `\input` shows the difference: it is converted, but
// without the file's content.
TEST_F(FormulaConvertTest, HostileConverterInputReadsNoFileAndFetchesNothing) {
  const std::string secret = (*folder_ / "secret.txt").string();
  const std::string picture = server_->base() + "/files/p.png";
  const struct {
    const char* name;
    std::string markdown;
    // Both the expected return value and whether the document exists afterwards.
    bool is_made;
  } cases[] = {
      {"a picture of a file between formulas", "$x$ ![](" + secret + ") $y$\r\n\r\n", false},
      {"a picture from an address", "$x$\r\n\r\n![](" + picture + ")\r\n\r\n", false},
      {"a listing of a file", "\\lstinputlisting{" + secret + "}\r\n\r\n$y$\r\n\r\n", false},
      // The included file would be maths: only the sandbox keeps it out.
      {"an input of a file of maths", "\\input{" + (*folder_ / "leak").string() + "}\r\n\r\n$y$\r\n\r\n", true},
      {"maths", "$\\frac{1}{2}$\r\n\r\n$y$\r\n\r\n", true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path document = *folder_ / "out" / "Formula.docx";
    // The rows share one output path, so a document left by the row before would hide a failure of
    // this one. The fixture does not create "out"; formula_convert has to.
    fs::remove(document);
    EXPECT_EQ(formula_convert(one.markdown, *folder_ / "work", template_file(), document), one.is_made);
    EXPECT_EQ(fs::exists(document), one.is_made);
    // Holds for both outcomes: neither a refused nor a finished conversion may leave its partial
    // file behind.
    EXPECT_FALSE(fs::exists(document.string() + ".partial"));
    if (!one.is_made) continue;
    // These searches for text that must be there keep the searches for absent text honest, since
    // empty output from unzip would pass the latter.
    EXPECT_NE(unzipped(document, "-t").find("No errors detected"), std::string::npos);
    // A Word document keeps its embedded pictures under word/media.
    EXPECT_EQ(unzipped(document, "-l").find("word/media"), std::string::npos);
    // With -p unzip writes out the contents of all members, so the secret is looked for in the
    // whole document and not just its main text.
    const std::string body = unzipped(document, "-p");
    EXPECT_EQ(body.find("SECRETWORD"), std::string::npos);
    EXPECT_NE(body.find("<m:oMath>"), std::string::npos);
  }
  EXPECT_TRUE(server_->requests("/files/").empty()) << "pandoc fetched an address";
}

// One bad formula refuses the whole list, even with a good one before it. The second call uses the
// same path, folder and template with good formulas, which shows that the refusal came from the
// formula.
TEST_F(FormulaConvertTest, AListWithAFormulaThatIsMoreThanMathsMakesNoDocument) {
  const fs::path document = *folder_ / "out" / "Refused.docx";
  EXPECT_FALSE(formula_make_document({"a^{2}", "x$ ![](" + (*folder_ / "secret.txt").string() + ") $y"},
                                     *folder_ / "work", template_file(), document));
  EXPECT_FALSE(fs::exists(document));
  EXPECT_TRUE(formula_make_document({"a^{2}", R"(\sqrt{b})"}, *folder_ / "work", template_file(), document));
  EXPECT_EQ(unzipped(document, "-p").find("SECRETWORD"), std::string::npos);
}

}  // namespace
