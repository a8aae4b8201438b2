// Error texts, the processor maker, the system class and the GUID text.
#include <tul/tul.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <win/processor.h>

#include "system_query.h"

TEST(ErrorTexts, EveryCodeHasItsTextAndOthersNone) {
  EXPECT_EQ(std::u16string(TUL_GetErrorStr(0)), u"no error");
  EXPECT_EQ(std::u16string(TUL_GetErrorStr(5)), u"convert UNICODE characters to UTF8 characters failure");
  EXPECT_EQ(std::u16string(TUL_GetErrorStr(28)), u"file was tampered");
  std::set<std::u16string> texts;
  for (int code = 0; code <= 28; ++code) {
    // Has to stop the test here, since the next line would build a string from a null pointer.
    ASSERT_NE(TUL_GetErrorStr(code), nullptr) << code;
    texts.insert(TUL_GetErrorStr(code));
  }
  // Codes 0 to 28 are 29 texts; two codes sharing one would make the set smaller.
  EXPECT_EQ(texts.size(), 29u);
  EXPECT_EQ(TUL_GetErrorStr(29), nullptr);
  EXPECT_EQ(TUL_GetErrorStr(-1), nullptr);
}

TEST(SystemQuery, ProcessorMakerFromBrand) {
  const struct {
    const char* brand;
    int type;
  } cases[] = {
      {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 2},
      {"       INTEL XEON", 2},
      {"AMD Ryzen 9 5950X 16-Core Processor", 1},
      {"amd epyc", 1},
      {"", 0},
      {"VIA Nano", 0},
      {"Virtual CPU", 0},
  };
  // The rows mix upper and lower case and leading spaces, and names of other makers must give 0.
  for (const auto& c : cases) {
    EXPECT_EQ(tul::cpu_type_from_brand(c.brand), c.type) << c.brand;
  }
  // The machine's processor is unknown, so the export is only required to agree with the function
  // tested above.
  EXPECT_EQ(TUL_GetCPUType(), tul::cpu_type_from_brand(win::processor_brand()));
}

TEST(SystemQuery, WindowsClassIsTheNewest) { EXPECT_EQ(TUL_GetWINType(), 7); }

TEST(SystemQuery, GuidTextHasTheRightShapeAndIsNew) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 100; ++i) {
    char16_t buf[48];
    // The filler makes a write past the end visible: the text takes units 0 to 35 and the
    // terminator 36, so 37 must still be '#'.
    std::fill(std::begin(buf), std::end(buf), u'#');
    ASSERT_EQ(TUL_GenerateGUID(buf), 36);
    const std::u16string text(buf);
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      const char16_t c = text[pos];
      // The dashes split 32 upper-case hex digits into groups of 8, 4, 4, 4 and 12, which makes 36
      // characters in all.
      if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
        ASSERT_EQ(c, u'-') << pos;
      } else {
        ASSERT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << pos;
      }
    }
    EXPECT_EQ(buf[37], u'#');  // nothing written past the terminator
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_LT(TUL_GenerateGUID(nullptr), 0);
}
