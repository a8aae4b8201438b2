// BSTR layout, GUID text round trips and randomness, and the processor brand string.
#include <win/bstr.h>
#include <win/guid.h>
#include <win/processor.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// These tests pin down the memory layout of BSTR strings, the text form of GUIDs in both
// directions, the version bits of new GUIDs, and the trimming of the processor's brand string.
// Each one calls the library directly and shares no state with the others.
TEST(Bstr, StoresTheByteLengthBeforeTheTextAndATerminatingNul) {
  // The length is given explicitly because the text contains a NUL: 7 units before it, the NUL
  // itself and 3 after make 11.
  const std::u16string text(u"Camera \0 01", 11);
  BSTR bstr = win::alloc_bstr(text);
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(win::bstr_length(bstr), 11u);
  EXPECT_EQ(win::bstr_view(bstr), text);
  std::uint32_t prefix = 0;
  // The prefix counts bytes without the terminator, so 11 units of 2 bytes give 22.
  std::memcpy(&prefix, reinterpret_cast<const char*>(bstr) - 4, 4);
  EXPECT_EQ(prefix, 22u);
  EXPECT_EQ(bstr[11], u'\0');
  win::free_bstr(bstr);

  BSTR empty = win::alloc_bstr(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(win::bstr_length(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  win::free_bstr(empty);

  // A null BSTR counts as an empty string, and freeing it is allowed.
  EXPECT_EQ(win::bstr_length(nullptr), 0u);
  EXPECT_TRUE(win::bstr_view(nullptr).empty());
  win::free_bstr(nullptr);
}

TEST(Guid, TextRoundTripsInTheSystemsFormat) {
  const GUID firmware_channel{0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};
  EXPECT_EQ(win::guid_to_text(firmware_channel), "63610682-5070-49AB-B8CC-B3855E8D221D");
  for (const char* text : {"63610682-5070-49AB-B8CC-B3855E8D221D", "{63610682-5070-49ab-b8cc-b3855e8d221d}"}) {
    const auto parsed = win::guid_from_text(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(std::memcmp(&*parsed, &firmware_channel, sizeof(GUID)), 0) << text;
  }
  // In turn: empty, one digit short, a plus sign for a hyphen, a letter that is no hex digit, and
  // an opening brace without its partner.
  for (const char* bad : {"", "63610682-5070-49AB-B8CC-B3855E8D221", "63610682+5070-49AB-B8CC-B3855E8D221D",
                          "6361068G-5070-49AB-B8CC-B3855E8D221D", "{63610682-5070-49AB-B8CC-B3855E8D221D"}) {
    EXPECT_FALSE(win::guid_from_text(bad)) << bad;
  }
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
  const auto first = win::new_guid();
  const auto second = win::new_guid();
  ASSERT_TRUE(first && second);
  EXPECT_NE(win::guid_to_text(*first), win::guid_to_text(*second));
  // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be binary
  // 10 for the variant.
  EXPECT_EQ(first->Data3 >> 12, 4);
  EXPECT_EQ(first->Data4[0] & 0xC0, 0x80);
  EXPECT_EQ(win::guid_to_text(*first).size(), 36u);
}

TEST(Processor, BrandStringHasNoTrailingNuls) {
  const std::string& brand = win::processor_brand();
  EXPECT_EQ(brand.find('\0'), std::string::npos);
  EXPECT_LE(brand.size(), 48u);
}

}  // namespace
