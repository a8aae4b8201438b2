// The preview renderer over LibTGL's two back ends.
#include "renderer.h"

#include "engine_log.h"

namespace camvex {

namespace {
// Returned when the raster back end cannot be made either. Create_Auto prefers it to the OpenGL
// check's code, so callers can tell "no renderer" from "raster took over".
constexpr int kNoBackEnd = 6;
}

CTavoRender::~CTavoRender() {
  // A handle is cleared just when its delete succeeds. Both are tried, since either back end may
  // be the one in use.
  if (gl_ && TGL_Delete(gl_) == TGL_OK) gl_ = nullptr;
  if (gdi_ && GDI_Delete(gdi_) == TGL_OK) gdi_ = nullptr;
}

int CTavoRender::create_gdi(const char16_t* log_prefix) {
  // The flag routes Startup, Render and Cleanup, so it is cleared before the raster handle is
  // made.
  opengl_ = false;
  gdi_ = GDI_Create();
  if (!gdi_) {
    log_line(u"[%s]GDI_Create() Failed", log_prefix);
    return kNoBackEnd;
  }
  log_line(u"[%s]GDI_Create() OK", log_prefix);
  return 0;
}

// A nonzero result does not by itself mean there is no renderer. OpenGL working gives 0;
// TGL_Create returning null with raster working also gives 0; a failed support check with raster
// working gives that check's code; raster failing gives 6.
int CTavoRender::Create_Auto(bool gdi_only) {
  if (gdi_only) return create_gdi(u"CTavoRender::Create_GDI");
  int result = 0;
  gl_ = TGL_Create();
  if (gl_) {
    char16_t version[256] = {};
    // The version is read for the log alone. Failing to get it does not rule OpenGL out; the
    // support check below decides.
    const int code = TGL_GetVersion(gl_, version);
    if (code == TGL_OK)
      log_line(u"[CTavoRender::Create_Auto]OpenGL Version: %s", version);
    else
      log_line(u"[CTavoRender::Create_Auto]TGL_GetVersion() error: %s", text_or_empty(TGL_GetErrorStr(code)));
    result = TGL_IsSupport(gl_);
    if (result != TGL_OK) {
      // The unusable handle is released and set to null, which is what sends the code below on to
      // raster.
      TGL_Delete(gl_);
      gl_ = nullptr;
      log_line(u"[CTavoRender::Create_Auto]TGL_IsSupport() error: %s", text_or_empty(TGL_GetErrorStr(result)));
    } else {
      log_line(u"[CTavoRender::Create_Auto]TGL_Create() OK");
    }
  } else {
    log_line(u"[CTavoRender::Create_Auto]TGL_Create() Failed");
  }
  if (gl_) {
    opengl_ = true;
    return 0;
  }
  const int gdi_result = create_gdi(u"CTavoRender::Create_Auto");
  return gdi_result != 0 ? gdi_result : result;
}

// The raster back end takes no format, so that argument matters for OpenGL alone. Create_Auto has
// to come first, because it makes the handle used here.
int CTavoRender::Startup(int format, int width, int height, HWND window) {
  if (opengl_) return TGL_Startup(gl_, format, width, height, window);
  return GDI_Startup(gdi_, width, height, window);
}

// The font too is used by OpenGL alone; raster starts exactly as in Startup.
int CTavoRender::StartupEx(const char16_t* font, int format, int width, int height, HWND window) {
  if (opengl_) return TGL_StartupEx(gl_, font, format, width, height, window);
  return GDI_Startup(gdi_, width, height, window);
}

int CTavoRender::Render(const TGL_TEXT* text1, const TGL_TEXT* text2, int pan_x, int pan_y, int outline_count,
                        const TGL_OUTLINE* outlines, int outline_mode, int angle, int zoom, TGL_IMAGE* frame) {
  int result = 0;
  if (opengl_) {
    result = TGL_Render(gl_, text1, text2, pan_x, pan_y, outline_count, outlines, outline_mode, angle, zoom, frame);
    if (result != 0)
      log_line(
          u"[CTavoRender::Render-%d]CTavoRender-->TGL_Render error code = %d, width = %d, height = %d, format = %d",
          392, result, frame->width, frame->height, frame->format);
    return result;
  }
  // Written into the caller's frame before drawing, so the format the caller set is replaced and
  // stays so after the call. The log line below reports the new value.
  frame->format = 3;
  result = GDI_Render(gdi_, text1, text2, pan_x, pan_y, outline_count, outlines, outline_mode, angle, zoom, frame);
  if (result != 0)
    log_line(u"[CTavoRender::Render-%d]CTavoRender-->GDI_Render error code = %d, width = %d, height = %d, format = %d",
             426, result, frame->width, frame->height, frame->format);
  return result;
}

int CTavoRender::Cleanup() { return opengl_ ? TGL_Cleanup(gl_) : GDI_Cleanup(gdi_); }

}  // namespace camvex
