// The account service's user information and the account request's form from a page's parameters.
#include "fuzz_file.h"

#include <string>

#include "ocr/formula_form_body.h"
#include "ocr/formula_user_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto info = formula_user_info(text, {"https://photos.invalid/", "token", "SN"});
  if (info.at("sn") != "SN") fuzz::fail("a reply replaced the serial number");
  const FormulaFormRequest request = formula_form_request(text);
  if (request.body.find_first_of("\r\n") != std::string::npos) fuzz::fail("a form body with a line break");
  return 0;
}
