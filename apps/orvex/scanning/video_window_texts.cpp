// Texts of the live-video window.
#include "video_window_texts.h"

// Builds the window's recording texts and capture file names from their arguments alone, keeping
// no state. Times below zero count as zero, and part seconds are dropped: 3725900 ms with 1572864
// bytes gives "( 01:02:05 / 1.50MB )".
QString RecordingProgressText(std::int64_t milliseconds, std::uint64_t bytes) {
  const std::int64_t seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
  const QString time = QString::asprintf("( %02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                                         static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  const float megabytes = static_cast<float>(bytes) / 1048576.0f;
  return time + QString::asprintf(" / %4.2fMB )", static_cast<double>(megabytes));
}

QString IdleRecordingText() { return QStringLiteral("( 00:00:00 / 0MB )"); }

std::u16string VideoCaptureFileName(const std::u16string& folder, const QString& prefix, const QDateTime& local,
                                    const QString& extension) {
  const QDate date = local.date();
  const QTime time = local.time();
  // The zero padding makes names with one prefix sort by time. Seconds are the finest part, so two
  // calls within one second give the same name.
  const QString name = prefix + QString::asprintf("%d_%02d_%02d_%02d_%02d_%02d", date.year(), date.month(), date.day(),
                                                  time.hour(), time.minute(), time.second());
  return folder + u"/" + (name + extension).toStdU16String();
}
