// One stream of a file being played: its own input, decoder and thread, paced against the clock.
#pragma once

#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <win/event.h>

#include "input_file.h"

class TavoLog;

// kind 0: a picture at full and display size (BGR24, 4-byte rows, malloc blocks the receiver frees);
// kind 2: the file ended by itself, every other argument 0.
using PLAY_FRAME_CALLBACK = void (*)(int kind, int64_t positionSeconds, int fullWidth, int fullHeight, uint8_t* full,
                                     int displayWidth, int displayHeight, uint8_t* display, void* user);

struct PlayTarget {
  int full_width;
  int full_height;
  int display_width;
  int display_height;
  PLAY_FRAME_CALLBACK callback;
  void* user;
};

class PlayStream {
 public:
  enum State : int {
    running = 0,
    paused = 1,
    stopping = 2,
  };

  explicit PlayStream(AVMediaType kind) : kind_(kind) {}
  ~PlayStream() { close(); }
  PlayStream(const PlayStream&) = delete;
  PlayStream& operator=(const PlayStream&) = delete;

  // Opens the file and the first stream of the kind's decoder: 0, -10, -11, -30, -12 or -13.
  int open(const char* path, TavoLog* log);
  bool is_present() const { return decoder_ != nullptr; }
  const AVCodecContext* decoder() const { return decoder_; }
  const AVStream* stream() const { return stream_; }
  AVFormatContext* input() const { return input_.context(); }
  const PlayTarget& target() const { return target_; }

  // Starts the thread with the clock reading at which the first frame is due.
  bool start(const PlayTarget& target, int64_t clock_origin);
  void pause(bool pause);
  // Ends the thread at once, also from a pause or a sleep.
  void stop();
  // With the thread stopped: moves the input to a second of the file and empties the decoder.
  void seek(int64_t seconds);
  void close();

 private:
  void run();
  // Waits until the frame's time; false when it is late or the stream is stopping.
  bool wait_for(int64_t frame_pts, int64_t& first_pts);
  void present(AVFrame* frame);
  void present_picture(const AVFrame* frame);
  void present_sound(const AVFrame* frame);
  bool open_audio_device(const AVFrame* frame);

  const AVMediaType kind_;
  std::atomic<int> state_{running};
  int64_t clock_origin_ = 0;
  win::Event pause_event_{win::Event::Reset::automatic};
  win::Event wake_event_{win::Event::Reset::manual};
  std::thread thread_;
  PlayTarget target_{};
  TavoLog* log_ = nullptr;
  InputFile input_;
  AVStream* stream_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  SDL_AudioDeviceID audio_device_ = 0;
};
