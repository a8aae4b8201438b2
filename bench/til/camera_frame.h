// A camera-sized frame for the benchmarks: 4608 x 3456, the largest capture size.
#pragma once

#include <til/til.h>
#include <tul/tul.h>

#include <opencv2/core.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace til_bench {

constexpr int kWidth = 4608;
constexpr int kHeight = 3456;

// A picture with detail, so no step can take a shortcut on uniform data.
inline cv::Mat frame(int type, int columns = kWidth, int rows = kHeight) {
  cv::Mat picture(rows, columns, type);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
  return picture;
}

struct HandleDeleter {
  void operator()(TIL_CONTEXT* handle) const {
    TIL_Cleanup(handle);
    TIL_Delete(handle);
  }
};

inline TIL_HANDLE handle() {
  static const std::unique_ptr<TIL_CONTEXT, HandleDeleter> started = [] {
    std::unique_ptr<TIL_CONTEXT, HandleDeleter> created{TIL_Create()};
    TIL_Startup(created.get());
    return created;
  }();
  return started.get();
}

// Runs one LibTIL call per iteration and frees what it handed out.
template <class Call>
void run_til(benchmark::State& state, Call call) {
  for (auto _ : state) {
    unsigned char* out = nullptr;
    if (call(&out) != 0) state.SkipWithError("LibTIL call failed");
    // Read only: the read-write form lets GCC under AddressSanitizer free a stale copy of out.
    benchmark::DoNotOptimize(static_cast<const unsigned char*>(out));
    TUL_Free(out);
  }
}

}  // namespace til_bench
