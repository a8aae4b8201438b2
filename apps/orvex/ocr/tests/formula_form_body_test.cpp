// The account request's form fields, their order and encoding, and the GET address.
#include <gtest/gtest.h>

#include <string>

#include "ocr/formula_form_body.h"

namespace {

// Fields come out sorted by name, so b before a in the JSON still gives "a=1&b=two". Strings,
// booleans and 32-bit integers keep their value; 1.5, null, arrays, objects, 1e2 and 4294967296
// (2^32) leave the name with an empty value. In a value, & becomes %26, = becomes %3D and a space
// becomes +.
TEST(FormulaFormBody, FieldsByTable) {
  struct Case {
    std::string param_text;
    // Tells whether the text was JSON at all: "[1,2]" counts as parsed although it yields neither
    // address nor fields.
    bool parsed;
    const char* url;
    const char* body;
  };
  const Case cases[] = {
      {R"({"url":"https://a.test/x","param":{"b":"two","a":1}})", true, "https://a.test/x", "a=1&b=two"},
      {R"({"url":"u","param":{"r":1.5,"n":null,"l":[1],"o":{},"big":4294967296,"e":1e2}})", true, "u",
       "big=&e=&l=&n=&o=&r="},
      {R"({"url":"u","param":{"t":true,"f":false,"m":-7}})", true, "u", "f=false&m=-7&t=true"},
      {R"({"url":"u","param":{"password":"p&w=1 x"}})", true, "u", "password=p%26w%3D1+x"},
      {R"({"url":"u"})", true, "u", ""},
      {R"({"url":"u","param":"text"})", true, "u", ""},
      {R"([1,2])", true, "", ""},
      {"not json", false, "", ""},
      // A page's parameters nested 150,000 deep once overflowed the parser's stack.
      {R"({"url":"u","param":{"a":)" + std::string(150'000, '['), false, "", ""},
  };
  for (const Case& c : cases) {
    const FormulaFormRequest request = formula_form_request(c.param_text);
    EXPECT_EQ(request.parsed, c.parsed) << c.param_text;
    EXPECT_EQ(request.url, c.url) << c.param_text;
    EXPECT_EQ(request.body, c.body) << c.param_text;
  }
}

// The joining & appears only when there is something before it. An address that already has a
// query is kept as it is, and the form body is not added to it.
TEST(FormulaFormBody, AddedPartAndGetAddress) {
  EXPECT_EQ(formula_append_form_part("", "u_id=0&sn=S"), "u_id=0&sn=S");
  EXPECT_EQ(formula_append_form_part("a=1", "u_id=0&sn=S"), "a=1&u_id=0&sn=S");
  EXPECT_EQ(formula_get_address("https://a.test/x", "a=1"), "https://a.test/x?a=1");
  EXPECT_EQ(formula_get_address("https://a.test/x?k=v", "a=1"), "https://a.test/x?k=v");
}

}  // namespace
