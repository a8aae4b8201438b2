// Digest of the data-file trailer on a cached 1 GiB file against one md5sum of the same
// file: the pieces are hashed on five threads, so the trailer should be at least three
// times faster.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "trailer.h"

namespace {

constexpr std::int64_t kFileSize = std::int64_t{1} << 30;

// One 1 GiB file for the whole run, read once so that it is in the page cache.
class BigFile {
 public:
  BigFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tul_bench_XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      throw std::runtime_error("cannot create the benchmark file");
    }
    path_ = pattern;
    std::string block(1 << 20, '\0');
    for (std::int64_t written = 0; written < kFileSize; written += static_cast<std::int64_t>(block.size())) {
      for (std::size_t i = 0; i < block.size(); i += 64) {
        block[i] = static_cast<char>(written >> 20) ^ static_cast<char>(i >> 6);
      }
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        throw std::runtime_error("cannot write the benchmark file");
      }
    }
    ::close(fd);
  }
  ~BigFile() { std::filesystem::remove(path_); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const BigFile& big_file() {
  static const BigFile file;
  return file;
}

void BM_TrailerDigest(benchmark::State& state) {
  const int fd = ::open(big_file().path().c_str(), O_RDONLY);
  std::string digest;
  for (auto _ : state) {
    if (tul::digest_text(fd, kFileSize, digest) != 0) {
      state.SkipWithError("digest failed");
    }
    benchmark::DoNotOptimize(digest);
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_TrailerDigest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sumOfTheSameFile(benchmark::State& state) {
  const std::string command = "md5sum " + big_file().path() + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("md5sum failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_Md5sumOfTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
