// Reading the recognition service's reply, and what counts as maths.
#include "formula_reply.h"

#include "foundation/logger.h"
#include "foundation/service_json.h"

namespace {

// Commands that read or name files and addresses, or define or expand commands: none is maths,
// and each would let a formula do more than show itself.
constexpr std::string_view kRefusedCommands[] = {
    "input",
    "include",
    "includeonly",
    "InputIfFileExists",
    "IfFileExists",
    "lstinputlisting",
    "verbatiminput",
    "VerbatimInput",
    "inputminted",
    "includegraphics",
    "includesvg",
    "includepdf",
    "import",
    "subimport",
    "inputfrom",
    "subfile",
    "usepackage",
    "RequirePackage",
    "documentclass",
    "bibliography",
    "addbibresource",
    "bibliographystyle",
    "url",
    "href",
    "hyperref",
    "hyperlink",
    "write",
    "immediate",
    "openin",
    "openout",
    "read",
    "readline",
    "catcode",
    "csname",
    "endcsname",
    "def",
    "gdef",
    "edef",
    "xdef",
    "let",
    "futurelet",
    "newcommand",
    "renewcommand",
    "providecommand",
    "DeclareRobustCommand",
    "newenvironment",
    "renewenvironment",
    "verb",
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What may follow a backslash besides a command name: spacing, the escaped specials, the line
// break of arrays, accents.
bool is_symbol_command(char c) {
  // Parentheses, brackets and "$" are not in the set, so after a backslash they fall through to
  // the letter test of formula_as_math and the formula is refused.
  return std::string_view(" ,;:!>{}|#&_%\\^~'\"`=.-").find(c) != std::string_view::npos;
}

// The whole name has to match, case included: "def" is refused while "\defeq" passes, so each
// variant needs its own entry in the list.
bool is_refused_command(std::string_view name) {
  for (const std::string_view refused : kRefusedCommands) {
    if (name == refused) return true;
  }
  return false;
}

// The object test comes first because RapidJSON's FindMember is for objects only. A missing member
// and one that is no string give the same empty text.
std::string member_text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return {};
  return {member->value.GetString(), member->value.GetStringLength()};
}

}  // namespace

std::string formula_latex_of_reply(const std::string& reply_text) {
  rapidjson::Document reply;
  if (!ParseServiceJson(reply_text, reply)) {
    g_logger.LogError("[%s--%d]Json Reader Parse Error, ResponseContent = %s, strErrParse = %s",
                      "FormulaRecognition::PostRequest", 405, reply_text.c_str(), "not JSON");
    return {};
  }
  // `data` is a string that holds JSON itself, hence the second parse. Without a usable
  // `latex_styled` the text stays empty and the function returns below without a log line.
  const std::string data_text = member_text(reply, "data");
  rapidjson::Document data;
  const std::string latex = ParseServiceJson(data_text, data) ? member_text(data, "latex_styled") : std::string();
  if (latex.empty()) return {};
  // The text goes into the document through pandoc: anything but maths fails the region.
  const std::optional<std::string> math = formula_as_math(latex);
  if (!math) {
    g_logger.LogError("[%s--%d]formula of %zu bytes refused: more than maths", "FormulaRecognition::PostRequest", 410,
                      latex.size());
    return {};
  }
  return *math;
}

std::optional<std::string> formula_as_math(std::string_view latex) {
  std::string math;
  math.reserve(latex.size());
  // Done before the control-character test, which would otherwise refuse a formula spread over
  // several lines.
  for (const char c : latex) math += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  const std::size_t first = math.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  math = math.substr(first, math.find_last_not_of(' ') - first + 1);

  int depth = 0;
  for (std::size_t at = 0; at < math.size(); ++at) {
    // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a plain char and would then
    // count as a control character.
    const auto c = static_cast<unsigned char>(math[at]);
    if (c < 0x20 || c == 0x7F || c == '$' || c == '%') return std::nullopt;
    if (c == '{') ++depth;
    // Refusing as soon as the depth goes below zero catches "}{", whose braces balance in number
    // but not in order.
    if (c == '}' && --depth < 0) return std::nullopt;
    if (c != '\\') continue;
    if (++at == math.size()) return std::nullopt;
    // Both characters are consumed here, so "\{" leaves the depth alone and "\%" is accepted where
    // a bare "%" is not.
    if (is_symbol_command(math[at])) continue;
    if (!is_letter(math[at])) return std::nullopt;
    // The scan stops on the last letter and the loop's own step moves past it: for "\frac{" name
    // is 1, at ends at 4 and the length is 4.
    const std::size_t name = at;
    while (at + 1 < math.size() && is_letter(math[at + 1])) ++at;
    if (is_refused_command(std::string_view(math).substr(name, at + 1 - name))) return std::nullopt;
  }
  if (depth != 0) return std::nullopt;
  return math;
}
