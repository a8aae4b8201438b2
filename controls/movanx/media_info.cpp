// Picture size and duration of a video file, without opening a decoder.
#include "input_file.h"
#include "tavo_ffmpeg.h"

#include <movanx/movanx.h>

// Reads the size and length of a file's first video stream from its headers; the outputs stay
// untouched on failure.
int TavoFFmpeg::GetMediaInfo(const char* path, int* width, int* height, int* seconds) {
  if (path == nullptr || width == nullptr || height == nullptr || seconds == nullptr) return FFMPEG_ERROR_OPEN_INPUT;
  InputFile input;
  if (const int result = input.open(path, log_)) return result;
  const AVStream* video = input.first_stream(AVMEDIA_TYPE_VIDEO);
  if (video == nullptr) return FFMPEG_ERROR_NO_STREAM;
  *width = video->codecpar->width;
  *height = video->codecpar->height;
  *seconds = -1;
  // The stream counts in its own time base, the container in microseconds: 12,700,000 gives 12
  // whole seconds. With neither known, the result stays -1.
  if (video->duration != AV_NOPTS_VALUE) {
    *seconds = int(double(video->duration) * av_q2d(video->time_base));
  } else if (input.context()->duration != AV_NOPTS_VALUE) {
    *seconds = int(input.context()->duration / AV_TIME_BASE);
  }
  return FFMPEG_ERROR_NONE;
}
