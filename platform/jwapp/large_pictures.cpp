// Asking the kernel for huge pages behind large pictures before their first write.
#include "large_pictures.h"

#include <sys/mman.h>

#include <cstdint>

namespace jwapp {

cv::Mat large_picture(cv::Size size, int type) {
  cv::Mat picture(size, type);
  // Only a hint: where it fails nothing changes. Smaller pictures come from the reused heap.
  constexpr std::size_t kLarge = std::size_t{8} << 20;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const std::size_t bytes = picture.total() * picture.elemSize();
  if (bytes < kLarge) return picture;
  const auto start = reinterpret_cast<std::uintptr_t>(picture.data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return picture;
}

}  // namespace jwapp
