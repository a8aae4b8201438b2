// Two small FFmpeg helpers of the engine.
#include "ffmpeg_text.h"

extern "C" {
#include <libavutil/error.h>
}

double RationalToDouble(int numerator, int denominator) { return double(numerator) / double(denominator); }

char* FFmpegErrorText(char* buffer, int code) {
  if (av_strerror(code, buffer, ffmpeg_error_text_size) < 0) buffer[0] = '\0';
  return buffer;
}
