// Starting and stopping a recording: the encoders wired to the MP4 writer and the recorder's log.
#include "recorder.h"

#include <vector>

namespace trl {

namespace {

// Connects both encoders to one MP4 file. start_recording starts video, sound and then the file;
// encoded output comes back through the two callbacks, which hold the recorder's lock while they
// touch the file and the byte count. stop_recording ends the encoders before it closes the file,
// so output they still deliver has somewhere to go.
void on_encoded_frame(int width, int height, bool key_frame, int64_t timestamp_ms, int nal_count,
                      const x264_nal_t* nals, void* user) {
  auto& recorder = *static_cast<trl_recorder*>(user);
  std::vector<std::span<const uint8_t>> payloads;
  int64_t frame_bytes = 0;
  for (int i = 0; i < nal_count; ++i) {
    payloads.emplace_back(nals[i].p_payload, std::size_t(nals[i].i_payload));
    frame_bytes += nals[i].i_payload;
  }
  int64_t bytes_written = 0;
  {
    std::lock_guard guard(recorder.lock);
    if (recorder.mp4.write_video(timestamp_ms, width, height, key_frame, payloads) == TRL_ERROR_NONE) {
      recorder.bytes_written += frame_bytes;
    }
    bytes_written = recorder.bytes_written;
  }
  // Frames stamped 0 by a source without a clock do not become the reference.
  if (recorder.first_video_ms <= 0) recorder.first_video_ms = timestamp_ms;
  // Called after the lock is released, so a slow callback does not hold up the audio thread. With
  // a reference of 5000, a frame stamped 5100 reports 100 ms.
  recorder.progress(timestamp_ms - recorder.first_video_ms, bytes_written, recorder.user);
}

void on_encoded_audio(const EncodedAudio& audio, void* user) {
  auto& recorder = *static_cast<trl_recorder*>(user);
  std::lock_guard guard(recorder.lock);
  // Has to come before write_audio, whose packet may be the one that decides whether the file
  // starts without video.
  if (recorder.video.has_taken_frame()) recorder.mp4.expect_video();
  if (recorder.mp4.write_audio({audio.config, audio.sample_rate, audio.channels}, audio.block, audio.pts,
                               audio.duration) == TRL_ERROR_NONE) {
    recorder.bytes_written += int64_t(audio.block.size());
  }
}

// A camera without a microphone gives no sound format at all; its recording has pictures only.
bool has_sound(const TDL_AUDIO_FORMAT& audio) {
  // One non-zero field is enough to count as sound, so a partly filled format goes to the audio
  // encoder instead of being taken for silence.
  return audio.formatTag != 0 || audio.channels != 0 || audio.samplesPerSec != 0 || audio.bitsPerSample != 0;
}

}  // namespace

int start_recording(trl_recorder& recorder, TIL_HANDLE til, const char* utf8_path, const TRL_RATE& rate,
                    const TRL_VIDEO& video, const TDL_AUDIO_FORMAT& audio) {
  if (const int code = recorder.video.start(til, rate, video, on_encoded_frame, &recorder)) return code;
  // Without sound the code is 0, so the branch is skipped and recording goes on with pictures
  // alone.
  if (const int code = has_sound(audio) ? recorder.audio.start(audio, on_encoded_audio, &recorder) : TRL_ERROR_NONE) {
    recorder.video.stop();
    return code;
  }
  if (const int code = recorder.mp4.create(utf8_path, video.fps)) {
    recorder.video.stop();
    recorder.audio.stop();
    return code;
  }
  // Set only after all three parts have started; a failed start has already stopped its encoders
  // and leaves nothing for stop_recording.
  recorder.running = true;
  return TRL_ERROR_NONE;
}

bool stop_recording(trl_recorder& recorder) {
  // A handle that was never started, or is already stopped, counts as finished.
  if (!recorder.running) return true;
  recorder.video.stop();
  recorder.audio.stop();
  const bool finished = recorder.mp4.close();
  recorder.running = false;
  return finished;
}

}  // namespace trl
