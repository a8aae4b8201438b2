// A GLX rendering context on a host's X11 window, or on a pixel buffer of its own for off-screen work.
#pragma once

#include <GL/glew.h>
#include <GL/glx.h>

#include <memory>

#include "x11_connection.h"

namespace tgl {

class GlContext {
 public:
  // window 0 makes an off-screen pixel buffer of width x height. Codes: 13 no display, window or
  // buffer; 14 no pixel format; 15 buffer refused; 16 context refused; 17 not made current; 12 GLEW.
  // The context is left current on success.
  static int create(unsigned long window, int width, int height, std::unique_ptr<GlContext>& context);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool make_current();
  void release();
  void swap();
  // The drawable's present size; false when the host's window went away.
  bool drawable_size(int& width, int& height);

 private:
  GlContext() = default;
  std::unique_ptr<X11Connection> connection_;
  unsigned long window_ = 0;
  GLXPbuffer pbuffer_ = 0;
  GLXContext context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// GLEW's entry points, loaded once per process with the first current context: 0 or 12.
int load_gl_entry_points();
// 0 when OpenGL 2.1 and framebuffer objects are there, else 8; asks the current context.
int check_gl_support();

// Runs a question for the current context, or for a temporary one when the thread has none.
template <class Question>
int with_any_context(Question&& question) {
  if (glXGetCurrentContext() != nullptr) return question();
  std::unique_ptr<GlContext> temporary;
  if (const int code = GlContext::create(0, 1, 1, temporary)) return code;
  const int result = question();
  temporary->release();
  return result;
}

}  // namespace tgl
