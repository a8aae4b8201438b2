// Creating GLX contexts on a window or a pixel buffer, loading the GL entry points, checking GL support.
#include "gl/context.h"

#include <tgl/tgl.h>
#include <mutex>

namespace tgl {

namespace {

// Null comes back with code set to 14 when no format fits; on success code is left as it was.
// Off-screen the first match in GLX's own sorting is taken, and for a window the first match that
// has the window's visual.
GLXFBConfig choose_config(Display* display, unsigned long window, int& code) {
  const int common[] = {GLX_RENDER_TYPE,
                        GLX_RGBA_BIT,
                        GLX_RED_SIZE,
                        8,
                        GLX_GREEN_SIZE,
                        8,
                        GLX_BLUE_SIZE,
                        8,
                        GLX_DEPTH_SIZE,
                        24,
                        GLX_STENCIL_SIZE,
                        8,
                        GLX_DRAWABLE_TYPE,
                        window != 0 ? GLX_WINDOW_BIT : GLX_PBUFFER_BIT,
                        GLX_DOUBLEBUFFER,
                        window != 0 ? True : int(GLX_DONT_CARE),
                        None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), common, &count);
  GLXFBConfig chosen = nullptr;
  if (configs != nullptr && count > 0) {
    chosen = configs[0];
    // A host's window has its visual already: only a format of that visual can draw into it.
    if (window != 0) {
      XWindowAttributes attributes;
      chosen = nullptr;
      if (XGetWindowAttributes(display, window, &attributes) != 0) {
        for (int i = 0; i < count && chosen == nullptr; ++i) {
          int visual = 0;
          glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual);
          if (VisualID(visual) == attributes.visual->visualid) chosen = configs[i];
        }
      }
    }
  }
  // Frees just the array: the config handles in it belong to the display, so chosen stays usable.
  if (configs != nullptr) XFree(configs);
  if (chosen == nullptr) code = 14;
  return chosen;
}

// Mesa loads its driver for each display and unloads it with the last one; one display that lives as
// long as the process keeps the driver loaded, so a renderer's start-up does not load it again.
void keep_driver_loaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Held in a static and not closed in this function, which is what keeps the display count
    // above zero between renderers.
    static Display* keeper = XOpenDisplay(nullptr);
    int count = 0;
    // The list itself is not wanted; asking for it makes GLX bring the driver in.
    if (keeper != nullptr) XFree(glXGetFBConfigs(keeper, DefaultScreen(keeper), &count));
  });
}

}  // namespace

// The first call needs a current context, because glewInit asks it for its functions. Its outcome,
// failure included, is what later calls return.
int load_gl_entry_points() {
  static std::once_flag once;
  static int result = 0;
  std::call_once(once, [] { result = glewInit() == GLEW_OK ? 0 : TGL_ERROR_GLEW; });
  return result;
}

// Reads flags that glewInit fills, so load_gl_entry_points must have run first; before that they
// are zero and the answer is the error code.
int check_gl_support() { return GLEW_VERSION_2_1 && GLEW_ARB_framebuffer_object ? 0 : TGL_ERROR_GL_VERSION; }

int GlContext::create(unsigned long window, int width, int height, std::unique_ptr<GlContext>& context) {
  // Everything is gathered in made, so an early return destroys whatever exists so far and the
  // caller's pointer changes only on full success.
  std::unique_ptr<GlContext> made(new GlContext);
  made->connection_ = X11Connection::open();
  if (!made->connection_) return TGL_ERROR_WINDOW;
  keep_driver_loaded();
  Display* display = made->connection_->display();
  made->window_ = window;
  made->width_ = width;
  made->height_ = height;
  // Checked before the format search, so a window that is gone reports the window code and not 14.
  if (window != 0) {
    XWindowAttributes attributes;
    if (!made->connection_->window_attributes(window, attributes)) return TGL_ERROR_WINDOW;
  }
  int code = 0;
  GLXFBConfig config = choose_config(display, window, code);
  if (config == nullptr) return code;
  if (window == 0) {
    const int size[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    made->pbuffer_ = glXCreatePbuffer(display, config, size);
    // X reports a refused request late, and the buffer's id can be non-zero even then, so sync has
    // to confirm it. Zeroing the id keeps the destructor from destroying a buffer that was never
    // made.
    if (!made->connection_->sync() || made->pbuffer_ == 0) {
      made->pbuffer_ = 0;
      return TGL_ERROR_PIXEL_FORMAT_SET;
    }
  }
  made->context_ = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  if (!made->connection_->sync() || made->context_ == nullptr) {
    made->context_ = nullptr;
    return TGL_ERROR_CONTEXT_CREATE;
  }
  // Must come before the entry points are loaded, as they are looked up through the current
  // context.
  if (!made->make_current()) return TGL_ERROR_CONTEXT_CURRENT;
  if (const int loaded = load_gl_entry_points()) return loaded;
  context = std::move(made);
  return 0;
}

GlContext::~GlContext() {
  Display* display = connection_ ? connection_->display() : nullptr;
  if (display == nullptr) return;
  // A context that is still current is only marked for deletion by GLX, so it is unbound before it
  // is destroyed. The connection is a member and closes after this body, once the last requests
  // are through.
  if (glXGetCurrentContext() == context_ && context_ != nullptr) glXMakeContextCurrent(display, None, None, nullptr);
  if (context_ != nullptr) glXDestroyContext(display, context_);
  if (pbuffer_ != 0) glXDestroyPbuffer(display, pbuffer_);
  connection_->sync();
}

bool GlContext::make_current() {
  const GLXDrawable drawable = window_ != 0 ? GLXDrawable(window_) : pbuffer_;
  const Bool made = glXMakeContextCurrent(connection_->display(), drawable, drawable, context_);
  // sync stands first so that it runs even when the call returned False, and its errors are not
  // left for the next caller.
  return connection_->sync() && made;
}

void GlContext::release() {
  glXMakeContextCurrent(connection_->display(), None, None, nullptr);
  connection_->sync();
}

void GlContext::swap() {
  if (window_ == 0) return;
  glXSwapBuffers(connection_->display(), window_);
  connection_->sync();
}

bool GlContext::drawable_size(int& width, int& height) {
  // A pixel buffer keeps the size it was made with, while a host may resize its window at any
  // time, so the window is asked on each call.
  if (window_ == 0) {
    width = width_;
    height = height_;
    return true;
  }
  return connection_->window_size(window_, width, height);
}

}  // namespace tgl
