// An engine for the camera control's tests: records every call with its arguments and forwards it
// to a real engine when there is one, or answers with scripted codes (0 unless set) and frees the
// blocks it is given back.
#pragma once

#include <camvex/camvex.h>
#include <tul/tul.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/public_data.h"

namespace scanning_test {

// Each override writes its log entry first and only then forwards or answers, so a call is in the
// log even while the real engine is still working on it. The lock is released before the forward,
// which lets the real engine call back into this object without a deadlock.
class RecordingEngine : public CDLL_CamvexImp {
 public:
  // Takes over the engine it is given, since the destructor releases it; the caller must not
  // release it as well. With null, every answer comes from the script.
  explicit RecordingEngine(CDLL_CamvexImp* real = nullptr) : inner(real) {}
  ~RecordingEngine() override { CDLL_CamvexImp::Realease(inner); }

  // "Name(arg, arg)" per call, in order; texts as UTF-8, pointers as "ptr".
  std::vector<std::string> Calls() const {
    // The copy is made under the lock, so a test can walk the returned list while another thread
    // goes on adding calls.
    std::lock_guard guard(lock);
    return calls;
  }
  // The calls whose name is one of the given ones, in order.
  std::vector<std::string> CallsOf(const std::vector<std::string>& names) const {
    // Walks the calls on the outside and the names on the inside, so the result keeps call order
    // whatever the order of the names. The opening bracket is part of the match: "TAVO_SetGrab"
    // finds neither TAVO_SetGrabScale nor TAVO_SetGrabSize. A name given twice returns its calls
    // twice.
    std::vector<std::string> chosen;
    for (const std::string& call : Calls()) {
      for (const std::string& name : names)
        if (call.rfind(name + "(", 0) == 0) chosen.push_back(call);
    }
    return chosen;
  }
  // Empties only the log. Scripted answers and the two counters keep their values, so a test that
  // counts from here must take the difference.
  void ClearCalls() {
    std::lock_guard guard(lock);
    calls.clear();
  }
  // The answer holds for every later call of that name until it is scripted again. The name must
  // be spelled exactly as the override passes it to scripted(); a misspelled one is stored but has
  // no effect, and the call goes on answering 0. With a real engine the script is not consulted.
  void Script(const std::string& name, long long result) {
    std::lock_guard guard(lock);
    results[name] = result;
  }

  // Read without the lock on each call, so it must not be exchanged while another thread may be
  // calling the engine.
  CDLL_CamvexImp* inner;
  // Atomic, so a test can poll it while the calls arrive on another thread. Counts both with and
  // without a real engine.
  std::atomic<int> frees{0};
  // Counted apart from the log, so a test can wait for sound without searching the list of calls.
  std::atomic<int> audio_packets{0};

