// The OpenGL renderer's exports: argument checks in order, then the renderer.
#include <tgl/tgl.h>

#include <memory>
#include <new>

#include "handle.h"

struct tgl_gl_renderer : tgl::RendererHandle {};

extern "C" {

TGL_HANDLE TGL_Create() { return new (std::nothrow) tgl_gl_renderer; }

int TGL_Delete(TGL_HANDLE handle) { return tgl::delete_handle(handle); }

}  // extern "C"
