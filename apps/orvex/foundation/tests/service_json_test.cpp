// The bounded JSON parse of the services' replies: what it takes, and hostile texts that must
// fail the parse rather than the stack or the memory.
#include "service_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps inner in depth pairs of square brackets, so nested(2) gives [[1]]. The innermost value is
// a plain number, so depth is exactly the count of open arrays that the parser meets.
std::string nested(std::size_t depth, const char* inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ServiceJson, TakesRepliesAndRefusesHostileTexts) {
  const struct {
    const char* name;
    std::string text;
    bool is_parsed;
  } cases[] = {
      {"an object", R"({"code":1000,"body":{"id":9,"token":"t"},"msg":"新版本"})", true},
      {"white space around", " \r\n\t[1,2]\n ", true},
      {"nested to the bound", nested(kServiceJsonMaxDepth), true},
      {"nested one past the bound", nested(kServiceJsonMaxDepth + 1), false},
      {"150,000 opening brackets", std::string(150'000, '['), false},
      {"150,000 nested objects",
       [] {
         // Each round adds the five characters of an opening brace, a key and a colon, and nothing
         // is ever closed. That makes a text of 750,000 bytes which asks for one more level at
         // each step.
         std::string text;
         for (int i = 0; i < 150'000; ++i) text += R"({"a":)";
         return text;
       }(),
       false},
      {"a string at the size bound", "\"" + std::string(kServiceJsonMaxBytes - 2, 'x') + "\"", true},
      {"a string one byte over", "\"" + std::string(kServiceJsonMaxBytes - 1, 'x') + "\"", false},
      {"broken UTF-8", "{\"msg\":\"\xC3\x28\"}", false},
      {"an unpaired surrogate escape", R"({"msg":"\uD800"})", false},
      {"two values", "{} {}", false},
      {"empty", "", false},
      {"a cut object", R"({"code":1000,)", false},
      {"HTML", "<html>busy</html>", false},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    rapidjson::Document document;
    // A new rapidjson document is already null. Making it an object first means the IsNull check
    // below proves that the parser reset it.
    document.SetObject();
    EXPECT_EQ(ParseServiceJson(one.text, document), one.is_parsed);
    if (!one.is_parsed) {
      EXPECT_TRUE(document.IsNull()) << "a refused text leaves nothing half read";
    }
  }
}

TEST(ServiceJson, ReadsValuesAsTheyAre) {
  rapidjson::Document document;
  // The raw literal holds two backslashes, which JSON decodes to one, hence the single escaped
  // backslash expected below.
  ASSERT_TRUE(
      ParseServiceJson(R"({"latex_styled":"\\frac{1}{2}","n":-3,"big":12345678901,"list":[true,null]})", document));
  EXPECT_STREQ(document["latex_styled"].GetString(), "\\frac{1}{2}");
  EXPECT_EQ(document["n"].GetInt(), -3);
  // Too large for 32 bits, so it must be read with GetInt64.
  EXPECT_EQ(document["big"].GetInt64(), 12345678901);
  EXPECT_TRUE(document["list"][0].GetBool());
  EXPECT_TRUE(document["list"][1].IsNull());
  // A document is reused: a second parse replaces the first.
  ASSERT_TRUE(ParseServiceJson("[7]", document));
  EXPECT_EQ(document[0].GetInt(), 7);
}

}  // namespace
