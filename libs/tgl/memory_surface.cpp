// Memory surfaces: handles the renderers present into without X11, and the window target of any handle.
#include <tgl/memory_surface.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "raster/stretch.h"
#include "raster/turn.h"
#include "window_target.h"

namespace tgl {

// Hands out window handles backed by plain memory and opens the targets that draw into them. A
// surface and its targets share ownership of one state, while the registry refers to it only
// weakly. Opening a handle asks the registry first and treats one not found there as an X11 window
// id. The state's mutex guards picture, count and alive flag; the registry has its own mutex, and
// the two are not held together.
struct MemorySurface::State {
  mutable std::mutex mutex;
  uintptr_t id = 0;
  bool alive = true;
  Bitmap picture;
  int presented = 0;
};

namespace {

// Surface handles carry bit 62, which no X11 window id (29 bits) has.
constexpr uintptr_t kSurfaceBit = uintptr_t(1) << 62;

struct Registry {
  std::mutex mutex;
  uintptr_t next_id = 1;
  std::map<uintptr_t, std::weak_ptr<MemorySurface::State>> surfaces;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

class MemoryTarget final : public WindowTarget {
 public:
  explicit MemoryTarget(std::shared_ptr<MemorySurface::State> state) : state_(std::move(state)) {}

  // The size is filled in even when the surface is gone; only the return value tells.
  bool client_size(int& width, int& height) override {
    std::lock_guard lock(state_->mutex);
    width = state_->picture.width();
    height = state_->picture.height();
    return state_->alive;
  }

  bool present(const PixelRows& picture) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->alive) return false;
    stretch_whole(picture, state_->picture);
    ++state_->presented;
    return true;
  }

  bool present_at(const PixelRows& picture, int left, int top) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->alive) return false;
    Bitmap& window = state_->picture;
    // Cuts the columns to the window: with left -10, a picture 100 wide and a window 50 wide,
    // columns 10 to 59 are copied and start at window column 0.
    const int from_x = std::max(0, -left);
    const int to_x = std::min(picture.width, window.width() - left);
    for (int y = std::max(0, -top); y < picture.height && top + y < window.height(); ++y) {
      if (to_x <= from_x) break;
      // Pixels are copied as whole 32-bit values, so the picture must have 4 bytes a pixel.
      const auto* row = reinterpret_cast<const uint32_t*>(picture.pixels + std::size_t(y) * picture.stride);
      std::copy(row + from_x, row + to_x, window.row(top + y) + left + from_x);
    }
    ++state_->presented;
    return true;
  }

 private:
  std::shared_ptr<MemorySurface::State> state_;
};

}  // namespace

MemorySurface::MemorySurface(int width, int height) : state_(std::make_shared<State>()) {
  state_->picture = Bitmap(width, height);
  Registry& surfaces = registry();
  std::lock_guard lock(surfaces.mutex);
  // The counter only goes up, so a destroyed surface's handle does not come to name a newer one.
  state_->id = kSurfaceBit | surfaces.next_id++;
  surfaces.surfaces[state_->id] = state_;
}

MemorySurface::~MemorySurface() {
  {
    Registry& surfaces = registry();
    std::lock_guard lock(surfaces.mutex);
    surfaces.surfaces.erase(state_->id);
  }
  // Targets may still own the state, so it is marked dead here and their next present returns
  // false.
  std::lock_guard lock(state_->mutex);
  state_->alive = false;
}

HWND MemorySurface::window() const { return reinterpret_cast<HWND>(state_->id); }

void MemorySurface::resize(int width, int height) {
  std::lock_guard lock(state_->mutex);
  // The new bitmap starts zeroed: the last picture is gone until the next present, but the count
  // stays.
  state_->picture = Bitmap(width, height);
}

int MemorySurface::width() const {
  std::lock_guard lock(state_->mutex);
  return state_->picture.width();
}

int MemorySurface::height() const {
  std::lock_guard lock(state_->mutex);
  return state_->picture.height();
}

std::vector<uint8_t> MemorySurface::pixels() const {
  std::lock_guard lock(state_->mutex);
  const Bitmap& picture = state_->picture;
  // A row 5 pixels wide holds 15 bytes and is padded to 16.
  const int stride = padded_stride(picture.width(), 24);
  std::vector<uint8_t> rows(std::size_t(stride) * picture.height());
  copy_to_rows24(picture, 0, 0, rows.data(), picture.width(), picture.height(), stride);
  return rows;
}

int MemorySurface::presented_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->presented;
}

std::shared_ptr<MemorySurface::State> find_memory_surface(HWND target) {
  Registry& surfaces = registry();
  std::lock_guard lock(surfaces.mutex);
  const auto found = surfaces.surfaces.find(reinterpret_cast<uintptr_t>(target));
  // Locking the weak entry makes the caller an owner, so the state outlives a surface destroyed
  // right afterwards.
  return found == surfaces.surfaces.end() ? nullptr : found->second.lock();
}

std::unique_ptr<WindowTarget> open_memory_target(std::shared_ptr<MemorySurface::State> surface) {
  return std::make_unique<MemoryTarget>(std::move(surface));
}

std::unique_ptr<WindowTarget> open_window_target(HWND target) {
  if (auto surface = find_memory_surface(target)) return open_memory_target(std::move(surface));
  return open_x11_target(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target)));
}

}  // namespace tgl
