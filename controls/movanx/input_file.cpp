// An input file opened with libavformat.
#include "input_file.h"

#include "ffmpeg_text.h"
#include "log/tavo_log.h"

#include <movanx/movanx.h>

// Opens a media file through libavformat, reads its stream information and finds its first stream
// of a kind. An object can be reused, since opening closes the previous file first; without an
// open file the search yields NULL.
int InputFile::open(const char* path, TavoLog* log) {
  close();
  char text[ffmpeg_error_text_size];
  if (const int result = avformat_open_input(&context_, path, nullptr, nullptr); result < 0) {
    TavoLog::Print(log, "avformat_open_input() fail, file: %s, error: %s", path, FFmpegErrorText(text, result));
    return FFMPEG_ERROR_OPEN_INPUT;
  }
  if (const int result = avformat_find_stream_info(context_, nullptr); result < 0) {
    TavoLog::Print(log, "avformat_find_stream_info() fail, error: %s", FFmpegErrorText(text, result));
    // The context is open by now and has to be closed here; a failed avformat_open_input() frees
    // its own.
    close();
    return FFMPEG_ERROR_STREAM_INFO;
  }
  return FFMPEG_ERROR_NONE;
}

AVStream* InputFile::first_stream(AVMediaType kind) const {
  for (unsigned index = 0; context_ != nullptr && index < context_->nb_streams; ++index) {
    if (context_->streams[index]->codecpar->codec_type == kind) return context_->streams[index];
  }
  return nullptr;
}
