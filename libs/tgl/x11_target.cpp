// Shows a composed picture in a host's X11 window: MIT-SHM when the server shares memory, XPutImage otherwise.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "raster/stretch.h"
#include "window_target.h"
#include "x11_connection.h"

namespace tgl {

namespace {

// Puts pictures into an X11 window over a connection that belongs to the target. open_x11_target
// accepts a window only if its visual takes 0xRRGGBB pixels, which lets rows be copied without
// shuffling bytes. X11Target then asks for the window's size on each call, readies an image, fills
// it and sends it: present stretches the picture to the window, present_at sends it unscaled to a
// point. Both share one cached image, in shared memory if the server can attach it, and end with a
// sync that turns X errors into a false result.
bool is_blue_green_red_visual(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return (attributes.depth == 24 || attributes.depth == 32) && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

// image_, segment_ and shared_ change together. While shared_ is true, the image's data is the
// attached segment and must be detached; otherwise the data belongs to the image and is freed with
// it.
class X11Target final : public WindowTarget {
 public:
  // The visual pointer belongs to a display, so the attributes must have been read over the same
  // connection that is handed in.
  X11Target(std::unique_ptr<X11Connection> connection, Window window, const XWindowAttributes& attributes)
      : connection_(std::move(connection)), window_(window), visual_(attributes.visual), depth_(attributes.depth) {}

  // Runs before the members are destroyed, so the connection is still open for releasing the image
  // and the graphics context.
  ~X11Target() override {
    release_image();
    if (gc_ != nullptr) XFreeGC(connection_->display(), gc_);
  }

  bool client_size(int& width, int& height) override { return connection_->window_size(window_, width, height); }

  bool present(const PixelRows& picture) override {
    int width = 0, height = 0;
    if (!connection_->window_size(window_, width, height)) return false;
    // An empty area has nothing to show and counts as success.
    if (width <= 0 || height <= 0) return true;
    if (!ensure_image(width, height)) return false;
    fill_image(picture);
    Display* display = connection_->display();
    if (shared_) {
      XShmPutImage(display, window_, gc_, image_, 0, 0, 0, 0, image_->width, image_->height, False);
    } else {
      XPutImage(display, window_, gc_, image_, 0, 0, 0, 0, image_->width, image_->height);
    }
    // The server reads a shared segment while it handles the request. Waiting here keeps the next
    // frame from being written over one still being read, and it tells whether the window vanished
    // meanwhile.
    return connection_->sync();
  }

  bool present_at(const PixelRows& picture, int left, int top) override {
    int width = 0, height = 0;
    // Only tells whether the window is still there; the size is not used, as the server cuts the
    // picture to the window.
    if (!connection_->window_size(window_, width, height)) return false;
    if (picture.width <= 0 || picture.height <= 0) return true;
    // The image takes the picture's size here, not the window's, so switching between this and
    // present with different sizes rebuilds it.
    if (!ensure_image(picture.width, picture.height)) return false;
    copy_rows(picture);
    Display* display = connection_->display();
    if (shared_) {
      XShmPutImage(display, window_, gc_, image_, 0, 0, left, top, image_->width, image_->height, False);
    } else {
      XPutImage(display, window_, gc_, image_, 0, 0, left, top, image_->width, image_->height);
    }
    return connection_->sync();
  }

 private:
  bool ensure_image(int width, int height) {
    // The image is kept from frame to frame and rebuilt only when the size changes.
    if (image_ != nullptr && image_->width == width && image_->height == height) return true;
    release_image();
    Display* display = connection_->display();
    // The graphics context depends on the window, not on the image size, so it is made once and
    // kept.
    if (gc_ == nullptr) gc_ = XCreateGC(display, window_, 0, nullptr);
    // Having the extension does not mean that the server can reach our memory, so a failed attempt
    // falls through to an ordinary image.
    if (XShmQueryExtension(display) && create_shared_image(width, height)) return true;
    image_ = XCreateImage(display, visual_, depth_, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (image_ == nullptr) return false;
    // XDestroyImage frees this memory together with the image, so it has to come from the C
    // allocator.
    image_->data = static_cast<char*>(std::calloc(std::size_t(image_->bytes_per_line), image_->height));
    return image_->data != nullptr && image_->bits_per_pixel == 32;
  }

  bool create_shared_image(int width, int height) {
    Display* display = connection_->display();
    // Creates only the image's description; its data stays null until the segment is attached
    // below.
    image_ = XShmCreateImage(display, visual_, depth_, ZPixmap, nullptr, &segment_, width, height);
    if (image_ == nullptr) return false;
    // For 200 x 150 at 32 bits per pixel this is 800 * 150 = 120000 bytes.
    segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (segment_.shmid >= 0) {
      segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
      segment_.readOnly = False;
      // Marked for removal at once, so the segment cannot outlive the process.
      shmctl(segment_.shmid, IPC_RMID, nullptr);
      // shmat reports failure as -1, not as null. XShmAttach merely queues its request, so a
      // server's refusal is known only after the sync.
      if (segment_.shmaddr != reinterpret_cast<char*>(-1) && image_->bits_per_pixel == 32 &&
          XShmAttach(display, &segment_) && connection_->sync()) {
        shared_ = true;
        return true;
      }
    }
    // Undoes a partial attempt: the mapping is dropped if there is one, and image_ returns to null
    // so that ensure_image can build the ordinary image.
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    segment_ = {};
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
  }

  void release_image() {
    if (image_ == nullptr) return;
    if (shared_) {
      // The server lets go of the segment first, and the sync waits for that before the memory is
      // unmapped on this side.
      XShmDetach(connection_->display(), &segment_);
      connection_->sync();
      shmdt(segment_.shmaddr);
      image_->data = nullptr;
      segment_ = {};
      shared_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
  }

  void fill_image(const PixelRows& picture) {
    PixelRows source = picture;
    // Rows can be copied directly only if the size matches and pixels have 4 bytes. A 24-bit
    // picture of the right size still goes through the stretch, which gives it 4-byte pixels.
    if (picture.width != image_->width || picture.height != image_->height || picture.bytes_per_pixel != 4) {
      // The intermediate bitmap is kept between frames and replaced only when the size changes.
      if (scaled_.width() != image_->width || scaled_.height() != image_->height) {
        scaled_ = Bitmap(image_->width, image_->height);
      }
      stretch_whole(picture, scaled_);
      source = scaled_.whole();
    }
    copy_rows(source);
  }

  // Rows of 4-byte pixels of the image's size into the image.
  void copy_rows(const PixelRows& source) {
    // The image's size drives the loop, so the source must be at least as wide and high. Both
    // sides step by their own row length.
    for (int y = 0; y < image_->height; ++y) {
      const auto* src = reinterpret_cast<const uint32_t*>(source.pixels + std::size_t(y) * source.stride);
      auto* out = reinterpret_cast<uint32_t*>(image_->data + std::size_t(y) * image_->bytes_per_line);
      // At depth 24 the top byte does not count, so the row is copied whole. At depth 32,
      // 0x0000FF00 becomes 0xFF00FF00.
      if (image_->depth == 24) {
        std::memcpy(out, src, std::size_t(image_->width) * 4);
        continue;
      }
      // Opaque on 32-bit visuals, where a compositor honours the top byte.
      for (int x = 0; x < image_->width; ++x) out[x] = src[x] | 0xFF000000u;
    }
  }

  std::unique_ptr<X11Connection> connection_;
  Window window_;
  Visual* visual_;
  int depth_;
  GC gc_ = nullptr;
  // Null when there is no image; its width and height decide whether it can be reused.
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  Bitmap scaled_;
};

}  // namespace

// The connection moves into the target only after the checks have passed. On an early return its
// unique_ptr closes it.
std::unique_ptr<WindowTarget> open_x11_target(unsigned long window) {
  auto connection = X11Connection::open();
  if (!connection) return nullptr;
  XWindowAttributes attributes;
  // Only windows whose pixels are blue, green and red bytes take the composed picture as it is.
  if (window == 0 || !connection->window_attributes(window, attributes) || !is_blue_green_red_visual(attributes)) {
    return nullptr;
  }
  return std::make_unique<X11Target>(std::move(connection), window, attributes);
}

}  // namespace tgl
