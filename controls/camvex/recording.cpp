// Recording with sound, the overlay text lists and direct camera settings.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// Looks at the text after the last dot and lowers ASCII letters alone. "a.MP4" passes; "mp4"
// without a dot and "a.mp4.tmp" do not.
bool has_mp4_extension(std::u16string_view file) {
  const auto dot = file.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string extension(file.substr(dot + 1));
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return extension == u"mp4";
}

}  // namespace

// Recording opens the camera itself, so a device that is already open for preview is refused. The
// null check must come before the extension check, which builds a string view from the pointer.
// The device state is reset once every check has passed, so a refused call changes nothing.
int CDLL_Camvex::TAVO_StartRecord(int index, int width, int height, const char16_t* file) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (!file) return QC_ERR_NULL_ARGUMENT;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  if (!has_mp4_extension(file)) return QC_ERR_RECORD_EXTENSION;
  if (recording_) return QC_ERR_BUSY;
  if (device_open_) return QC_ERR_DEVICE_OPEN;
  reset_device_state(width, height);
  return start_record_steps(width, height, file);
}

// The camera with its microphone, or the camera alone when the microphone cannot be opened: the
// recording then goes on without sound rather than not at all.
int CDLL_Camvex::open_record_device() {
  const int code = TDL_OpenDevice(device_, host_window_, messages_.device_event, video_device_, &format_,
                                  video_callback, audio_device_, &audio_format_, audio_callback, this);
  if (code == 0) return 0;
  // TRL_Startup is later given this format, so nothing the failed attempt may have left in it can
  // be taken for a working microphone.
  audio_format_ = {};
  // When the camera alone cannot be opened either, the code of the first attempt is what the
  // caller sees.
  if (TDL_OpenDeviceEx(device_, host_window_, messages_.device_event, video_device_, &format_, video_callback, nullptr,
                       this) != 0)
    return code;
  log_line(u"TAVO_StartRecord, the microphone(%s) could not be opened (%s): recording without sound", audio_device_,
           text_or_empty(TDL_GetErrorStr(code)));
  return 0;
}

// Brings the parts up in order: device, renderer, sample gate, recorder, preview. A failure at any
// step takes down what was already up, so the caller has nothing to clean after an error code.
int CDLL_Camvex::start_record_steps(int width, int height, const char16_t* file) {
  if (int code = open_record_device()) {
    log_line(u"TAVO_StartRecord, TDL_OpenDevice() error: %s", text_or_empty(TDL_GetErrorStr(code)));
    return device_open_error(code);
  }
  if (int code = post_render_command(kStart)) {
    // The device is closed directly because device_open_ is not set yet; the failures further down
    // go through TAVO_CloseDevice.
    TDL_CloseDevice(device_);
    log_line(u"TAVO_StartRecord, TGL_Startup() error: %s", text_or_empty(TGL_GetErrorStr(code)));
    return QC_ERR_LIBRARY;
  }
  device_open_ = true;
  // Opened before the preview starts, since audio_callback turns samples away while the gate does
  // not admit them.
  sample_gate_.open();
  const TRL_RATE rate{3, 35};
  const TRL_VIDEO video{0, width, height, 10};
  // The recorder must exist before samples flow. Two of its failures, memory and creating the
  // file, get codes of their own; the rest become the general library error.
  if (int code = TRL_Startup(recorder_, image_, file, &rate, &video, &audio_format_, progress_callback, this)) {
    TAVO_CloseDevice(0);
    log_line(u"TAVO_StartRecord, TRL_Startup() error: %s", text_or_empty(TRL_GetErrorStr(code)));
    if (code == TRL_ERROR_OUT_OF_MEMORY) return QC_ERR_OUT_OF_MEMORY;
    if (code == TRL_ERROR_CREATE_MP4) return QC_ERR_WRITE_FILE;
    return QC_ERR_LIBRARY;
  }
  // Set before the preview starts, because samples can come as soon as it runs and
  // TAVO_OnAudioPacket throws packets away while this is false.
  recording_ = true;
  if (int code = TDL_StartPreview(device_)) {
    // Undone in the same order as TAVO_StopRecord: flag, device, recorder.
    recording_ = false;
    TAVO_CloseDevice(0);
    TRL_Cleanup(recorder_);
    log_line(u"TAVO_StartRecord, TDL_StartPreview() error: %s", text_or_empty(TDL_GetErrorStr(code)));
    return QC_ERR_LIBRARY;
  }
  return QC_ERR_NONE;
}

