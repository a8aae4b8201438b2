// Camvex: the camera engine a host window drives: live preview, captures and their page
// processing, page detection, triggers, barcodes, recording and document jobs.
//
// Wide text is UTF-16 (char16_t). Results reach the host as messages posted with
// win::post_message to the window given to TAVO_SetHostWindow, under the ids it sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include <jwapp/jwapp.h>
#include <tgl/tgl.h>
#include <win/types.h>

#define CAMVEX_API __attribute__((visibility("default")))

// One processed capture; the process message carries an array of two, the count in lParam.
struct QC_IMAGE_RESULT {
  int32_t error;
  uint8_t base64;
  char16_t path[260];
  char16_t barcode[260];
  int32_t barcodeType;
  int32_t reserved;
  PageCorners corners;
  PageEdgeSet edges;
};
static_assert(offsetof(QC_IMAGE_RESULT, base64) == 4);
static_assert(offsetof(QC_IMAGE_RESULT, path) == 6);
static_assert(offsetof(QC_IMAGE_RESULT, barcode) == 526);
static_assert(offsetof(QC_IMAGE_RESULT, barcodeType) == 1048);
static_assert(offsetof(QC_IMAGE_RESULT, corners) == 1056);
static_assert(offsetof(QC_IMAGE_RESULT, edges) == 1092);
static_assert(sizeof(QC_IMAGE_RESULT) == 82452);

struct BARCODE_DATA {
  uint16_t type;
  char text[1026];
  int32_t length;
};
static_assert(offsetof(BARCODE_DATA, text) == 2);
static_assert(offsetof(BARCODE_DATA, length) == 1028);
static_assert(sizeof(BARCODE_DATA) == 1032);

struct QC_RECORD_PROGRESS {
  int64_t bytes;
  int64_t milliseconds;
};
static_assert(offsetof(QC_RECORD_PROGRESS, milliseconds) == 8);
static_assert(sizeof(QC_RECORD_PROGRESS) == 16);

// Pages found in the live image, corners normalised to 0..1.
struct QC_PAGE_BLOCK {
  TGL_OUTLINE pages[20];
  int32_t count;
};
static_assert(offsetof(QC_PAGE_BLOCK, count) == 720);
static_assert(sizeof(QC_PAGE_BLOCK) == 724);

// These hold pointers and never leave the process.
struct QC_AUDIO_PACKET {
  int64_t timestamp;
  int32_t length;
  uint8_t* data;
};

struct QC_PDF_RESULT {
  int32_t error;
  int32_t count;
  BSTR file;
};

// The compressed or packed camera sample: only size and pixels (its bytes) are set.
using QC_JPG_PACKET = TGL_IMAGE;

class CAMVEX_API CDLL_CamvexImp {
 public:
  enum QCError {
    QC_ERR_NONE = 0,
    QC_ERR_LIBRARY = 1,
    QC_ERR_NOT_INITIALIZED = 2,
    QC_ERR_ALREADY_INITIALIZED = 3,
    QC_ERR_NULL_ARGUMENT = 4,
    QC_ERR_OVERLAY_POSITION = 5,
    QC_ERR_QUALITY = 6,
    QC_ERR_OUT_OF_MEMORY = 7,
    QC_ERR_DEVICE_INDEX = 8,
    QC_ERR_COLOR_MODE = 9,
    QC_ERR_VIDEO_SIZE = 10,
    QC_ERR_FILE_TYPE = 11,
    QC_ERR_OPEN_FILE = 12,
    QC_ERR_TIFF_COMPRESSION = 13,
    QC_ERR_CREATE_THREAD = 14,
    QC_ERR_DEVICE_OPEN = 16,
    QC_ERR_NO_CAMERA = 17,
    QC_ERR_STREAM_FORMAT = 18,
    QC_ERR_DEVICE_NOT_OPEN = 19,
    QC_ERR_PDF_LIST_EMPTY = 20,
    QC_ERR_IMAGE_FORMAT = 21,
    QC_ERR_FILE_SIZE = 22,
    QC_ERR_BUSY = 23,
    QC_ERR_UTF8 = 24,
    QC_ERR_TIMESTAMP_FORMAT = 26,
    QC_ERR_RECORD_EXTENSION = 27,
    QC_ERR_ANGLE = 28,
    QC_ERR_WRITE_FILE = 29,
    QC_ERR_MSYH_FONT_PACKAGE_NOT_EXIST = 30,
    QC_ERR_PROCESS_TYPE = 31,
    QC_ERR_BASE64_RECORDING = 32,
  };

  CDLL_CamvexImp();
  CDLL_CamvexImp(const CDLL_CamvexImp& other);
  CDLL_CamvexImp& operator=(const CDLL_CamvexImp& other);
  virtual ~CDLL_CamvexImp();

