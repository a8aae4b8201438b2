// The live path per 3072 x 1728 MJPG frame (decoding, composing with ten kept shapes, presenting
// into a memory surface) against TurboJPEG's decoding of the same frame, on one core.
#include <bench_support/core_limit.h>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

#include <tgl/memory_surface.h>
#include <win/messages.h>
#include <win/native_surface.h>

#include "picture_conversions.h"
#include "tavo_ffmpeg.h"
#include "tavo_graph.h"

namespace {

constexpr int width = 3072;
constexpr int height = 1728;

// A camera-like JPEG: a page on a desk with lines of text, 4:2:2 as UVC cameras send.
const std::vector<uint8_t>& camera_jpeg() {
  // Made on the first call and kept; the benchmarks call this before their loops, so drawing and
  // compressing stay out of the timing.
  static const auto made = [] {
    std::vector<uint8_t> bgr(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool page = x > 600 && x < 2472 && y > 100 && y < 1628;
        // Text lines repeat every 60 rows with 19 rows of ink: y = 131 to 149 is inked (131 / 30 =
        // 4 is even, 131 % 30 = 11), 150 to 179 is blank. Across, 7 of every 35 pixels are left as
        // gaps.
        const bool ink = page && (y / 30) % 2 == 0 && (x / 7) % 5 != 0 && y % 30 > 10;
        // The paper darkens from 222 at its top left to 205 at its bottom right, so the 5 added to
        // red below cannot overflow a byte.
        const uint8_t value = uint8_t(ink ? 50 : page ? 225 - (x + y) / 200 : 60);
        uint8_t* pixel = &bgr[(std::size_t(y) * width + x) * 3];
        pixel[0] = value;
        pixel[1] = value;
        pixel[2] = uint8_t(value + (page ? 5 : 0));
      }
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 TurboJPEG allocates the output itself, which is why it is
    // copied and then released with tjFree.
    tjCompress2(compressor, bgr.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size, TJSAMP_422, 85, 0);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
  }();
  return made;
}

void BM_MovanxLiveFrame(benchmark::State& state) {
  const bench_support::CoreLimit core(1);
  tgl::MemorySurface surface(1280, 800);
  const HWND window = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  win::NativeSurface native;
  native.render_target = surface.window();
  win::set_native_surface(window, native);
  TavoGraph graph;
  graph.Setup(window, 0, 40, 1280, 720, width, height);
  // Ten shapes with tools 4 to 13, each 100 further along than the last. Each is finished before
  // the next begins, so every frame is composed with all of them.
  for (int shape = 0; shape < 10; ++shape) {
    graph.SetTool(4 + shape);
    graph.TrackShape(100 + shape * 100, 100, 180 + shape * 100, 300, 120 + shape * 100, 300);
    graph.FinishShape();
  }
  const std::vector<uint8_t>& jpeg = camera_jpeg();
  for (auto _ : state) {
    uint8_t* bgr = nullptr;
    TavoFFmpeg::DecodeMjpeg(jpeg.data(), int(jpeg.size()), width, height, &bgr);
    // Fresh copies for each frame, because ComposeFrame gets their addresses and could change
    // them.
    int w = width;
    int h = height;
    graph.ComposeFrame(&w, &h, &bgr, false, false);
    // ComposeFrame received the pointer's address, so what is freed is the buffer the pointer
    // holds afterwards, not necessarily the decoded one.
    std::free(bgr);
  }
  graph.Teardown();
  win::destroy_window(window);
}
BENCHMARK(BM_MovanxLiveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the live path apart: FFmpeg's decoding, and composing and presenting.
void BM_MovanxDecodeOnly(benchmark::State& state) {
  const bench_support::CoreLimit core(1);
  const std::vector<uint8_t>& jpeg = camera_jpeg();
  for (auto _ : state) {
    // Same decoding and freeing as in BM_MovanxLiveFrame; the difference between the two times is
    // the share of composing and presenting.
    uint8_t* bgr = nullptr;
    TavoFFmpeg::DecodeMjpeg(jpeg.data(), int(jpeg.size()), width, height, &bgr);
    std::free(bgr);
  }
}
BENCHMARK(BM_MovanxDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurboJpegDecode(benchmark::State& state) {
  const bench_support::CoreLimit core(1);
  const std::vector<uint8_t>& jpeg = camera_jpeg();
  // Allocated once for all frames, so this side's time is decoding alone, without an allocation
  // per frame.
  std::vector<uint8_t> bgr(std::size_t(width) * height * 3);
  tjhandle decompressor = tjInitDecompress();
  for (auto _ : state) {
    tjDecompress2(decompressor, jpeg.data(), jpeg.size(), bgr.data(), width, width * 3, height, TJPF_BGR, 0);
  }
  tjDestroy(decompressor);
}
BENCHMARK(BM_TurboJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
