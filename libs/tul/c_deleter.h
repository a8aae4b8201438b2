// unique_ptr deleter for objects that a C library frees with a function of its own.
#pragma once

namespace tul {

template <auto Free>
struct CDeleter {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};

}  // namespace tul
