// The code table as callers log it.
#include <gtest/gtest.h>

#include <string>

#include <trl/trl.h>

namespace {

// Checks the text lookup at codes 0 to 21, which all have a text, and at -1 and 22 just outside,
// which give null.
TEST(ErrorTexts, KnownCodesHaveTheirTextAndOthersNone) {
  const struct {
    int code;
    const char16_t* text;
  } cases[] = {
      {0, u"no error"},
      {5, u"audio data is non-PCM format"},
      {9, u"convert UNICODE characters to UTF8 characters failure"},
      {15, u"failed to delivery of encoded data packets"},
      {16, u"dib scaling failure"},
      {21, u"failed to create MP4 file"},
  };
  for (const auto& entry : cases) {
    // The null check has to end the test, because building a std::u16string from a null pointer is
    // undefined.
    ASSERT_NE(TRL_GetErrorStr(entry.code), nullptr) << entry.code;
    EXPECT_EQ(std::u16string(TRL_GetErrorStr(entry.code)), entry.text) << entry.code;
  }
  for (int code = 0; code <= 21; ++code) EXPECT_NE(TRL_GetErrorStr(code), nullptr) << code;
  EXPECT_EQ(TRL_GetErrorStr(22), nullptr);
  EXPECT_EQ(TRL_GetErrorStr(-1), nullptr);
}

}  // namespace