  int TAVO_Initialize(const char16_t* logFile) override {
    record("TAVO_Initialize", utf8(logFile));
    if (inner) return inner->TAVO_Initialize(logFile);
    return int(scripted("TAVO_Initialize"));
  }
  // Calls without a return value have nothing to script: with no real engine they leave a log
  // entry and do nothing else.
  void TAVO_Deinitialize() override {
    record("TAVO_Deinitialize", "");
    if (inner) inner->TAVO_Deinitialize();
  }
  // The numbers are joined with a comma and a space, and expected texts must match that exactly:
  // index 0 at 2592 x 1944 with zero for the rest reads "TAVO_OpenDevice(0, 2592, 1944, 0, 0)".
  int TAVO_OpenDevice(int index, int width, int height, int hp, int vp) override {
    record("TAVO_OpenDevice", std::to_string(int(index)) + ", " + std::to_string(int(width)) + ", " +
                                  std::to_string(int(height)) + ", " + std::to_string(int(hp)) + ", " +
                                  std::to_string(int(vp)));
    if (inner) return inner->TAVO_OpenDevice(index, width, height, hp, vp);
    return int(scripted("TAVO_OpenDevice"));
  }
  // pageCount is logged as "ptr" whatever it points to. Without a real engine it is not written
  // and no file appears, so the caller sees its own starting value and a test that needs the image
  // must create it.
  int TAVO_GrabImage(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality, int compress,
                     const char16_t* secondFile, unsigned* pageCount) override {
    record("TAVO_GrabImage", std::to_string(int(index)) + ", " + utf8(file) + ", " + std::to_string(int(dpi)) + ", " +
                                 std::to_string(int(color)) + ", " + std::to_string(int(bcr)) + ", " +
                                 std::to_string(int(bpd)) + ", " + std::to_string(int(quality)) + ", " +
                                 std::to_string(int(compress)) + ", " + utf8(secondFile) + ", " + std::string("ptr"));
    if (inner)
      return inner->TAVO_GrabImage(index, file, dpi, color, bcr, bpd, quality, compress, secondFile, pageCount);
    return int(scripted("TAVO_GrabImage"));
  }
  // A bool goes through int, so the log shows 1 or 0, not true or false.
  int TAVO_PausePreview(bool pause) override {
    record("TAVO_PausePreview", std::to_string(int(pause)));
    if (inner) return inner->TAVO_PausePreview(pause);
    return int(scripted("TAVO_PausePreview"));
  }
  // Only the return code can be scripted; no encoded image is delivered without a real engine.
  int TAVO_GrabBase64(int index, int dpi, int color, int bcr, int bpd, int quality) override {
    record("TAVO_GrabBase64", std::to_string(int(index)) + ", " + std::to_string(int(dpi)) + ", " +
                                  std::to_string(int(color)) + ", " + std::to_string(int(bcr)) + ", " +
                                  std::to_string(int(bpd)) + ", " + std::to_string(int(quality)));
    if (inner) return inner->TAVO_GrabBase64(index, dpi, color, bcr, bpd, quality);
    return int(scripted("TAVO_GrabBase64"));
  }
  int TAVO_CloseDevice(int index) override {
    record("TAVO_CloseDevice", std::to_string(int(index)));
    if (inner) return inner->TAVO_CloseDevice(index);
    return int(scripted("TAVO_CloseDevice"));
  }
  int TAVO_SetAngle(int angle) override {
    record("TAVO_SetAngle", std::to_string(int(angle)));
    if (inner) return inner->TAVO_SetAngle(angle);
    return int(scripted("TAVO_SetAngle"));
  }
  int TAVO_SetProcessType(int type) override {
    record("TAVO_SetProcessType", std::to_string(int(type)));
    if (inner) return inner->TAVO_SetProcessType(type);
    return int(scripted("TAVO_SetProcessType"));
  }
  // The text is logged as it is, without quotes or escaping. A comma inside it looks like one
  // between arguments, so compare the whole entry instead of splitting it.
  int TAVO_WaterMark_Add(int index, int type, int pos, int size, int angle, int timestamp, int format,
                         const char16_t* text, int red, int green, int blue, int alpha) override {
    record("TAVO_WaterMark_Add",
           std::to_string(int(index)) + ", " + std::to_string(int(type)) + ", " + std::to_string(int(pos)) + ", " +
               std::to_string(int(size)) + ", " + std::to_string(int(angle)) + ", " + std::to_string(int(timestamp)) +
               ", " + std::to_string(int(format)) + ", " + utf8(text) + ", " + std::to_string(int(red)) + ", " +
               std::to_string(int(green)) + ", " + std::to_string(int(blue)) + ", " + std::to_string(int(alpha)));
    if (inner)
      return inner->TAVO_WaterMark_Add(index, type, pos, size, angle, timestamp, format, text, red, green, blue, alpha);
    return int(scripted("TAVO_WaterMark_Add"));
  }
  int TAVO_WaterMark_Clear(int index, int type) override {
    record("TAVO_WaterMark_Clear", std::to_string(int(index)) + ", " + std::to_string(int(type)));
    if (inner) return inner->TAVO_WaterMark_Clear(index, type);
    return int(scripted("TAVO_WaterMark_Clear"));
  }
  // Scripted, this returns at once and writes no video. A test that goes on to handle the
  // recording has to supply the file and the messages itself.
  int TAVO_StartRecord(int index, int width, int height, const char16_t* file) override {
    record("TAVO_StartRecord", std::to_string(int(index)) + ", " + std::to_string(int(width)) + ", " +
                                   std::to_string(int(height)) + ", " + utf8(file));
    if (inner) return inner->TAVO_StartRecord(index, width, height, file);
    return int(scripted("TAVO_StartRecord"));
  }
  void TAVO_StopRecord() override {
    record("TAVO_StopRecord", "");
    if (inner) inner->TAVO_StopRecord();
  }
  // A missing text is logged as "null", so the four positions stay in place even when some are
  // left out. A text that really says null cannot be told apart from a missing one.
  int TAVO_Http_Create(const char16_t* file, const char16_t* url, const char16_t* option,
                       const char16_t* name) override {
    record("TAVO_Http_Create", utf8(file) + ", " + utf8(url) + ", " + utf8(option) + ", " + utf8(name));
    if (inner) return inner->TAVO_Http_Create(file, url, option, name);
    return int(scripted("TAVO_Http_Create"));
  }
  void TAVO_Http_Delete() override {
    record("TAVO_Http_Delete", "");
    if (inner) inner->TAVO_Http_Delete();
  }
  int TAVO_Pdf_Create(const char16_t* file, int quality) override {
    record("TAVO_Pdf_Create", utf8(file) + ", " + std::to_string(int(quality)));
    if (inner) return inner->TAVO_Pdf_Create(file, quality);
    return int(scripted("TAVO_Pdf_Create"));
  }
  void TAVO_Pdf_Delete() override {
    record("TAVO_Pdf_Delete", "");
    if (inner) inner->TAVO_Pdf_Delete();
  }
  int TAVO_List_Add(const char16_t* file) override {
    record("TAVO_List_Add", utf8(file));
    if (inner) return inner->TAVO_List_Add(file);
    return int(scripted("TAVO_List_Add"));
  }
  int TAVO_List_Clear() override {
    record("TAVO_List_Clear", "");
    if (inner) return inner->TAVO_List_Clear();
    return int(scripted("TAVO_List_Clear"));
  }
  void TAVO_Reserved(int value) override {
    record("TAVO_Reserved", std::to_string(int(value)));
    if (inner) inner->TAVO_Reserved(value);
  }
  // The mode is widened to int before it is turned into text, so it is logged as a number and not
  // as a character. The scripted answer is narrowed to a byte on the way back: 256 would come out
  // as 0.
  BYTE TAVO_SetDualPageOverlay(BYTE mode) override {
    record("TAVO_SetDualPageOverlay", std::to_string(int(mode)));
    if (inner) return inner->TAVO_SetDualPageOverlay(mode);
    return BYTE(scripted("TAVO_SetDualPageOverlay"));
  }
  void TAVO_SetFontFile(const char16_t* fontFile) override {
    record("TAVO_SetFontFile", utf8(fontFile));
    if (inner) inner->TAVO_SetFontFile(fontFile);
  }
  // Logged through number(), not std::to_string, which would print 1.125 as 1.125000.
  void TAVO_SetGrabScale(float scale) override {
    record("TAVO_SetGrabScale", number(scale));
    if (inner) inner->TAVO_SetGrabScale(scale);
  }
  void TAVO_SetGrabSize(int width, int height) override {
    record("TAVO_SetGrabSize", std::to_string(int(width)) + ", " + std::to_string(int(height)));
    if (inner) inner->TAVO_SetGrabSize(width, height);
  }
  // The window handle differs from run to run, so it is logged as "ptr" and only the rectangle can
  // be compared.
  void TAVO_SetHostWindow(HWND window, int left, int top, int right, int bottom) override {
    record("TAVO_SetHostWindow", std::string("ptr") + ", " + std::to_string(int(left)) + ", " +
                                     std::to_string(int(top)) + ", " + std::to_string(int(right)) + ", " +
                                     std::to_string(int(bottom)));
    if (inner) inner->TAVO_SetHostWindow(window, left, top, right, bottom);
  }
  void TAVO_SetDeviceNames(const char16_t* videoDevice, const char16_t* audioDevice) override {
    record("TAVO_SetDeviceNames", utf8(videoDevice) + ", " + utf8(audioDevice));
    if (inner) inner->TAVO_SetDeviceNames(videoDevice, audioDevice);
  }
  // This and the message setters after it only note the id. Nothing here sends such a message, so
  // without a real engine a test has to send it to the control itself.
  void TAVO_SetDeviceEventMessage(int id) override {
    record("TAVO_SetDeviceEventMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetDeviceEventMessage(id);
  }
  void TAVO_SetStreamMessages(int audioId, int frameId) override {
    record("TAVO_SetStreamMessages", std::to_string(int(audioId)) + ", " + std::to_string(int(frameId)));
    if (inner) inner->TAVO_SetStreamMessages(audioId, frameId);
  }
  void TAVO_SetPdfMessage(int id) override {
    record("TAVO_SetPdfMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetPdfMessage(id);
  }
  void TAVO_SetHttpMessage(int id) override {
    record("TAVO_SetHttpMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetHttpMessage(id);
  }
  void TAVO_SetRecordMessage(int id) override {
    record("TAVO_SetRecordMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetRecordMessage(id);
  }
  void TAVO_SetProcessMessage(int id) override {
    record("TAVO_SetProcessMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetProcessMessage(id);
  }
  void TAVO_SetImageMessage(int id) override {
    record("TAVO_SetImageMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetImageMessage(id);
  }
  void TAVO_SetTriggerMessage(int id) override {
    record("TAVO_SetTriggerMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetTriggerMessage(id);
  }
  void TAVO_SetNotifyMessage(int id) override {
    record("TAVO_SetNotifyMessage", std::to_string(int(id)));
    if (inner) inner->TAVO_SetNotifyMessage(id);
  }
  void TAVO_SetOutputFolder(const char16_t* folder) override {
    record("TAVO_SetOutputFolder", utf8(folder));
    if (inner) inner->TAVO_SetOutputFolder(folder);
  }
  // The log shows that the parameters were set, not their values: the array is neither read nor
  // copied here.
  void TAVO_SetAutoGrabParams(const int* params) override {
    record("TAVO_SetAutoGrabParams", std::string("ptr"));
    if (inner) inner->TAVO_SetAutoGrabParams(params);
  }
  void TAVO_SetResultFolder(const char16_t* folder) override {
    record("TAVO_SetResultFolder", utf8(folder));
    if (inner) inner->TAVO_SetResultFolder(folder);
  }
  void TAVO_SetSourceFolder(const char16_t* folder) override {
    record("TAVO_SetSourceFolder", utf8(folder));
    if (inner) inner->TAVO_SetSourceFolder(folder);
  }
  void TAVO_SetCornerWhite(int value) override {
    record("TAVO_SetCornerWhite", std::to_string(int(value)));
    if (inner) inner->TAVO_SetCornerWhite(value);
  }
  void TAVO_SetBarcode(int enable, int id) override {
    record("TAVO_SetBarcode", std::to_string(int(enable)) + ", " + std::to_string(int(id)));
    if (inner) inner->TAVO_SetBarcode(enable, id);
  }
  void TAVO_SetFingerRemoveType(BYTE type) override {
    record("TAVO_SetFingerRemoveType", std::to_string(int(type)));
    if (inner) inner->TAVO_SetFingerRemoveType(type);
  }
  void TAVO_SetPageSplitMode(BYTE mode) override {
    record("TAVO_SetPageSplitMode", std::to_string(int(mode)));
    if (inner) inner->TAVO_SetPageSplitMode(mode);
  }
  int TAVO_SetMultiPage(int on) override {
    record("TAVO_SetMultiPage", std::to_string(int(on)));
    if (inner) return inner->TAVO_SetMultiPage(on);
    return int(scripted("TAVO_SetMultiPage"));
  }
  void TAVO_SetPageTurnDetect(int on) override {
    record("TAVO_SetPageTurnDetect", std::to_string(int(on)));
    if (inner) inner->TAVO_SetPageTurnDetect(on);
  }
  // Not linked to TAVO_SetGainValue: without a real engine a gain set there is not read back here,
  // and a test that needs one has to script it.
  int TAVO_GetGainValue() override {
    record("TAVO_GetGainValue", "");
    if (inner) return inner->TAVO_GetGainValue();
    return int(scripted("TAVO_GetGainValue"));
  }
  void TAVO_SetGainValue(int gain) override {
    record("TAVO_SetGainValue", std::to_string(int(gain)));
    if (inner) inner->TAVO_SetGainValue(gain);
  }
  // Any scripted value other than 0 means true. Each poll adds an entry, so a test of call order
  // should pick its names with CallsOf.
  bool TAVO_HasPendingFrames() override {
    record("TAVO_HasPendingFrames", "");
    if (inner) return inner->TAVO_HasPendingFrames();
    return bool(scripted("TAVO_HasPendingFrames"));
  }
  // Without a real engine the caller gets its own pointer back with the contents unchanged. This
  // is the one call with a result that Script cannot change.
  int* TAVO_GetAutoGrabParams(int* params) override {
    record("TAVO_GetAutoGrabParams", std::string("ptr"));
    return inner ? inner->TAVO_GetAutoGrabParams(params) : params;
  }
  int TAVO_GetDeviceStatus() override {
    record("TAVO_GetDeviceStatus", "");
    if (inner) return inner->TAVO_GetDeviceStatus();
    return int(scripted("TAVO_GetDeviceStatus"));
  }
  // The block must go back to whoever allocated it: the real engine frees its own, otherwise it
  // goes to TUL_Free, so a test that plays the engine must hand out blocks which that function can
  // release. The counter rises before the block is freed, so it tells that the call arrived, not
  // that the memory is already gone.
  void TAVO_Free(void* block) override {
    ++frees;
    record("TAVO_Free", std::string("ptr"));
    if (inner)
      inner->TAVO_Free(block);
    else
      TUL_Free(block);
  }
  // Each frame adds an entry, so the log grows for as long as the preview runs; ClearCalls before
  // the step under test keeps it short.
  void OnVideoStream(QC_JPG_PACKET* raw, TGL_IMAGE* frame) override {
    record("OnVideoStream", std::string("ptr") + ", " + std::string("ptr"));
    if (inner) inner->OnVideoStream(raw, frame);
  }
  void TAVO_OnAudioPacket(QC_AUDIO_PACKET* packet) override {
    ++audio_packets;
    record("TAVO_OnAudioPacket", std::string("ptr"));
    if (inner) inner->TAVO_OnAudioPacket(packet);
  }
  // Pointer input is logged with the coordinates exactly as the control passed them, which lets a
  // test check any conversion done before the engine is called.
  void TAVO_OnMouseWheel(int keys, int delta, int x, int y) override {
    record("TAVO_OnMouseWheel", std::to_string(int(keys)) + ", " + std::to_string(int(delta)) + ", " +
                                    std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnMouseWheel(keys, delta, x, y);
  }
  void TAVO_OnLButtonDown(int keys, int x, int y) override {
    record("TAVO_OnLButtonDown",
           std::to_string(int(keys)) + ", " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnLButtonDown(keys, x, y);
  }
  void TAVO_OnLButtonUp(int keys, int x, int y) override {
    record("TAVO_OnLButtonUp",
           std::to_string(int(keys)) + ", " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnLButtonUp(keys, x, y);
  }
  void TAVO_OnLButtonDblClk(int keys, int x, int y) override {
    record("TAVO_OnLButtonDblClk",
           std::to_string(int(keys)) + ", " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnLButtonDblClk(keys, x, y);
  }
  void TAVO_OnMouseMove(int keys, int x, int y) override {
    record("TAVO_OnMouseMove",
           std::to_string(int(keys)) + ", " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnMouseMove(keys, x, y);
  }
  void TAVO_OnRButtonUp(int keys, int x, int y) override {
    record("TAVO_OnRButtonUp",
           std::to_string(int(keys)) + ", " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    if (inner) inner->TAVO_OnRButtonUp(keys, x, y);
  }
  void TAVO_SetRotateByOri(int value) override {
    record("TAVO_SetRotateByOri", std::to_string(int(value)));
    if (inner) inner->TAVO_SetRotateByOri(value);
  }
  // Scripting a nonzero code here lets a test take the path where the engine answers differently,
  // without a camera that can focus.
  int TAVO_SetAutoFocus() override {
    record("TAVO_SetAutoFocus", "");
    if (inner) return inner->TAVO_SetAutoFocus();
    return int(scripted("TAVO_SetAutoFocus"));
  }
  void TAVO_SetRepairBlackEdge(int value) override {
    record("TAVO_SetRepairBlackEdge", std::to_string(int(value)));
    if (inner) inner->TAVO_SetRepairBlackEdge(value);
  }
  void TAVO_SetPageFilling(int value) override {
    record("TAVO_SetPageFilling", std::to_string(int(value)));
    if (inner) inner->TAVO_SetPageFilling(value);
  }
  // The byte returned comes from the script and does not follow the value set before, so a caller
  // that keeps the answer gets 0 unless told otherwise.
  BYTE TAVO_SetGdiMode(int on) override {
    record("TAVO_SetGdiMode", std::to_string(int(on)));
    if (inner) return inner->TAVO_SetGdiMode(on);
    return BYTE(scripted("TAVO_SetGdiMode"));
  }
  void TAVO_SetDigitalZoom(int enable, float divisor) override {
    record("TAVO_SetDigitalZoom", std::to_string(int(enable)) + ", " + number(divisor));
    if (inner) inner->TAVO_SetDigitalZoom(enable, divisor);
  }
  int TAVO_SetImageQualityLevel(int level) override {
    record("TAVO_SetImageQualityLevel", std::to_string(int(level)));
    if (inner) return inner->TAVO_SetImageQualityLevel(level);
    return int(scripted("TAVO_SetImageQualityLevel"));
  }
  int TAVO_SetPowerLineFrequency(int hertz) override {
    record("TAVO_SetPowerLineFrequency", std::to_string(int(hertz)));
    if (inner) return inner->TAVO_SetPowerLineFrequency(hertz);
    return int(scripted("TAVO_SetPowerLineFrequency"));
  }
  // Without a real engine min and max stay as the caller set them, even though the default answer
  // is 0. Script can change only the code, not the range.
  int TAVO_GetExposureRange(int* min, int* max) override {
    record("TAVO_GetExposureRange", "ptr, ptr");
    if (inner) return inner->TAVO_GetExposureRange(min, max);
    return int(scripted("TAVO_GetExposureRange"));
  }
  // As with the range, only the code is scripted; the value behind the pointer is left alone.
  int TAVO_GetExposureValue(int* value) override {
    record("TAVO_GetExposureValue", "ptr");
    if (inner) return inner->TAVO_GetExposureValue(value);
    return int(scripted("TAVO_GetExposureValue"));
  }
  int TAVO_SetManualExposure(int value) override {
    record("TAVO_SetManualExposure", std::to_string(value));
    if (inner) return inner->TAVO_SetManualExposure(value);
    return int(scripted("TAVO_SetManualExposure"));
  }
  int TAVO_SetAutoExposure() override {
    record("TAVO_SetAutoExposure", "");
    if (inner) return inner->TAVO_SetAutoExposure();
    return int(scripted("TAVO_SetAutoExposure"));
  }

 private:
  // Null is turned into a word before the conversion, so an override can log an optional text
  // without testing it first.
  static std::string utf8(const char16_t* value) {
    return value ? CPublicData::UnicodeToUtf8(value) : std::string("null");
  }
  // Seven significant digits without trailing zeros: 1.0 is logged as 1, 1.125 as 1.125 and 4032 /
  // 3264 as 1.235294. Very large or small values switch to an exponent and still fit the 32 bytes.
  static std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
  }
  // Whole entries are added under the lock, so calls from several threads do not mix within one
  // entry. Their order in the log is the order in which they got the lock.
  void record(const char* name, const std::string& arguments) {
    std::lock_guard guard(lock);
    calls.push_back(std::string(name) + "(" + arguments + ")");
  }
  // Looks the name up with find, because the subscript operator would insert missing names and
  // cannot be used in a const method. The caller narrows the result to its own return type.
  long long scripted(const char* name) const {
    std::lock_guard guard(lock);
    const auto found = results.find(name);
    return found == results.end() ? 0 : found->second;
  }

  // Guards calls and results, not inner or the counters. It is mutable so that const readers can
  // take it, and not recursive: a method that holds it must not call Calls(), record() or
  // scripted().
  mutable std::mutex lock;
  std::vector<std::string> calls;
  std::map<std::string, long long> results;
};

}  // namespace scanning_test
