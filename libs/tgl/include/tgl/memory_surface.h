// A window for hosts and tests without X11: the renderers present into its memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <win/types.h>

namespace tgl {

class __attribute__((visibility("default"))) MemorySurface {
 public:
  MemorySurface(int width, int height);
  // The window goes away: renderers still bound to it draw nothing more and report it.
  ~MemorySurface();
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  // The handle a renderer's start-up takes as its target.
  HWND window() const;
  void resize(int width, int height);
  int width() const;
  int height() const;
  // The last presented picture: blue, green, red rows, each padded to a multiple of 4 bytes.
  std::vector<uint8_t> pixels() const;
  int presented_count() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tgl
