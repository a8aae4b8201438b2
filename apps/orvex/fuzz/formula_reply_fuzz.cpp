// The recognition service's reply, and the test of what counts as maths on any text.
#include "fuzz_file.h"

#include <string>

#include "ocr/formula_reply.h"

namespace {

// Tests that accepted maths is not empty, holds no dollar sign or line break, and comes back
// unchanged when read again. The entry applies this to the raw input and the read-again test to
// the formula taken from it as a reply.
void check_math(const std::string& text) {
  const std::optional<std::string> math = formula_as_math(text);
  if (!math) return;
  if (math->empty() || math->find('$') != std::string::npos || math->find('\n') != std::string::npos)
    fuzz::fail("maths that can end its run");
  if (formula_as_math(*math) != math) fuzz::fail("maths that is not maths when read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string latex = formula_latex_of_reply(text);
  // An empty result means the reply gave no formula and is no failure.
  if (!latex.empty() && formula_as_math(latex) != latex) fuzz::fail("a reply's formula that is not maths");
  check_math(text);
  return 0;
}
