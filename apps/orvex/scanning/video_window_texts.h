// Texts of the live-video window: the recording progress and the names of recordings and snapshots.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

// "( hh:mm:ss / n.nnMB )": the hours keep counting past a day.
QString RecordingProgressText(std::int64_t milliseconds, std::uint64_t bytes);
// The idle text of the recording information.
QString IdleRecordingText();
// folder + "/" + prefix + "%d_%02d_%02d_%02d_%02d_%02d" of the local time + extension (".mp4", ".jpg").
std::u16string VideoCaptureFileName(const std::u16string& folder, const QString& prefix, const QDateTime& local,
                                    const QString& extension);
