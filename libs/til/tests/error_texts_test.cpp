// The error texts of the exported codes.
#include <til/til.h>

#include <gtest/gtest.h>

#include <string>

TEST(ErrorTexts, KnownCodesHaveTheirTextOthersNone) {
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(0)), u"no error");
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(2)), u"width or height or size parameters are invalid");
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(71)), u"invalid rotate angle");
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(83)), u"threshold binary failed");
  // Two codes share one text, so they are compared with each other and the wording stays open.
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(59)), std::u16string(TIL_GetErrorStr(76)));
  EXPECT_EQ(std::u16string(TIL_GetErrorStr(86)), u"the file ends before its picture does");
  // Codes outside the table give null, not a fallback text, so a caller must check before building
  // a string.
  EXPECT_EQ(TIL_GetErrorStr(87), nullptr);
  EXPECT_EQ(TIL_GetErrorStr(-1), nullptr);
}

TEST(ErrorTexts, EveryCodeUpToTheLastHasAText) {
  for (int code = 0; code <= TIL_ERROR_PICTURE_CUT_SHORT; ++code) {
    // Has to be an ASSERT, since the next line reads through the pointer.
    ASSERT_NE(TIL_GetErrorStr(code), nullptr) << code;
    EXPECT_NE(TIL_GetErrorStr(code)[0], u'\0') << code;
  }
}
