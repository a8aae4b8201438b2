// LibTGL: preview renderers (OpenGL and raster) with text, outline and seal overlays.
#pragma once

#include <cstddef>
#include <cstdint>

// LOGFONTW and SYSTEMTIME, which the overlay record embeds, come with the Windows types.
#include <win/types.h>

#define TGL_API extern "C" __attribute__((visibility("default")))

enum tgl_error {
  TGL_OK = 0,
  TGL_ERROR_INITIALIZED = 1,
  TGL_ERROR_INVALID_HANDLE = 2,
  TGL_ERROR_CROSS_THREAD = 3,
  TGL_ERROR_INVALID_SIZE = 4,
  TGL_ERROR_INVALID_POS = 5,
  TGL_ERROR_NULL_POINTER = 6,
  TGL_ERROR_TIMESTAMP_FORMAT = 7,
  TGL_ERROR_GL_VERSION = 8,
  TGL_ERROR_DEFAULT_FONT = 9,
  TGL_ERROR_FONT_NOT_FOUND = 10,
  TGL_ERROR_OUT_OF_MEMORY = 11,
  TGL_ERROR_GLEW = 12,
  TGL_ERROR_WINDOW = 13,
  TGL_ERROR_PIXEL_FORMAT_MATCH = 14,
  TGL_ERROR_PIXEL_FORMAT_SET = 15,
  TGL_ERROR_CONTEXT_CREATE = 16,
  TGL_ERROR_CONTEXT_CURRENT = 17,
  TGL_ERROR_FREETYPE = 18,
  TGL_ERROR_FONT_OPEN = 19,
  TGL_ERROR_GDIPLUS = 20,
};

// One overlay text line; compared byte for byte, so it is always fully zeroed before it is filled.
struct TGL_TEXT {
  uint8_t inUse;
  int32_t left, top, right, bottom;
  int32_t pos;
  int32_t size;
  LOGFONTW font;
  char16_t text[128];
  uint8_t timestamp;
  int32_t timestampFormat;
  SYSTEMTIME stamp;
  int32_t angle;
  int32_t red, green, blue, alpha;
};
static_assert(sizeof(TGL_TEXT) == 420);
static_assert(offsetof(TGL_TEXT, left) == 4);
static_assert(offsetof(TGL_TEXT, pos) == 20);
static_assert(offsetof(TGL_TEXT, size) == 24);
static_assert(offsetof(TGL_TEXT, font) == 28);
static_assert(offsetof(TGL_TEXT, text) == 120);
static_assert(offsetof(TGL_TEXT, timestamp) == 376);
static_assert(offsetof(TGL_TEXT, timestampFormat) == 380);
static_assert(offsetof(TGL_TEXT, stamp) == 384);
static_assert(offsetof(TGL_TEXT, angle) == 400);
static_assert(offsetof(TGL_TEXT, red) == 404);

// One frame: rows top-down, each padded to a multiple of 4 bytes.
struct TGL_IMAGE {
  int64_t timestamp;
  int32_t size;
  int32_t bits;
  int32_t width;
  int32_t height;
  int32_t format;
  uint8_t* pixels;
};
static_assert(offsetof(TGL_IMAGE, size) == 8);
static_assert(offsetof(TGL_IMAGE, bits) == 12);
static_assert(offsetof(TGL_IMAGE, width) == 16);
static_assert(offsetof(TGL_IMAGE, height) == 20);
static_assert(offsetof(TGL_IMAGE, format) == 24);
static_assert(offsetof(TGL_IMAGE, pixels) == 32);

// A page outline: corners top left, top right, bottom right, bottom left, normalised to 0..1.
struct TGL_OUTLINE {
  int32_t tag;
  float x0, y0, x1, y1, x2, y2, x3, y3;
};
static_assert(sizeof(TGL_OUTLINE) == 36);
static_assert(offsetof(TGL_OUTLINE, x0) == 4);

// The target window of a start-up: NULL for off-screen mode (the composed picture goes back into the
// frame), a native X11 window id cast to HWND (what QWidget::winId() gives on X11), or the window() of a
// tgl::MemorySurface (<tgl/memory_surface.h>) for hosts without X11.
typedef struct tgl_gl_renderer* TGL_HANDLE;
typedef struct tgl_raster_renderer* GDI_HANDLE;

TGL_API TGL_HANDLE TGL_Create();
TGL_API int TGL_Delete(TGL_HANDLE handle);
TGL_API int TGL_IsSupport(TGL_HANDLE handle);
TGL_API int TGL_GetVersion(TGL_HANDLE handle, char16_t* buf);
TGL_API const char16_t* TGL_GetErrorStr(int code);

TGL_API int TGL_Startup(TGL_HANDLE handle, int bgr, int width, int height, HWND target);
TGL_API int TGL_StartupEx(TGL_HANDLE handle, const char16_t* fontPath, int bgr, int width, int height, HWND target);
TGL_API int TGL_Cleanup(TGL_HANDLE handle);
TGL_API int TGL_Render(TGL_HANDLE handle, const TGL_TEXT* text1, const TGL_TEXT* text2, int panX, int panY,
                       int outlineCount, const TGL_OUTLINE* outlines, int outlineMode, int rotation, int scalePercent,
                       TGL_IMAGE* frame);
TGL_API int TGL_Update(TGL_HANDLE handle);

TGL_API GDI_HANDLE GDI_Create();
TGL_API int GDI_Delete(GDI_HANDLE handle);
TGL_API int GDI_Startup(GDI_HANDLE handle, int width, int height, HWND target);
TGL_API int GDI_Cleanup(GDI_HANDLE handle);
TGL_API int GDI_Render(GDI_HANDLE handle, const TGL_TEXT* text1, const TGL_TEXT* text2, int panX, int panY,
                       int outlineCount, const TGL_OUTLINE* outlines, int outlineMode, int rotation, int scalePercent,
                       TGL_IMAGE* frame);
TGL_API int GDI_Render2(GDI_HANDLE handle, int outlineCount, const TGL_OUTLINE* outlines, int outlineMode, int rotation,
                        int scalePercent, TGL_IMAGE** frame);
TGL_API int GDI_RenderEx(GDI_HANDLE handle, int width, int height, uint8_t* bits, int itemCount, const TGL_TEXT* items,
                         const RECT* pictureBox, const char* picturePath);
TGL_API int GDI_Update(GDI_HANDLE handle);
TGL_API int GDI_AddSeal(GDI_HANDLE handle, TGL_IMAGE* frame, int xPercent, int yPercent, int opacity,
                        const char16_t* imagePath);

TGL_API TGL_TEXT* TGL_Text_Create();
TGL_API TGL_TEXT* TGL_Text_Clone(const TGL_TEXT* text);
TGL_API int TGL_Text_Add(TGL_TEXT* rec, int position, int size, const char16_t* text, int timestamp,
                         int timestampFormat, int angle, int red, int green, int blue, int alpha);
TGL_API int TGL_Text_UpdateTimestamp(TGL_TEXT* rec);
TGL_API int TGL_Text_Count(const TGL_TEXT* rec, int* count);
TGL_API int TGL_Text_Clear(TGL_TEXT* rec);
TGL_API int TGL_Text_Delete(TGL_TEXT* rec);
