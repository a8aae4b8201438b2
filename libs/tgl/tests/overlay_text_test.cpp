// Overlay strings: the time stamp formats and the cut at 127 characters.
#include <gtest/gtest.h>

#include <string>

#include "overlay_text.h"

namespace {

// copy adds no terminating zero; the zero-filled record supplies it after a shorter text.
TGL_TEXT stamped(const std::u16string& text, int format) {
  TGL_TEXT rec{};
  rec.inUse = 1;
  rec.timestamp = 1;
  rec.timestampFormat = format;
  text.copy(rec.text, 127);
  return rec;
}

TEST(TglOverlayString, TimeStampFormats) {
  TGL_TEXT rec = stamped(u"Page", 0);
  // SYSTEMTIME holds the weekday third, so 6 is Saturday and 9 the day.
  rec.stamp = SYSTEMTIME{2024, 3, 6, 9, 14, 5, 7, 0};
  const std::pair<int, std::u16string> cases[] = {
      {0, u"Page 2024/03/09 14:05:07"},
      {1, u"Page 03/09/2024 14:05:07"},
      {2, u"Page 09/03/2024 14:05:07"},
  };
  for (const auto& [format, expected] : cases) {
    rec.timestampFormat = format;
    EXPECT_EQ(tgl::compose_overlay_text(rec), expected) << format;
  }
  rec.timestamp = 0;
  EXPECT_EQ(tgl::compose_overlay_text(rec), u"Page");
}

// The 120 letters and a 20-character stamp make 140, so only the first 7 stamp characters fit: the
// space and 0000/0.
TEST(TglOverlayString, StampedStringIsCutTo127) {
  const TGL_TEXT rec = stamped(std::u16string(120, u'a'), 0);
  const std::u16string drawn = tgl::compose_overlay_text(rec);
  ASSERT_EQ(drawn.size(), 127u);
  EXPECT_EQ(drawn.substr(120), u" 0000/0");
}

}  // namespace
