// The recognition service's reply and what of it is taken: a formula, only when it is LaTeX maths
// and nothing else, since it goes into a document through pandoc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The formula of a reply: in member `data`, a JSON text whose `latex_styled` is the LaTeX, taken
// as formula_as_math gives it; empty when the reply holds none or it is more than maths (logged).
std::string formula_latex_of_reply(const std::string& reply_text);

// The service's LaTeX as one run of maths, or nothing when it is more than maths. Tabs and line
// breaks become spaces and the ends are trimmed (a blank line or an outer space would end the
// maths in Markdown). Refused: "$", the maths delimiters \( \) \[ \], a "%" comment, unbalanced
// braces, a backslash before nothing or before a character maths has no use for, other control
// characters, and the commands that read files, name addresses or define commands.
std::optional<std::string> formula_as_math(std::string_view latex);
