// Operations that only store a value for later steps, and the host's message ids.
#include <algorithm>

#include <win/messages.h>

#include "engine.h"

namespace camvex {

namespace {

// Folders are joined with '/' on Linux; a stored folder keeps that separator at its end.
std::u16string folder_with_separator(const char16_t* folder) {
  // Null counts as empty, and empty becomes "/". "/tmp/a" becomes "/tmp/a/", while text that
  // already ends in a slash or backslash is kept as it is.
  std::u16string text = folder ? folder : u"";
  if (text.empty() || (text.back() != u'/' && text.back() != u'\\')) text += u'/';
  return text;
}

// Clears the whole field first, so nothing of a longer earlier name is left behind; a null name
// therefore leaves it empty.
void copy_name(char16_t (&target)[260], const char16_t* name) {
  std::fill(std::begin(target), std::end(target), u'\0');
  if (!name) return;
  // Stops at 259 characters, which leaves the last element as the terminator.
  for (int i = 0; i < 259 && name[i]; ++i) target[i] = name[i];
}

}  // namespace

void CDLL_Camvex::TAVO_Reserved(int) {}

int CDLL_Camvex::TAVO_PausePreview(bool pause) {
  // Under the queue's lock: a sample being decoded now is queued before this or dropped.
  win::LockGuard queue(frame_queue_lock_);
  paused_ = pause;
  return 0;
}

BYTE CDLL_Camvex::TAVO_SetDualPageOverlay(BYTE mode) {
  // Mode 3 is kept and everything else is stored as 4. The return value is the argument, not what
  // was stored: 7 stores 4 and returns 7.
  dual_page_mode_ = mode == 3 ? 3 : 4;
  return mode;
}

void CDLL_Camvex::TAVO_SetFontFile(const char16_t* fontFile) { font_file_ = fontFile ? fontFile : u""; }
void CDLL_Camvex::TAVO_SetGrabScale(float scale) { grab_scale_ = scale; }

void CDLL_Camvex::TAVO_SetGrabSize(int width, int height) {
  grab_width_ = width;
  grab_height_ = height;
}

void CDLL_Camvex::TAVO_SetHostWindow(HWND window, int left, int top, int right, int bottom) {
  host_window_ = window;
  host_rect_ = {left, top, right, bottom};
}

// Replaces both names together, so passing null for one of them empties it and does not leave the
// old name.
void CDLL_Camvex::TAVO_SetDeviceNames(const char16_t* videoDevice, const char16_t* audioDevice) {
  copy_name(video_device_, videoDevice);
  copy_name(audio_device_, audioDevice);
}

// The id is cut to 16 bits, so 65537 would be stored as 1. The trigger and notify ids further down
// keep 32 bits.
void CDLL_Camvex::TAVO_SetDeviceEventMessage(int id) { messages_.device_event = static_cast<uint16_t>(id); }

void CDLL_Camvex::TAVO_SetStreamMessages(int audioId, int frameId) {
  messages_.audio = static_cast<uint16_t>(audioId);
  messages_.frame = static_cast<uint16_t>(frameId);
}

void CDLL_Camvex::TAVO_SetPdfMessage(int id) { messages_.pdf = static_cast<uint16_t>(id); }
void CDLL_Camvex::TAVO_SetHttpMessage(int id) { messages_.http = static_cast<uint16_t>(id); }
void CDLL_Camvex::TAVO_SetRecordMessage(int id) { messages_.record = static_cast<uint16_t>(id); }
void CDLL_Camvex::TAVO_SetProcessMessage(int id) { messages_.process = static_cast<uint16_t>(id); }
void CDLL_Camvex::TAVO_SetImageMessage(int id) { messages_.image = static_cast<uint16_t>(id); }
void CDLL_Camvex::TAVO_SetTriggerMessage(int id) { messages_.trigger = static_cast<uint32_t>(id); }
void CDLL_Camvex::TAVO_SetNotifyMessage(int id) { messages_.notify = static_cast<uint32_t>(id); }
// The output folder gets its closing separator here; the result and source folders are stored
// exactly as given, with null as empty.
void CDLL_Camvex::TAVO_SetOutputFolder(const char16_t* folder) { output_folder_ = folder_with_separator(folder); }

void CDLL_Camvex::TAVO_SetAutoGrabParams(const int* params) {
  // Reads six values, so the array must hold that many. Null leaves the stored ones as they were.
  if (params) std::copy(params, params + 6, auto_grab_params_);
}

int* CDLL_Camvex::TAVO_GetAutoGrabParams(int* params) {
  // The caller provides the array, with room for every stored value. Null copies nothing and comes
  // back as null.
  if (params) std::copy(std::begin(auto_grab_params_), std::end(auto_grab_params_), params);
  return params;
}

void CDLL_Camvex::TAVO_SetResultFolder(const char16_t* folder) { result_folder_ = folder ? folder : u""; }
void CDLL_Camvex::TAVO_SetSourceFolder(const char16_t* folder) { source_folder_ = folder ? folder : u""; }
void CDLL_Camvex::TAVO_SetCornerWhite(int value) { corner_white_ = value; }
void CDLL_Camvex::TAVO_SetFingerRemoveType(BYTE type) { finger_type_ = type; }
void CDLL_Camvex::TAVO_SetPageSplitMode(BYTE mode) { split_mode_ = mode; }
void CDLL_Camvex::TAVO_SetGainValue(int gain) { gain_ = gain; }
void CDLL_Camvex::TAVO_SetRotateByOri(int value) { rotate_by_ori_ = value; }
void CDLL_Camvex::TAVO_SetRepairBlackEdge(int value) { repair_black_edge_ = value; }
void CDLL_Camvex::TAVO_SetPageFilling(int value) { page_filling_ = value; }

// Returns the mode read back after the change, as 1 or 0, and not the number passed in.
BYTE CDLL_Camvex::TAVO_SetGdiMode(int on) {
  set_gdi_only(on != 0);
  return gdi_only() ? 1 : 0;
}

void CDLL_Camvex::TAVO_SetDigitalZoom(int enable, float divisor) {
  digital_zoom_ = enable != 0;
  // The switch and the divisor are independent. A divisor of 2 or less is ignored, so (1, 1.5)
  // turns the zoom on with the previous divisor.
  if (divisor != zoom_divisor_ && divisor > 2.0f) zoom_divisor_ = divisor;
}

bool CDLL_Camvex::TAVO_HasPendingFrames() {
  // The queue is shared with other code under this lock. The answer can be out of date as soon as
  // the lock is released.
  win::LockGuard queue(frame_queue_lock_);
  return !frame_queue_.empty();
}

// Without a device the status is 0 and the library is not called.
int CDLL_Camvex::TAVO_GetDeviceStatus() { return device_ ? TDL_GetDeviceStatus(device_) : 0; }

// Blocks sent with messages come from TUL_Alloc, so they have to go back through TUL_Free; this
// lets the host do that.
void CDLL_Camvex::TAVO_Free(void* block) { TUL_Free(block); }

// The common way to the host window. False means the message was not posted, and then any block it
// was to carry still belongs to the caller.
bool CDLL_Camvex::post(UINT message, WPARAM wparam, LPARAM lparam) {
  return win::post_message(host_window_, message, wparam, lparam);
}

// Takes over the block in either case: the host owns it after a successful post, otherwise it is
// freed here. Callers must not use it afterwards.
void CDLL_Camvex::post_block(UINT message, void* block, LPARAM lparam) {
  if (!post(message, reinterpret_cast<WPARAM>(block), lparam)) TUL_Free(block);
}

// Sends a path as a copy that the receiver owns, so the caller's text may go away right after the
// call. The status travels beside it.
void CDLL_Camvex::post_path(UINT message, WPARAM status, const char16_t* path) {
  // An id of 0 means the host has not asked for this message, so no copy is made.
  if (message == 0) return;
  const std::u16string_view text = path ? path : u"";
  auto* copy = static_cast<char16_t*>(TUL_Alloc(static_cast<int>((text.size() + 1) * sizeof(char16_t))));
  if (!copy) return;
  std::copy(text.begin(), text.end(), copy);
  if (!post(message, status, reinterpret_cast<LPARAM>(copy))) TUL_Free(copy);
}

}  // namespace camvex
