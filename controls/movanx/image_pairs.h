// The still-picture pairs of a single-image camera: the first picture, then the second, told apart by
// the lengths the camera announces; the pair goes to the host once both are there.
#pragma once

#include <cstdint>
#include <mutex>

#include <movanx/movanx.h>

class ImagePairs {
 public:
  enum class Outcome {
    ignored,    // empty sample, or the host still holds a whole pair
    first,      // kept as the first picture of a new pair
    completed,  // the pair is whole: post it
    refused,    // a length the camera did not announce, or a second picture without a first
  };

  ImagePairs() = default;
  ~ImagePairs() { release(pending()); }
  ImagePairs(const ImagePairs&) = delete;
  ImagePairs& operator=(const ImagePairs&) = delete;

  Outcome add(const uint8_t* data, int length, uint32_t first_length, uint32_t second_length);
  GRABBER_IMAGE_PAIR* pending();
  // Frees a pair (and forgets it when it is the pending one); NULL is ignored.
  void release(GRABBER_IMAGE_PAIR* pair);

 private:
  std::mutex lock_;
  GRABBER_IMAGE_PAIR* pending_ = nullptr;
};
