// The OpenGL renderer's exports: argument checks in order, then the renderer.
#include <tgl/tgl.h>
#include <tul/tul.h>

#include <filesystem>
#include <memory>
#include <new>

#include "gl/renderer.h"
#include "handle.h"

// Puts the OpenGL renderer behind a C handle. Both startup calls settle on a font and meet in
// start, which claims the handle, builds the renderer and rolls back on failure. Rendering and
// updating need that renderer, while the support and version queries borrow a context through
// with_any_context and work on a handle that was not started.
struct tgl_gl_renderer : tgl::RendererHandle {
  std::unique_ptr<tgl::GlRenderer> renderer;
};

namespace {

// A font path longer than this is no file the overlay can name.
constexpr std::size_t kMaxFontPath = 1023;

int start(TGL_HANDLE handle, const std::optional<tgl::FontFile>& font, int missing_font_code, int bgr, int width,
          int height, HWND target) {
  if (!handle->begin_startup()) return TGL_ERROR_INITIALIZED;
  // Stays the result when no font was found. That case then takes the same rollback below as a
  // renderer that failed to start.
  int code = missing_font_code;
  if (font) {
    code = tgl::run_guarded(
        [&] { return tgl::GlRenderer::start(*font, bgr != 0, width, height, target, handle->renderer); });
  }
  if (code != TGL_OK) {
    handle->renderer.reset();
    handle->mark_not_started();
  }
  return code;
}

// The narrow path of a font file the caller names; empty when it does not exist, code 11 when unconvertible.
int font_file_of(const char16_t* path, std::optional<tgl::FontFile>& font) {
  char* narrow = TUL_UNICODE_To_ANSI(path);
  if (narrow == nullptr) return TGL_ERROR_OUT_OF_MEMORY;
  // Copies the path so that the library's block can be released right away with TUL_Free.
  const std::string file = narrow;
  TUL_Free(narrow);
  std::error_code error;
  // The error_code form reports a file system failure as false instead of throwing. The font then
  // stays empty, and start answers with the missing font code.
  if (file.size() <= kMaxFontPath && std::filesystem::is_regular_file(file, error)) font = tgl::FontFile{file, 0};
  return TGL_OK;
}

}  // namespace

extern "C" {

TGL_HANDLE TGL_Create() { return new (std::nothrow) tgl_gl_renderer; }

int TGL_Delete(TGL_HANDLE handle) { return tgl::delete_handle(handle); }

int TGL_IsSupport(TGL_HANDLE handle) {
  if (const int code = tgl::check_handle(handle)) return code;
  // OpenGL can only be questioned with a current context, so the check runs inside a borrowed one.
  return tgl::run_guarded([] { return tgl::with_any_context([] { return tgl::check_gl_support(); }); });
}

// The caller's buffer must have room for 128 UTF-16 units, the limit handed to the copy below.
int TGL_GetVersion(TGL_HANDLE handle, char16_t* buf) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (buf == nullptr) return TGL_ERROR_NULL_POINTER;
  return tgl::run_guarded([&] {
    return tgl::with_any_context([&] {
      const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
      // The casts give every return of the lambda the type int, which its deduced return type
      // requires.
      if (version == nullptr) return int(TGL_ERROR_NULL_POINTER);
      char16_t* wide = TUL_ANSI_To_UNICODE(version);
      if (wide == nullptr) return int(TGL_ERROR_NULL_POINTER);
      TUL_WCSCOPY(buf, 128, wide);
      TUL_Free(wide);
      return int(TGL_OK);
    });
  });
}

int TGL_Startup(TGL_HANDLE handle, int bgr, int width, int height, HWND target) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (width <= 0 || height <= 0) return TGL_ERROR_INVALID_SIZE;
  // A missing default font has its own code, distinct from that of a font named by the caller.
  return start(handle, tgl::default_font(), TGL_ERROR_DEFAULT_FONT, bgr, width, height, target);
}

int TGL_StartupEx(TGL_HANDLE handle, const char16_t* fontPath, int bgr, int width, int height, HWND target) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (fontPath == nullptr) return TGL_ERROR_NULL_POINTER;
  if (width <= 0 || height <= 0) return TGL_ERROR_INVALID_SIZE;
  // Asked before the font lookup, so a started handle reports TGL_ERROR_INITIALIZED even when the
  // path is bad. start still makes the actual claim.
  if (handle->is_started()) return TGL_ERROR_INITIALIZED;
  std::optional<tgl::FontFile> font;
  // Leaves before start has claimed the handle, so there is nothing to roll back.
  if (const int code = font_file_of(fontPath, font)) return code;
  return start(handle, font, TGL_ERROR_FONT_NOT_FOUND, bgr, width, height, target);
}

int TGL_Cleanup(TGL_HANDLE handle) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (handle->begin_cleanup()) handle->renderer.reset();
  return TGL_OK;
}

int TGL_Render(TGL_HANDLE handle, const TGL_TEXT* text1, const TGL_TEXT* text2, int panX, int panY, int outlineCount,
               const TGL_OUTLINE* outlines, int outlineMode, int rotation, int scalePercent, TGL_IMAGE* frame) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (frame == nullptr || frame->pixels == nullptr) return TGL_ERROR_NULL_POINTER;
  // Must come before the size check, which reads the renderer, and that exists only while the
  // handle is started.
  if (!handle->is_started()) return TGL_OK;
  // The frame must have exactly the renderer's size; nothing is scaled to fit.
  if (frame->width != handle->renderer->frame_width() || frame->height != handle->renderer->frame_height() ||
      !tgl::frame_fits(*frame, 24)) {
    return TGL_ERROR_INVALID_SIZE;
  }
  const tgl::RenderRequest request{text1,    text2,       panX,     panY,        outlineCount,
                                   outlines, outlineMode, rotation, scalePercent};
  return tgl::run_guarded([&] { return handle->renderer->render(request, *frame); });
}

int TGL_Update(TGL_HANDLE handle) {
  if (const int code = tgl::check_handle(handle)) return code;
  if (!handle->is_started()) return TGL_OK;
  return tgl::run_guarded([&] { return handle->renderer->update(); });
}

}  // extern "C"
