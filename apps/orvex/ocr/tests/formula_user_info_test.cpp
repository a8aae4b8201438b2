// The user-information map: member types, the photo address, and the keys the program adds.
#include <gtest/gtest.h>

#include <string>

#include "ocr/formula_user_info.h"

namespace {

using Info = std::map<std::string, std::string>;

// Passes replies as raw text, so parsing and mapping are tested together. Maps are compared whole,
// which makes an unexpected key fail as well.
TEST(FormulaUserInfo, RepliesByTable) {
  const FormulaUserInfoContext context{"https://photos.test/", "tok", "SN1"};
  struct Case {
    std::string reply;
    Info info;
  };
  // Null becomes an empty string, while 1.5, 4294967296, arrays and objects are dropped. A
  // relative photo gets the context's prefix and an absolute one stays. The reply's own appName
  // and token win, but sn is replaced by the context's. Without a usable data object only the
  // three added keys remain.
  const Case cases[] = {
      {R"({"code":1000,"data":{"name":"Ann","vip":true,"age":30,"none":null,"r":1.5,"big":4294967296,"l":[1],"o":{}}})",
       {{"name", "Ann"},
        {"vip", "true"},
        {"age", "30"},
        {"none", ""},
        {"appName", "Tavo Orvex"},
        {"token", "tok"},
        {"sn", "SN1"}}},
      {R"({"data":{"photo":"a/b.png"}})",
       {{"photo", "https://photos.test/a/b.png"}, {"appName", "Tavo Orvex"}, {"token", "tok"}, {"sn", "SN1"}}},
      {R"({"data":{"photo":"http://x/p.png","appName":"Own","token":"their","sn":"X"}})",
       {{"photo", "http://x/p.png"}, {"appName", "Own"}, {"token", "their"}, {"sn", "SN1"}}},
      {R"({"data":"text"})", {{"appName", "Tavo Orvex"}, {"token", "tok"}, {"sn", "SN1"}}},
      {"not json", {{"appName", "Tavo Orvex"}, {"token", "tok"}, {"sn", "SN1"}}},
      // Once overflowed the parser's stack.
      {R"({"data":)" + std::string(150'000, '['), {{"appName", "Tavo Orvex"}, {"token", "tok"}, {"sn", "SN1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(formula_user_info(c.reply, context), c.info) << c.reply;
}

}  // namespace
