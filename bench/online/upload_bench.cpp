// The cloud-storage upload of a 64 MiB archive to the test server (token request, signature,
// put) against curl -T of the same file to the same server, in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "online/oss_upload.h"
#include "test_server.h"

namespace {

constexpr std::size_t kArchiveBytes = 64u << 20;

struct Server {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-upload-bench-" + std::to_string(::getpid()));
  http::test::TestCertificates certificates{folder / "certificates"};
  http::test::TestServer server{certificates, "good"};
  std::filesystem::path archive = folder / "archive.zip";

  Server() {
    std::ofstream(folder / "program.ini")
        << "[Services]\nScannerService = " << server.base()
        << "/token/ok/\nStorageEndpoint = " << server.base("halvet-resource.localhost")
        << "\n[Identity]\nStorageClientId = 0E93C6B2-5D07-4A19-8C3E-F2A6D40B9157"
        << "\n[Tls]\nCaFile = " << certificates.ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", (folder / "program.ini").c_str(), 1);
    std::string bytes(kArchiveBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(archive, std::ios::binary) << bytes;
  }
  ~Server() {
    server.stop();
    std::filesystem::remove_all(folder);
  }
};

Server& test_server() {
  static Server instance;
  return instance;
}

void BM_StorageUpload(benchmark::State& state) {
  const std::string archive = test_server().archive.string();
  for (auto _ : state) {
    if (tv_put_object_from_file("oss/200/bench/ours.zip", archive.c_str()) != kOssStored) {
      state.SkipWithError("upload failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}
BENCHMARK(BM_StorageUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Unsigned, so the server reads the whole body and refuses it without storing: curl gets the
// lighter part of the work.
void BM_CurlCommandUpload(benchmark::State& state) {
  const std::string command = "curl -s -o /dev/null -T '" + test_server().archive.string() + "' --cacert '" +
                              test_server().certificates.ca().string() + "' '" +
                              test_server().server.base("halvet-resource.localhost") + "/oss/200/bench/curl.zip'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}
BENCHMARK(BM_CurlCommandUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
