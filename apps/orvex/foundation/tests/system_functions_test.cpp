// Device families, region, request texts and the system's name.
#include "system_functions.h"

#include <gtest/gtest.h>

#include "program_globals.h"
#include "public_data.h"

#include <win/text.h>

namespace {

TEST(SystemFunctions, DeviceFamiliesByTable) {
  struct {
    const char16_t* id;
    int family;
  } const cases[] = {
      {u"KWL421234567890", 2},
      {u"KWL47A1234B12345", 3},
      {u"KWL47A1234B123456", 3},
      {u"KWL47A12341123", 0},
      {u"KWL47", 0},
      {u"KWLR1234567890", 1},
      {u"KWL41234567890", 4},
      {u"KN631234567890", 4},
      {u"KN121234567890", 5},
      {u"KF1234567890", 5},
      {u"KMV1234567890", 6},
      {u"KW991234567890", 7},
      {u"KRZ1234567890", 8},
      {u"KDU123456789a", 0},
      {u"XY1234567890", 0},
      {u"KQ12345", 0},
      {u"", 0},
      {u"VC00000000000001", 0},
      {u"KWVCAM0000000001", 7},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(GetDeviceFamily(entry.id), entry.family) << win::utf16_to_utf8(entry.id);
  }
}

TEST(SystemFunctions, OverseasPrefixes) {
  EXPECT_EQ(IsOverseasDevice(u"KWL421234567890"), 1);
  EXPECT_EQ(IsOverseasDevice(u"KMV1234567890"), 1);
  EXPECT_EQ(IsOverseasDevice(u"KRZ1234567890"), 1);
  EXPECT_EQ(IsOverseasDevice(u"KMT1234567890"), 0);
  // An id shorter than the prefixes must give 0 and not read past its end.
  EXPECT_EQ(IsOverseasDevice(u"K"), 0);
}

TEST(SystemFunctions, UrlEncodersByTable) {
  std::u16string text = u"a=1&b=2%3";
  EXPECT_EQ(EncodeUrlSpecialChars(text), 0);
  // The text is changed in place in one pass: the percent sign already there becomes %25, while
  // those of the new escapes are not escaped again.
  EXPECT_EQ(text, u"a%3D1%26b%3D2%253");
  text = u"x+y?z";
  EncodeUrlSpecialChars(text);
  EXPECT_EQ(text, u"x%2By%3Fz");
  std::string out;
  // Unlike the encoder above, this one turns a space into a plus sign. The second call reuses out,
  // so the expected text also shows that old content is replaced. A byte such as E4 is escaped by
  // itself, with upper-case digits.
  EXPECT_EQ(UrlEncode(out, "a b/c"), "a+b%2Fc");
  EXPECT_EQ(UrlEncode(out, "\xE4-_.~Z9"), "%E4-_.~Z9");
  EXPECT_EQ(HexDigitChar(10), 'A');
}

TEST(SystemFunctions, HeaderBlockByteForByte) {
  // The block takes the udid line from this global, which is cleared again at the end for the
  // tests that follow.
  g_deviceId = u"KWVCAM0000000001";
  std::u16string headers;
  EXPECT_EQ(BuildServiceRequestHeaders(headers, 42, true), 0);
  // Header lines without a value, T-ID and U-ID, are still written. The flag picks the channel:
  // true gives US, false CN.
  EXPECT_EQ(headers,
            u"Content-Length: 42\r\nContent-Type: application/x-www-form-urlencoded\r\nudid: KWVCAM0000000001\r\n"
            u"App-Key: orvex-desktop-linux\r\nT-ID: \r\nU-ID: \r\nChannel: US\r\nApi-Build: 1\r\n"
            u"App-Bundle: orvex-desktop-linux\r\n");
  BuildServiceRequestHeaders(headers, 0, false);
  EXPECT_NE(headers.find(u"Channel: CN\r\n"), std::u16string::npos);
  g_deviceId.clear();
}

TEST(SystemFunctions, SystemIsNamedFromOsRelease) {
  std::string name;
  // The name depends on the machine, so it is only checked for being filled and equal to
  // CPublicData::GetOSName().
  EXPECT_EQ(GetWindowsVersionName(name), 5);
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(CPublicData::GetOSName(), name);
  EXPECT_TRUE(IsWindowsXPorLater());
  EXPECT_TRUE(IsSystemVersionAtLeast(10, 0, 0));
  EXPECT_FALSE(IsWow64());
}

}  // namespace
