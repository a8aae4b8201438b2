// The program's download of 256 MiB from the test server without a notify window, against
// curl -o of the same URL, in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <win/text.h>

#include "http_connect.h"
#include "test_server.h"

namespace {

// Downloads the same 256 MiB (268,435,456 bytes) through the program's HTTP client and through a
// curl process, both from one local test server. The server starts on first use and is shared by
// both benchmarks, which write to separate files in its temporary folder.
constexpr long long kDownloadBytes = 256LL << 20;

// Members are initialised in declaration order and each builds on earlier ones: the certificates
// need folder, the server needs the certificates, and url needs the running server's base address.
struct Server {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-download-bench-" + std::to_string(::getpid()));
  http::test::TestCertificates certificates{folder / "certificates"};
  http::test::TestServer server{certificates, "good"};
  std::string url = server.base() + "/bytes/" + std::to_string(kDownloadBytes);

  Server() {
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // environment variable names it.
    std::ofstream(folder / "program.ini") << "[Tls]\nCaFile = " << certificates.ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", (folder / "program.ini").c_str(), 1);
  }
  ~Server() {
    // Members are destroyed only after this body, so without the explicit stop the server would
    // still be running while its folder is deleted.
    server.stop();
    std::filesystem::remove_all(folder);
  }
};

Server& test_server() {
  static Server instance;
  return instance;
}

void BM_HttpConnectDownload(benchmark::State& state) {
  const std::u16string url = win::utf8_to_utf16(test_server().url);
  const std::u16string target = win::utf8_to_utf16((test_server().folder / "ours.bin").string());
  for (auto _ : state) {
    // A new client per iteration matches curl, which also starts afresh for every download.
    IHttpInterface* client = CreateHttpInstance();
    if (!client->Download(url, target)) state.SkipWithError("download failed");
    client->Release();
  }
  state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}
BENCHMARK(BM_HttpConnectDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlCommandDownload(benchmark::State& state) {
  const std::string command = "curl -s -o '" + (test_server().folder / "curl.bin").string() + "' --cacert '" +
                              test_server().certificates.ca().string() + "' '" + test_server().url + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}
BENCHMARK(BM_CurlCommandDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
