// Text records: argument checks, zeroing, the 127-character cut, copies, the time stamp, and error texts.
#include <gtest/gtest.h>
#include <tgl/tgl.h>
#include <tul/tul.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>


namespace {

// Checks the text record calls and the error text table by their return codes and by the bytes
// they leave in TGL_TEXT. Each record test takes its own record from TGL_Text_Create and holds it
// in a unique_ptr, so a failing ASSERT, which leaves the test early, still reaches
// TGL_Text_Delete. The tests then write through TGL_Text_Add or TGL_Text_UpdateTimestamp and read
// the struct's fields directly. They share no state, so they can run in any order.
struct TextDeleter {
  // The returned code is dropped here; unique_ptr does not call its deleter for a null pointer.
  void operator()(TGL_TEXT* text) const { TGL_Text_Delete(text); }
};
using TextPtr = std::unique_ptr<TGL_TEXT, TextDeleter>;

TEST(TglTextRecords, AddChecksArgumentsInOrder) {
  TextPtr rec(TGL_Text_Create());
  ASSERT_NE(rec, nullptr);
  struct Case {
    TGL_TEXT* rec;
    int position;
    const char16_t* text;
    int timestamp;
    int format;
    int expected;
  };
  // A case with several bad arguments expects the code of the check that comes first, which pins
  // the order: record, position, text, format. The cases share one record, and those expecting 0
  // write to it.
  const Case cases[] = {
      {nullptr, 9, nullptr, 1, 9, 2},    // the record is checked first
      {rec.get(), 5, u"a", 0, 0, 5},     // position beyond 4
      {rec.get(), -1, u"a", 0, 0, 5},    // negative positions compare as large unsigned values
      {rec.get(), 0, nullptr, 1, 9, 6},  // NULL text before the format
      {rec.get(), 4, u"a", 0, 3, 0},     // format unchecked without a time stamp
      {rec.get(), 4, u"a", 1, 3, 7},     // format checked with one
      {rec.get(), 4, u"a", 1, -1, 7},   {rec.get(), 2, u"a", 5, 2, 0},
  };
  for (const Case& c : cases) {
    // Size, angle and colour stay the same throughout, so only the varied arguments can decide the
    // code.
    EXPECT_EQ(TGL_Text_Add(c.rec, c.position, 20, c.text, c.timestamp, c.format, 0, 1, 2, 3, 4), c.expected)
        << "position " << c.position << " timestamp " << c.timestamp << " format " << c.format;
  }
}

TEST(TglTextRecords, AddZeroesTheWholeRecordAndKeepsTheFields) {
  TextPtr rec(TGL_Text_Create());
  // Fills the record with old contents, so a field that TGL_Text_Add neither sets nor clears reads
  // as 0xAB bytes below.
  std::memset(rec.get(), 0xAB, sizeof(TGL_TEXT));
  ASSERT_EQ(TGL_Text_Add(rec.get(), 3, 24, u"页眉", 7, 1, 15, 255, 128, 0, 200), 0);
  EXPECT_EQ(rec->inUse, 1);
  EXPECT_EQ(rec->pos, 3);
  EXPECT_EQ(rec->size, 24);
  EXPECT_EQ(rec->timestamp, 1);  // any non-zero flag is stored as 1
  EXPECT_EQ(rec->timestampFormat, 1);
  EXPECT_EQ(rec->angle, 15);
  EXPECT_EQ(rec->alpha, 200);
  EXPECT_EQ(std::u16string(rec->text), u"页眉");
  // Records are compared byte for byte, so nothing of the old contents may survive.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&rec->font);
  for (std::size_t i = 0; i < sizeof(LOGFONTW); ++i) ASSERT_EQ(bytes[i], 0) << i;
  // The two characters sit at 0 and 1. The terminator at 2 is already proved by the string
  // comparison above, so the check for leftovers starts at 3.
  for (std::size_t i = 3; i < std::size(rec->text); ++i) ASSERT_EQ(rec->text[i], 0) << i;
  EXPECT_EQ(rec->stamp.wYear, 0);
  // The OR of the four edges is 0 only when each of them is 0.
  EXPECT_EQ(rec->left | rec->top | rec->right | rec->bottom, 0);
}

TEST(TglTextRecords, LongTextKeepsItsFirst127Characters) {
  TextPtr rec(TGL_Text_Create());
  const std::u16string long_text(200, u'x');
  ASSERT_EQ(TGL_Text_Add(rec.get(), 0, 10, long_text.c_str(), 0, 0, 0, 0, 0, 0, 255), 0);
  // The string is read up to the first zero, so equality also proves that a terminator follows
  // directly after character 127.
  EXPECT_EQ(std::u16string(rec->text), long_text.substr(0, 127));
}

TEST(TglTextRecords, CountCloneClearAndDelete) {
  TextPtr rec(TGL_Text_Create());
  // Starts at -1, so a call that returned 0 without writing the count would be noticed.
  int count = -1;
  ASSERT_EQ(TGL_Text_Count(rec.get(), &count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(TGL_Text_Add(rec.get(), 1, 30, u"caption", 1, 0, 0, 1, 2, 3, 4), 0);
  // Stamping the record before it is cloned gives the byte comparison below a filled stamp to
  // check as well.
  ASSERT_EQ(TGL_Text_UpdateTimestamp(rec.get()), 0);
  ASSERT_EQ(TGL_Text_Count(rec.get(), &count), 0);
  EXPECT_EQ(count, 1);

  TextPtr clone(TGL_Text_Clone(rec.get()));
  ASSERT_NE(clone, nullptr);
  // Compares the whole struct, including fields that have no check of their own in this test.
  EXPECT_EQ(std::memcmp(clone.get(), rec.get(), sizeof(TGL_TEXT)), 0);
  EXPECT_EQ(TGL_Text_Clone(nullptr), nullptr);

  ASSERT_EQ(TGL_Text_Clear(rec.get()), 0);
  ASSERT_EQ(TGL_Text_Count(rec.get(), &count), 0);
  EXPECT_EQ(count, 0);
  const TGL_TEXT zero{};
  EXPECT_EQ(std::memcmp(rec.get(), &zero, sizeof(TGL_TEXT)), 0);

  // The unary plus turns each captureless lambda into a plain function pointer. Without it the
  // four would have different types and could not share one list.
  for (auto* call : {+[] { return TGL_Text_UpdateTimestamp(nullptr); }, +[] { return TGL_Text_Clear(nullptr); },
                     +[] { return TGL_Text_Delete(nullptr); }, +[] { return TGL_Text_Count(nullptr, nullptr); }}) {
    EXPECT_EQ(call(), 2);
  }
}

TEST(TglTextRecords, UpdateTimestampStoresTheLocalTime) {
  TextPtr rec(TGL_Text_Create());
  ASSERT_EQ(TGL_Text_UpdateTimestamp(rec.get()), 0);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, while the stamp holds the full year and months
  // from 1, so January is tm_mon 0 and wMonth 1.
  EXPECT_EQ(rec->stamp.wYear, local.tm_year + 1900);
  EXPECT_EQ(rec->stamp.wMonth, local.tm_mon + 1);
  EXPECT_GE(rec->stamp.wDay, 1);
}

TEST(TglErrorTexts, TableIsVerbatim) {
  const std::pair<int, std::u16string> cases[] = {
      {0, u"no error"},
      {3, u"reject cross-thread access"},
      {9, u"Microsoft YaHei font not installed"},
      {14,
       u"appropriate pixel format supported by the device context failed to match the given pixel format "
       u"specification"},
      {17, u"failed to make a specified OpenGL rendering context the calling thread's current rendering context"},
      {20, u"initialize Windows GDI+ failure"},
  };
  for (const auto& [code, text] : cases) {
    // Must come first and must be an ASSERT, because building a string from a null pointer is
    // undefined.
    ASSERT_NE(TGL_GetErrorStr(code), nullptr) << code;
    EXPECT_EQ(std::u16string(TGL_GetErrorStr(code)), text) << code;
  }
  // Codes 0 to 20 all have a text, and the codes directly outside that range give null instead of
  // a fallback text.
  for (int code = 0; code <= 20; ++code) EXPECT_NE(TGL_GetErrorStr(code), nullptr) << code;
  EXPECT_EQ(TGL_GetErrorStr(21), nullptr);
  EXPECT_EQ(TGL_GetErrorStr(-1), nullptr);
}

}  // namespace