  virtual int TAVO_Initialize(const char16_t* logFile) = 0;
  virtual void TAVO_Deinitialize() = 0;
  virtual int TAVO_OpenDevice(int index, int width, int height, int hp, int vp) = 0;
  virtual int TAVO_GrabImage(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality,
                             int compress, const char16_t* secondFile, unsigned* pageCount) = 0;
  virtual int TAVO_PausePreview(bool pause) = 0;
  virtual int TAVO_GrabBase64(int index, int dpi, int color, int bcr, int bpd, int quality) = 0;
  virtual int TAVO_CloseDevice(int index) = 0;
  virtual int TAVO_SetAngle(int angle) = 0;
  virtual int TAVO_SetProcessType(int type) = 0;
  virtual int TAVO_WaterMark_Add(int index, int type, int pos, int size, int angle, int timestamp, int format,
                                 const char16_t* text, int red, int green, int blue, int alpha) = 0;
  virtual int TAVO_WaterMark_Clear(int index, int type) = 0;
  virtual int TAVO_StartRecord(int index, int width, int height, const char16_t* file) = 0;
  virtual void TAVO_StopRecord() = 0;
  virtual int TAVO_Http_Create(const char16_t* file, const char16_t* url, const char16_t* option,
                               const char16_t* name) = 0;
  virtual void TAVO_Http_Delete() = 0;
  virtual int TAVO_Pdf_Create(const char16_t* file, int quality) = 0;
  virtual void TAVO_Pdf_Delete() = 0;
  virtual int TAVO_List_Add(const char16_t* file) = 0;
  virtual int TAVO_List_Clear() = 0;
  virtual void TAVO_Reserved(int value) = 0;
  virtual BYTE TAVO_SetDualPageOverlay(BYTE mode) = 0;
  virtual void TAVO_SetFontFile(const char16_t* fontFile) = 0;
  virtual void TAVO_SetGrabScale(float scale) = 0;
  virtual void TAVO_SetGrabSize(int width, int height) = 0;
  virtual void TAVO_SetHostWindow(HWND window, int left, int top, int right, int bottom) = 0;
  virtual void TAVO_SetDeviceNames(const char16_t* videoDevice, const char16_t* audioDevice) = 0;
  virtual void TAVO_SetDeviceEventMessage(int id) = 0;
  virtual void TAVO_SetStreamMessages(int audioId, int frameId) = 0;
  virtual void TAVO_SetPdfMessage(int id) = 0;
  virtual void TAVO_SetHttpMessage(int id) = 0;
  virtual void TAVO_SetRecordMessage(int id) = 0;
  virtual void TAVO_SetProcessMessage(int id) = 0;
  virtual void TAVO_SetImageMessage(int id) = 0;
  virtual void TAVO_SetTriggerMessage(int id) = 0;
  virtual void TAVO_SetNotifyMessage(int id) = 0;
  virtual void TAVO_SetOutputFolder(const char16_t* folder) = 0;
  virtual void TAVO_SetAutoGrabParams(const int* params) = 0;
  virtual void TAVO_SetResultFolder(const char16_t* folder) = 0;
  virtual void TAVO_SetSourceFolder(const char16_t* folder) = 0;
  virtual void TAVO_SetCornerWhite(int value) = 0;
  virtual void TAVO_SetBarcode(int enable, int id) = 0;
  virtual void TAVO_SetFingerRemoveType(BYTE type) = 0;
  virtual void TAVO_SetPageSplitMode(BYTE mode) = 0;
  virtual int TAVO_SetMultiPage(int on) = 0;
  virtual void TAVO_SetPageTurnDetect(int on) = 0;
  virtual int TAVO_GetGainValue() = 0;
  virtual void TAVO_SetGainValue(int gain) = 0;
  virtual bool TAVO_HasPendingFrames() = 0;
  virtual int* TAVO_GetAutoGrabParams(int* params) = 0;
  virtual int TAVO_GetDeviceStatus() = 0;
  virtual void TAVO_Free(void* block) = 0;
  virtual void OnVideoStream(QC_JPG_PACKET* raw, TGL_IMAGE* frame) = 0;
  virtual void TAVO_OnAudioPacket(QC_AUDIO_PACKET* packet) = 0;
  virtual void TAVO_OnMouseWheel(int keys, int delta, int x, int y) = 0;
  virtual void TAVO_OnLButtonDown(int keys, int x, int y) = 0;
  virtual void TAVO_OnLButtonUp(int keys, int x, int y) = 0;
  virtual void TAVO_OnLButtonDblClk(int keys, int x, int y) = 0;
  virtual void TAVO_OnMouseMove(int keys, int x, int y) = 0;
  virtual void TAVO_OnRButtonUp(int keys, int x, int y) = 0;
  virtual void TAVO_SetRotateByOri(int value) = 0;
  virtual int TAVO_SetAutoFocus() = 0;
  virtual void TAVO_SetRepairBlackEdge(int value) = 0;
  virtual void TAVO_SetPageFilling(int value) = 0;
  virtual BYTE TAVO_SetGdiMode(int on) = 0;
  virtual void TAVO_SetDigitalZoom(int enable, float divisor) = 0;
  virtual int TAVO_SetImageQualityLevel(int level) = 0;
  virtual int TAVO_SetPowerLineFrequency(int hertz) = 0;
  // The open camera's exposure on its own scale: its range, the value (the camera's own choice while
  // it sets the exposure itself), a value of the range, or the camera setting it itself again.
  // The device library's codes.
  virtual int TAVO_GetExposureRange(int* min, int* max) = 0;
  virtual int TAVO_GetExposureValue(int* value) = 0;
  virtual int TAVO_SetManualExposure(int value) = 0;
  virtual int TAVO_SetAutoExposure() = 0;

  // NULL when the engine cannot be made.
  static CDLL_CamvexImp* CreateInstance();
  // Deletes the engine (when there is one) and clears the caller's pointer.
  static void Realease(CDLL_CamvexImp*& engine);
};
