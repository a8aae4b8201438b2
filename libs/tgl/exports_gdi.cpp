// The raster renderer's exports: argument checks in order, then the renderer.
#include <tgl/tgl.h>
#include <win/text.h>

#include <memory>
#include <new>

#include "handle.h"
#include "raster/renderer.h"

// Wraps the raster renderer in a C interface built around an opaque handle. The handle outlives
// the renderer it owns: startup creates the renderer, cleanup destroys it, and the started state
// kept in the base decides whether drawing calls reach it. Calls check the handle first, then
// their arguments, then that state, and pass the real work through run_guarded, whose code goes
// back to the caller.
struct tgl_raster_renderer : tgl::RendererHandle {
  std::unique_ptr<tgl::RasterRenderer> renderer;
};

namespace {

// A frame of the raw image formats the renderer knows, drawn as 24-bit rows.
bool is_drawable(const TGL_IMAGE& frame) {
  return frame.format >= 0 && frame.format <= 7 && tgl::frame_fits(frame, 24);
}

}  // namespace

extern "C" {

// Null tells the caller that there was no memory for the handle; no renderer exists before
// GDI_Startup.
GDI_HANDLE GDI_Create() { return new (std::nothrow) tgl_raster_renderer; }

int GDI_Delete(GDI_HANDLE handle) { return tgl::delete_handle(handle); }

int GDI_Startup(GDI_HANDLE handle, int width, int height, HWND target) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (width <= 0 || height <= 0) return TGL_ERROR_INVALID_SIZE;
  // Claims the started state before the renderer is built, so a handle already started is turned
  // away without touching its renderer.
  if (!handle->begin_startup()) return TGL_ERROR_INITIALIZED;
  const int code =
      tgl::run_guarded([&] { return tgl::RasterRenderer::start(width, height, target, handle->renderer); });
  // Undoes the claim made by begin_startup. Without this the handle would count as started with no
  // usable renderer, and a later GDI_Startup would be refused.
  if (code != TGL_OK) {
    handle->renderer.reset();
    handle->mark_not_started();
  }
  return code;
}

int GDI_Cleanup(GDI_HANDLE handle) {
  if (const int code = tgl::check_handle(handle)) return code;
  // Cleaning up a handle that was not started is no error; the result is still TGL_OK.
  if (handle->begin_cleanup()) handle->renderer.reset();
  return TGL_OK;
}

int GDI_Render(GDI_HANDLE handle, const TGL_TEXT* text1, const TGL_TEXT* text2, int panX, int panY, int outlineCount,
               const TGL_OUTLINE* outlines, int outlineMode, int rotation, int scalePercent, TGL_IMAGE* frame) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (frame == nullptr || frame->pixels == nullptr) return TGL_ERROR_NULL_POINTER;
  // The frame is checked before the started state, so a bad frame is reported even when nothing
  // would be drawn.
  if (!is_drawable(*frame)) return TGL_ERROR_INVALID_SIZE;
  // A handle that is not started succeeds and leaves the frame as it is.
  if (!handle->is_started()) return TGL_OK;
  const tgl::RenderRequest request{text1,    text2,       panX,     panY,        outlineCount,
                                   outlines, outlineMode, rotation, scalePercent};
  return tgl::run_guarded([&] { return handle->renderer->render(request, *frame); });
}

int GDI_Render2(GDI_HANDLE handle, int outlineCount, const TGL_OUTLINE* outlines, int outlineMode, int rotation,
                int scalePercent, TGL_IMAGE** frame) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (frame == nullptr || *frame == nullptr || (*frame)->pixels == nullptr) return TGL_ERROR_NULL_POINTER;
  if (!is_drawable(**frame)) return TGL_ERROR_INVALID_SIZE;
  if (!handle->is_started()) return TGL_OK;
  // There are no texts and no pan here, only outlines, rotation and scale. The renderer is given
  // the caller's image pointer rather than the image it points to.
  const tgl::RenderRequest request{nullptr, nullptr, 0, 0, outlineCount, outlines, outlineMode, rotation, scalePercent};
  return tgl::run_guarded([&] { return handle->renderer->render_turned(request, *frame); });
}

int GDI_RenderEx(GDI_HANDLE handle, int width, int height, uint8_t* bits, int itemCount, const TGL_TEXT* items,
                 const RECT* pictureBox, const char* picturePath) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (bits == nullptr) return TGL_ERROR_NULL_POINTER;
  // The stride is widened to 64 bits before multiplying. 40000 x 40000 needs at least 120000 bytes
  // a row, 4.8 billion in all, which would overflow an int but is refused here.
  if (width <= 0 || height <= 0 || int64_t(tgl::padded_stride(width, 24)) * height > INT32_MAX) {
    return TGL_ERROR_INVALID_SIZE;
  }
  if (!handle->is_started()) return TGL_OK;
  return tgl::run_guarded(
      [&] { return handle->renderer->render_items(width, height, bits, itemCount, items, pictureBox, picturePath); });
}

int GDI_Update(GDI_HANDLE handle) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (!handle->is_started()) return TGL_OK;
  return tgl::run_guarded([&] { return handle->renderer->update(); });
}

int GDI_AddSeal(GDI_HANDLE handle, TGL_IMAGE* frame, int xPercent, int yPercent, int opacity,
                const char16_t* imagePath) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (frame == nullptr || frame->pixels == nullptr || imagePath == nullptr) return TGL_ERROR_NULL_POINTER;
  // The cast turns a negative percentage into a huge value, so one comparison keeps it within 0 to
  // 99: -1 becomes 4294967295 and is refused.
  if (frame->width <= 0 || frame->height <= 0 || static_cast<unsigned>(xPercent) >= 100u ||
      static_cast<unsigned>(yPercent) >= 100u) {
    return TGL_ERROR_INVALID_SIZE;
  }
  // A seal can go on frames of 1, 8 or 24 bits, and the fit is checked at the frame's own depth.
  if ((frame->bits != 1 && frame->bits != 8 && frame->bits != 24) || !tgl::frame_fits(*frame, frame->bits)) {
    return TGL_ERROR_INVALID_SIZE;
  }
  if (!handle->is_started()) return TGL_OK;
  return tgl::run_guarded([&] {
    return handle->renderer->add_seal(*frame, xPercent, yPercent, opacity,
                                      win::utf16_to_utf8(std::u16string_view(imagePath, win::utf16_length(imagePath))));
  });
}

}  // extern "C"