// Does nothing when no recording runs, so a second call is harmless. The flag falls first, so that
// audio packets still on their way are freed and not encoded; the device is closed next, and the
// recorder it feeds is cleaned up last.
void CDLL_Camvex::TAVO_StopRecord() {
  if (!recording_) return;
  recording_ = false;
  TAVO_CloseDevice(0);
  TRL_Cleanup(recorder_);
}

// Copies one sound sample into blocks of its own and posts them to the host window. The copy is
// needed because the packet is used after this callback has returned. Once posted, the packet and
// its data belong to whoever handles the message, and TAVO_OnAudioPacket is what frees them.
void CDLL_Camvex::audio_callback(int, int, int, int64_t timestamp, const uint8_t* data, int length, void* user) {
  auto* engine = static_cast<CDLL_Camvex*>(user);
  // The pass lives until the function returns, so the whole copy and post happen under it.
  CallbackGate::Pass pass(engine->sample_gate_);
  if (!pass.admitted()) return;
  auto* packet = static_cast<QC_AUDIO_PACKET*>(TUL_Alloc(sizeof(QC_AUDIO_PACKET)));
  auto* bytes = length > 0 ? static_cast<uint8_t*>(TUL_Alloc(length)) : nullptr;
  // A length of zero or less allocates no data and drops the sample here too. Either block may
  // exist without the other, so both are given back.
  if (!packet || !bytes) {
    TUL_Free(packet);
    TUL_Free(bytes);
    log_line(u"audio_callback, TUL_Alloc() error: Out Of Memory");
    return;
  }
  std::memcpy(bytes, data, length);
  packet->timestamp = timestamp;
  packet->length = length;
  packet->data = bytes;
  // A message that was not posted has no receiver, so ownership stays here and both blocks are
  // freed.
  if (!engine->post(engine->messages_.audio, reinterpret_cast<WPARAM>(packet), 0)) {
    TUL_Free(bytes);
    TUL_Free(packet);
  }
}

// Takes over the packet made by audio_callback and frees it in every case: after encoding, after a
// failed encoding, and when the recording has stopped in the meantime.
void CDLL_Camvex::TAVO_OnAudioPacket(QC_AUDIO_PACKET* packet) {
  if (!packet) return;
  if (recording_) {
    if (int code = TRL_FAACEncode(recorder_, packet->timestamp, packet->length, packet->data))
      log_line(u"TRL_FAACEncode() error: %s", text_or_empty(TRL_GetErrorStr(code)));
  }
  TUL_Free(packet->data);
  TUL_Free(packet);
}

void CDLL_Camvex::progress_callback(int64_t elapsed_ms, int64_t bytes, void* user) {
  auto* engine = static_cast<CDLL_Camvex*>(user);
  // A fresh block for each report, since the host reads it later; post_block frees it if the
  // message cannot be posted.
  auto* progress = static_cast<QC_RECORD_PROGRESS*>(TUL_Alloc(sizeof(QC_RECORD_PROGRESS)));
  if (!progress) return log_line(u"record_callback, TUL_Alloc() error: Out Of Memory");
  progress->bytes = bytes;
  progress->milliseconds = elapsed_ms;
  engine->post_block(engine->messages_.record, progress, 0);
}

