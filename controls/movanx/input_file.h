// An input file opened with libavformat and its stream information read, closed on destruction.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

class TavoLog;

class InputFile {
 public:
  InputFile() = default;
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // 0, -10 or -11, logged.
  int open(const char* path, TavoLog* log);
  void close() { avformat_close_input(&context_); }
  AVFormatContext* context() const { return context_; }
  // The first stream of a media kind, or NULL.
  AVStream* first_stream(AVMediaType kind) const;

 private:
  AVFormatContext* context_ = nullptr;
};
