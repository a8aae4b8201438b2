// CTavoRender: the preview renderer, OpenGL when the machine has it and GDI-only is off,
// raster otherwise. Made and used on the stream thread only.
#pragma once

#include <tgl/tgl.h>

namespace camvex {

class CTavoRender {
 public:
  CTavoRender() = default;
  ~CTavoRender();
  CTavoRender(const CTavoRender&) = delete;
  CTavoRender& operator=(const CTavoRender&) = delete;

  // 0, 6 when no back end could be made, or the failed OpenGL check's code when raster took over.
  int Create_Auto(bool gdi_only);
  int Startup(int format, int width, int height, HWND window);
  int StartupEx(const char16_t* font, int format, int width, int height, HWND window);
  int Render(const TGL_TEXT* text1, const TGL_TEXT* text2, int pan_x, int pan_y, int outline_count,
             const TGL_OUTLINE* outlines, int outline_mode, int angle, int zoom, TGL_IMAGE* frame);
  int Cleanup();
  bool is_opengl() const { return opengl_; }

 private:
  int create_gdi(const char16_t* log_prefix);

  TGL_HANDLE gl_ = nullptr;
  GDI_HANDLE gdi_ = nullptr;
  bool opengl_ = false;
};

}  // namespace camvex
