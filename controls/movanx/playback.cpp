// The engine's playback operations: opening both streams, their threads, pause, seek and stop.
#include <movanx/movanx.h>

extern "C" {
#include <libavutil/time.h>
}

#include "display_size.h"
#include "log/tavo_log.h"
#include "tavo_ffmpeg.h"

// Plays one file through two independent streams, picture and sound, which each open the path for
// themselves and start from the same clock reading so that they stay in step. The picture stream
// is required and supplies the size; a file whose sound cannot be opened still plays. Starting
// closes whatever played before, and seeking stops and starts both threads around the move.
int TavoFFmpeg::StartPlay(PLAY_FRAME_CALLBACK callback, void* user, const char* path, int maxWidth, int maxHeight,
                          int* width, int* height, int64_t* durationSeconds) {
  if (path == nullptr || width == nullptr || height == nullptr || durationSeconds == nullptr) {
    return FFMPEG_ERROR_OPEN_INPUT;
  }
  StopPlay();
  if (const int result = video_play_.open(path, log_)) {
    TavoLog::Print(log_, "GetDecodeParam(AVMEDIA_TYPE_VIDEO) fail, error: %d", result);
    return result;
  }
  const AVCodecContext& decoder = *video_play_.decoder();
  const AVStream& stream = *video_play_.stream();
  const int64_t file_duration = video_play_.input()->duration;
  // One known duration is enough. The stream's counts in its own time base, so 900000 at 1/90000
  // is 10 seconds; the container's counts in AV_TIME_BASE units.
  if (file_duration == AV_NOPTS_VALUE && stream.duration == AV_NOPTS_VALUE) {
    TavoLog::Print(log_, "duration is AV_NOPTS_VALUE");
    video_play_.close();
    return FFMPEG_ERROR_NO_DURATION;
  }
  *width = decoder.width;
  *height = decoder.height;
  if (const int result = audio_play_.open(path, log_)) {
    TavoLog::Print(log_, "GetDecodeParam(AVMEDIA_TYPE_AUDIO) fail, error: %d", result);
  }
  *durationSeconds = stream.duration != AV_NOPTS_VALUE ? int64_t(double(stream.duration) * av_q2d(stream.time_base))
                                                       : file_duration / AV_TIME_BASE;
  const DisplaySize display = fit_display_size(decoder.width, decoder.height, maxWidth, maxHeight);
  const PlayTarget target{decoder.width, decoder.height, display.width, display.height, callback, user};
  const int64_t clock = av_gettime_relative();
  // Sound starts first, so when the picture thread then fails, StopPlay() has to end a sound
  // thread that is already running.
  if ((audio_play_.is_present() && !audio_play_.start(target, clock)) || !video_play_.start(target, clock)) {
    StopPlay();
    return FFMPEG_ERROR_EXCEPTION;
  }
  return FFMPEG_ERROR_NONE;
}

void TavoFFmpeg::PausePlay(int pause) {
  audio_play_.pause(pause != 0);
  video_play_.pause(pause != 0);
}

void TavoFFmpeg::SeekPlay(int64_t seconds) {
  // Both inputs are moved before the clock is read, so the time a slow seek takes does not make
  // either stream late.
  for (PlayStream* stream : {&audio_play_, &video_play_}) {
    if (!stream->is_present()) continue;
    stream->stop();
    stream->seek(seconds);
  }
  // Both streams restart together and take their first time stamps afresh at the new place.
  const int64_t clock = av_gettime_relative();
  const PlayTarget target = video_play_.target();
  for (PlayStream* stream : {&audio_play_, &video_play_}) {
    if (stream->is_present()) stream->start(target, clock);
  }
}

void TavoFFmpeg::StopPlay() {
  audio_play_.close();
  video_play_.close();
}
