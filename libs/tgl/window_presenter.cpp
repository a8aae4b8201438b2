// Showing pictures in a part of a host's window.
#include <tgl/window_presenter.h>

#include "window_target.h"

namespace tgl {

WindowPresenter::WindowPresenter(HWND target) : target_(open_window_target(target)) {}

WindowPresenter::~WindowPresenter() = default;

bool WindowPresenter::present_at(const uint8_t* pixels, int width, int height, int stride, int left, int top) {
  if (!target_ || pixels == nullptr) return false;
  return target_->present_at({pixels, width, height, stride, 4}, left, top);
}

}  // namespace tgl
