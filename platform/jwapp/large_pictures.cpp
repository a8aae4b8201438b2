// Large pictures in blocks kept from one operation for the next, faulted in by huge pages the first time.
#include "large_pictures.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace jwapp {
namespace {

// Smaller pictures come from the reused heap. What a camera-sized page cut holds at once
// is kept; a picture beyond that is left to the heap, which gives it back at once.
constexpr std::size_t kLarge = std::size_t{512} << 10;
constexpr std::size_t kKeptBytes = std::size_t{192} << 20;
constexpr std::size_t kKeptBlocks = 32;

struct KeptBlocks {
  std::mutex guard;
  std::vector<cv::Mat> blocks;  // least recently handed out first
};

KeptBlocks& kept() {
  // Never destroyed: pictures may still be released by threads that outlive static destruction.
  static KeptBlocks* blocks = new KeptBlocks;
  return *blocks;
}

// Only the list holds it: nobody else can take it, as every other holder got it from the list.
bool is_idle(const cv::Mat& block) { return __atomic_load_n(&block.u->refcount, __ATOMIC_ACQUIRE) == 1; }

std::size_t bytes_of(const cv::Mat& block) { return block.total() * block.elemSize(); }

// Blocks are rows of single values of the pictures' depth. The picture's header ends where
// the picture does: OpenCV takes a header with memory beyond it for a region of a larger
// picture, and its filters then read the rows below from what the block held for an
// earlier, larger picture instead of the picture's own border.
cv::Mat picture_in(const cv::Mat& block, cv::Size size, int type) {
  cv::Mat picture = block.colRange(0, size.area() * CV_MAT_CN(type)).reshape(CV_MAT_CN(type), size.height);
  picture.dataend = picture.datalimit = picture.data + bytes_of(picture);
  picture.flags &= ~cv::Mat::SUBMATRIX_FLAG;
  return picture;
}

cv::Mat new_block(std::size_t bytes, int depth) {
  cv::Mat block(1, int(bytes / CV_ELEM_SIZE1(depth)), depth);
  // Only a hint: where it fails nothing changes.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block.data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return block;
}

// Keeps the block, giving up the idle ones handed out longest ago where the list would grow too large.
void keep(KeptBlocks& list, const cv::Mat& block) {
  auto total = [&] {
    std::size_t sum = 0;
    for (const cv::Mat& b : list.blocks) sum += bytes_of(b);
    return sum;
  };
  for (auto it = list.blocks.begin();
       it != list.blocks.end() && (list.blocks.size() >= kKeptBlocks || total() + bytes_of(block) > kKeptBytes);)
    it = is_idle(*it) ? list.blocks.erase(it) : it + 1;
  if (list.blocks.size() < kKeptBlocks && total() + bytes_of(block) <= kKeptBytes) list.blocks.push_back(block);
}

}  // namespace

cv::Mat large_picture(cv::Size size, int type) {
  const std::size_t bytes = std::size_t(size.area()) * CV_ELEM_SIZE(type);
  if (bytes < kLarge || bytes > kKeptBytes) return cv::Mat(size, type);
  KeptBlocks& list = kept();
  {
    const std::lock_guard lock(list.guard);
    // A block far larger would be missed by the picture it was made for.
    auto best = list.blocks.end();
    for (auto it = list.blocks.begin(); it != list.blocks.end(); ++it)
      if (it->depth() == CV_MAT_DEPTH(type) && bytes_of(*it) >= bytes && bytes_of(*it) <= 2 * bytes && is_idle(*it) &&
          (best == list.blocks.end() || bytes_of(*it) < bytes_of(*best)))
        best = it;
    if (best != list.blocks.end()) {
      std::rotate(best, best + 1, list.blocks.end());
      return picture_in(list.blocks.back(), size, type);
    }
  }
  cv::Mat block = new_block(bytes, CV_MAT_DEPTH(type));
  {
    const std::lock_guard lock(list.guard);
    keep(list, block);
  }
  return picture_in(block, size, type);
}

void release_large_pictures() {
  KeptBlocks& list = kept();
  const std::lock_guard lock(list.guard);
  std::erase_if(list.blocks, is_idle);
}

}  // namespace jwapp
