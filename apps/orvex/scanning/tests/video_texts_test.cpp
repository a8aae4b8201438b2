// Texts of the live-video window: recording progress and capture names.
#include "scanning/video_window_texts.h"

#include <gtest/gtest.h>

namespace {

// Compares two text builders with literal results, one through a table of times and sizes, the
// other with fixed local times, so nothing here depends on the clock.
TEST(RecordingProgressText, TimeAndSizeByTable) {
  struct Case {
    std::int64_t ms;
    std::uint64_t bytes;
    const char* text;
  };
  // Times are cut to whole seconds, so 999 ms still shows 00:00:00, and a negative time shows as
  // zero. The size is bytes / 1048576: 1572864 gives 1.50MB.
  const Case cases[] = {
      {0, 0, "( 00:00:00 / 0.00MB )"},
      {999, 1048576, "( 00:00:00 / 1.00MB )"},
      {61'000, 1572864, "( 00:01:01 / 1.50MB )"},
      {3'599'000, 123456789, "( 00:59:59 / 117.74MB )"},
      // A day and an hour: the hours go on counting.
      {25LL * 3600 * 1000, 0, "( 25:00:00 / 0.00MB )"},
      {-5, 0, "( 00:00:00 / 0.00MB )"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordingProgressText(c.ms, c.bytes).toStdString(), c.text) << c.ms << " ms, " << c.bytes << " bytes";
}

TEST(VideoCaptureFileName, YearInFullOtherFieldsInTwoDigits) {
  const QDateTime local(QDate(2024, 1, 5), QTime(9, 7, 3));
  EXPECT_EQ(VideoCaptureFileName(u"/data/scans", QStringLiteral("image_"), local, QStringLiteral(".jpg")),
            u"/data/scans/image_2024_01_05_09_07_03.jpg");
  // The year is not padded: 987 stays at three digits.
  EXPECT_EQ(VideoCaptureFileName(u"/data/scans", QStringLiteral("视频_"),
                                 QDateTime(QDate(987, 12, 31), QTime(23, 59, 59)), QStringLiteral(".mp4")),
            u"/data/scans/视频_987_12_31_23_59_59.mp4");
}

}  // namespace