// Adds one text to the recording's list for type 1 and to the preview's list for any other type,
// then translates the library's code into the engine's. A code without a case is returned
// unchanged, so callers can also see raw library values.
int CDLL_Camvex::TAVO_WaterMark_Add(int index, int type, int pos, int size, int angle, int timestamp, int format,
                                    const char16_t* text, int red, int green, int blue, int alpha) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  TGL_TEXT* list = type == 1 ? record_texts_ : preview_texts_;
  const int code = TGL_Text_Add(list, pos, size, text, timestamp, format, angle, red, green, blue, alpha);
  if (code != TGL_OK) log_line(u"TAVO_WaterMark_Add, TGL_List_Add() error: %s", text_or_empty(TGL_GetErrorStr(code)));
  switch (code) {
    case TGL_OK: return QC_ERR_NONE;
    case TGL_ERROR_INVALID_HANDLE: return QC_ERR_LIBRARY;
    case TGL_ERROR_INVALID_POS: return QC_ERR_OVERLAY_POSITION;
    case TGL_ERROR_NULL_POINTER: return QC_ERR_NULL_ARGUMENT;
    case TGL_ERROR_TIMESTAMP_FORMAT: return QC_ERR_TIMESTAMP_FORMAT;
    default: return code;
  }
}

// Chooses the list by the same rule as TAVO_WaterMark_Add, so the same type number clears what it
// added. Any library failure becomes one general error here.
int CDLL_Camvex::TAVO_WaterMark_Clear(int index, int type) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  if (int code = TGL_Text_Clear(type == 1 ? record_texts_ : preview_texts_)) {
    log_line(u"TAVO_WaterMark_Clear, TGL_List_Clear() error: %s", text_or_empty(TGL_GetErrorStr(code)));
    return QC_ERR_LIBRARY;
  }
  return QC_ERR_NONE;
}

int CDLL_Camvex::TAVO_SetAutoFocus() {
  if (device_) TDL_SetManualFocus(device_, 0);
  return TDL_SetAutoFocus(device_);
}

// The model is told from the current frame width: 3264 gives 2, every other width 1. The gain and
// exposure calls below pass it on, so their effect depends on the format in force when they are
// called.
int CDLL_Camvex::device_model() const { return format_.width == 3264 ? 2 : 1; }

// A failed read gives 0, and that 0 also replaces the stored gain, including one set earlier by
// TAVO_SetGainValue.
int CDLL_Camvex::TAVO_GetGainValue() {
  int gain = 0;
  if (int code = TDL_GetGainValue(device_, device_model(), &gain)) {
    log_line(u"TDL_GetGainValue err = %d", code);
    gain = 0;
  }
  gain_ = gain;
  return gain;
}

int CDLL_Camvex::TAVO_SetImageQualityLevel(int level) { return TDL_SetControlPropertyManual(device_, 2, level); }

int CDLL_Camvex::TAVO_SetPowerLineFrequency(int hertz) {
  const int result = TDL_SetPowerLineFrequency(device_, hertz);
  log_line(u"[--Line:%d]nHz = %d, nRet = %d", 4205, hertz, result);
  return result;
}

// This and the other exposure calls hand back the device library's own code, not one of the
// engine's QC_ERR values; a nonzero code is logged first.
int CDLL_Camvex::TAVO_GetExposureRange(int* min, int* max) {
  const int code = TDL_GetExposureRange(device_, device_model(), min, max);
  if (code) log_line(u"TDL_GetExposureRange err = %d", code);
  return code;
}

int CDLL_Camvex::TAVO_GetExposureValue(int* value) {
  const int code = TDL_GetExposureValue(device_, device_model(), value);
  if (code) log_line(u"TDL_GetExposureValue err = %d", code);
  return code;
}

int CDLL_Camvex::TAVO_SetManualExposure(int value) {
  const int code = TDL_SetManualExposure(device_, device_model(), value);
  if (code) log_line(u"TDL_SetManualExposure(%d) err = %d", value, code);
  return code;
}

int CDLL_Camvex::TAVO_SetAutoExposure() {
  const int code = TDL_SetAutoExposure(device_, device_model());
  if (code) log_line(u"TDL_SetAutoExposure err = %d", code);
  return code;
}

}  // namespace camvex
