// The still-picture pairs of a single-image camera.
#include "image_pairs.h"

#include <cstdlib>
#include <cstring>

namespace {

// Collects two still pictures into a pair, told apart by the lengths the camera announced. A first
// picture starts a new pair and replaces an unfinished one; a second completes it. Pictures are
// copied, so the caller keeps its buffer. The complete pair stays pending, and further pictures
// are ignored until release.
uint8_t* copy_of(const uint8_t* data, int length) {
  auto* bytes = static_cast<uint8_t*>(std::malloc(std::size_t(length)));
  if (bytes != nullptr) std::memcpy(bytes, data, std::size_t(length));
  return bytes;
}

}  // namespace

ImagePairs::Outcome ImagePairs::add(const uint8_t* data, int length, uint32_t first_length, uint32_t second_length) {
  if (data == nullptr || length <= 0) return Outcome::ignored;
  std::unique_lock guard(lock_);
  if (pending_ != nullptr && pending_->firstImage != nullptr && pending_->secondImage != nullptr) {
    return Outcome::ignored;
  }
  if (uint32_t(length) == first_length) {
    GRABBER_IMAGE_PAIR* old = pending_;
    pending_ = static_cast<GRABBER_IMAGE_PAIR*>(std::calloc(1, sizeof(GRABBER_IMAGE_PAIR)));
    if (pending_ != nullptr) {
      pending_->firstImage = copy_of(data, length);
      pending_->firstLength = length;
    }
    // release takes the same lock, so it must be free before the old pair is handed over.
    guard.unlock();
    release(old);
    return Outcome::first;
  }
  if (uint32_t(length) != second_length || pending_ == nullptr || pending_->firstImage == nullptr) {
    return Outcome::refused;
  }
  std::free(pending_->secondImage);
  pending_->secondImage = copy_of(data, length);
  pending_->secondLength = length;
  return Outcome::completed;
}

GRABBER_IMAGE_PAIR* ImagePairs::pending() {
  std::lock_guard guard(lock_);
  return pending_;
}

void ImagePairs::release(GRABBER_IMAGE_PAIR* pair) {
  if (pair == nullptr) return;
  {
    std::lock_guard guard(lock_);
    // Forgotten under the lock before the memory goes, so pending never returns a freed pair.
    if (pair == pending_) pending_ = nullptr;
  }
  std::free(pair->firstImage);
  std::free(pair->secondImage);
  std::free(pair);
}
