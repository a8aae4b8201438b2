// Encoding and decoding one 4608 x 3456 camera frame, against cjpeg and djpeg
// at the same quality and the same 4:4:4 sampling.
#include "bench_support.h"

#include <tul/tul.h>

#include <benchmark/benchmark.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <cstdio>

namespace {

constexpr int kFrameWidth = 4608;
constexpr int kFrameHeight = 3456;
constexpr int kQuality = 85;

// Member order matters: the folder exists before the constructor writes into it, and the frame is
// filled before the constructor body encodes it.
struct FrameFiles {
  test_support::TemporaryFolder folder;
  std::vector<uint8_t> frame = bench::camera_frame(kFrameWidth, kFrameHeight);
  std::vector<uint8_t> jpeg;

  FrameFiles() {
    std::vector<uint8_t> ppm;
    // A binary PPM is this short text header followed by raw RGB bytes, which is how cjpeg gets
    // the same pixels as LibTIL.
    const std::string header = "P6\n" + std::to_string(kFrameWidth) + " " + std::to_string(kFrameHeight) + "\n255\n";
    ppm.assign(header.begin(), header.end());
    ppm.insert(ppm.end(), frame.begin(), frame.end());  // rows of 4608 x 3 bytes need no padding
    test_support::write_file(folder / "frame.ppm", {reinterpret_cast<const char*>(ppm.data()), ppm.size()});
    unsigned char* bytes = nullptr;
    int length = 0;
    TIL_DIB_To_JPEG(bench::handle(), TIL_DIB_RGB, kFrameWidth, kFrameHeight, frame.data(), kQuality, 300, 300, &bytes,
                    &length);
    // The bytes are copied into the vector so the library's buffer can be released at once.
    jpeg.assign(bytes, bytes + length);
    TUL_Free(bytes);
    test_support::write_file(folder / "frame.jpg", {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()});
  }
};

// Made on first use and then shared. Each benchmark calls this before its timed loop, so the
// set-up is not measured.
FrameFiles& files() {
  static FrameFiles made;
  return made;
}

void encode_ours(benchmark::State& state) {
  const std::vector<uint8_t>& frame = files().frame;
  for (auto _ : state) {
    unsigned char* bytes = nullptr;
    int length = 0;
    if (TIL_DIB_To_JPEG(bench::handle(), TIL_DIB_RGB, kFrameWidth, kFrameHeight, frame.data(), kQuality, 300, 300,
                        &bytes, &length) != 0)
      state.SkipWithError("encoding failed");
    TUL_Free(bytes);
  }
}

// The time includes starting the process and reading the PPM from disk, which the in-memory LibTIL
// call does not have. The option 1x1 turns off chroma subsampling, giving 4:4:4.
void encode_cjpeg(benchmark::State& state) {
  const std::string ppm = (files().folder / "frame.ppm").string();
  for (auto _ : state)
    if (bench::run_program(
            {"cjpeg", "-quality", std::to_string(kQuality), "-sample", "1x1", "-outfile", "/dev/null", ppm}) != 0)
      state.SkipWithError("cjpeg failed");
}

// Decodes the JPEG that LibTIL encoded during set-up; djpeg reads the same bytes from frame.jpg.
void decode_ours(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = files().jpeg;
  for (auto _ : state) {
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    if (TIL_JPEG_To_DIB(bench::handle(), jpeg.data(), int(jpeg.size()), TIL_DIB_RGB, &width, &height, &pixels) != 0)
      state.SkipWithError("decoding failed");
    TUL_Free(pixels);
  }
}

void decode_djpeg(benchmark::State& state) {
  const std::string jpeg = (files().folder / "frame.jpg").string();
  for (auto _ : state)
    if (bench::run_program({"djpeg", "-outfile", "/dev/null", jpeg}) != 0) state.SkipWithError("djpeg failed");
}

}  // namespace

// Wall time is needed for the comparison: cjpeg and djpeg work in child processes, whose CPU time
// is not counted as this process's own.
BENCHMARK(encode_ours)->Name("JpegEncode4608x3456/LibTIL")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encode_cjpeg)->Name("JpegEncode4608x3456/cjpeg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_ours)->Name("JpegDecode4608x3456/LibTIL")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_djpeg)->Name("JpegDecode4608x3456/djpeg")->Unit(benchmark::kMillisecond)->UseRealTime();
