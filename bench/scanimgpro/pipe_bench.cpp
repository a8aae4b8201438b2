// What the image-processing server costs over calling the page library in-process:
// the round trip of an empty request, and eight clients cutting pages at once.
#include "foundation/logger.h"
#include "server.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <test_support/temporary_folder.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scanimgpro::kRequestSize;

constexpr int kClients = 8;

// Member order matters: names and logger are built before the server that is made from them, and
// are destroyed after it. The process id in both names keeps two runs on one machine apart.
struct Fixture {
  test_support::TemporaryFolder folder;
  scanimgpro::ServerNames names{"BENCH_MUTEX_" + std::to_string(::getpid()),
                                "BENCH_PIPE_" + std::to_string(::getpid())};
  CLogger logger;
  scanimgpro::PipeServer server{names, logger, scanimgpro::page_library()};
  std::future<scanimgpro::ServerEnd> running;
  std::u16string photo;

  Fixture() {
    // A camera-sized photo of a sheet on a dark bed.
    cv::Mat image(2448, 3264, CV_8UC3, cv::Scalar(45, 45, 45));
    const std::vector<cv::Point> sheet{{500, 300}, {2800, 360}, {2750, 2150}, {450, 2100}};
    cv::fillConvexPoly(image, sheet, cv::Scalar(235, 238, 240));
    for (int y = 500; y < 2000; y += 60) cv::line(image, {700, y}, {2500, y + 20}, cv::Scalar(30, 30, 30), 6);
    const fs::path path = folder / "photo.jpg";
    cv::imwrite(path.string(), image);
    const std::string narrow = path.string();
    // Widens byte by byte, which is correct for an ASCII path.
    photo.assign(narrow.begin(), narrow.end());
    // The async policy forces a thread of its own. A deferred call would not start until get(),
    // and the first request would find no server.
    running = std::async(std::launch::async, [this] { return server.RunNamedPipe(); });
  }

  // The exit request makes RunNamedPipe return, and get() waits for that, so the server is no
  // longer running when the members are destroyed.
  ~Fixture() {
    IMG_PROCESS_REQUEST exit{};
    std::strcpy(exit.tag, "[EX]");
    transact(exit);
    running.get();
  }

  // The request starts zeroed, and that supplies the terminators, since the copies below bring
  // only the characters. All clients read one photo, but each has its own base and dest names, so
  // no two threads write the same file.
  IMG_PROCESS_REQUEST cut_request(int client) const {
    IMG_PROCESS_REQUEST request{};
    std::strcpy(request.tag, "[OP]");
    request.op = scanimgpro::OP_CutImageByRect;
    std::copy(photo.begin(), photo.end(), request.source);
    const std::string base = (folder / ("base" + std::to_string(client) + ".jpg")).string();
    const std::string dest = (folder / ("dest" + std::to_string(client) + ".jpg")).string();
    std::copy(base.begin(), base.end(), request.base);
    std::copy(dest.begin(), dest.end(), request.dest);
    // Taken as two corners, (400, 250) and (2900, 2200) enclose the drawn sheet, which spans 450
    // to 2800 across and 300 to 2150 down, and stay inside the 3264 x 2448 photo.
    const int32_t rect[4] = {400, 250, 2900, 2200};
    std::memcpy(request.rect, rect, sizeof rect);
    request.param.quality = 80;
    return request;
  }

  // Opens a new connection for each request, so connecting is part of every measured round trip.
  // It changes no member, which lets the client threads call it at the same time.
  void transact(const IMG_PROCESS_REQUEST& request) const {
    win::PipeConnectOptions options;
    // Repeated attempts cover a server thread that is still starting or busy with other clients.
    options.attempts = 100;
    win::PipeConnection connection = win::PipeConnection::connect(names.pipe, options);
    std::vector<std::byte> reply;
    if (!connection.write(&request, kRequestSize) || !connection.read(reply))
      throw std::runtime_error("no reply from the server");
  }
};

// Initialisation of a local static is thread-safe, so client threads may call this without a lock.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_RoundTripOfAnEmptyRequest(benchmark::State& state) {
  IMG_PROCESS_REQUEST request{};
  std::strcpy(request.tag, "[OP]");
  request.op = scanimgpro::OP_LOAD_MODEL4PO;
  for (auto _ : state) fixture().transact(request);
}
BENCHMARK(BM_RoundTripOfAnEmptyRequest)->UseRealTime();

// Threads are started anew in each iteration, so their start and join cost falls on both sides
// alike. An iteration lasts as long as its slowest client.
template <typename CutOnePage>
void cut_on_all_clients(benchmark::State& state, CutOnePage cut) {
  for (auto _ : state) {
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) clients.emplace_back(cut, client);
    for (auto& client : clients) client.join();
  }
  // Counts pages, not rounds: 10 iterations report 80 items.
  state.SetItemsProcessed(state.iterations() * kClients);
}

void BM_EightClientsCutThroughTheServer(benchmark::State& state) {
  cut_on_all_clients(state, [](int client) { fixture().transact(fixture().cut_request(client)); });
}
// The cutting happens off the main thread, which mostly waits in join, so real time is the useful
// measure.
BENCHMARK(BM_EightClientsCutThroughTheServer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EightThreadsCutInProcess(benchmark::State& state) {
  cut_on_all_clients(state, [](int client) {
    const IMG_PROCESS_REQUEST request = fixture().cut_request(client);
    // Passes the fields of the same request straight to the library, so the difference from the
    // server benchmark is the pipe and the server's own handling.
    JW_CutImageByRect_W(request.source, request.base, request.dest, request.rect, &request.param);
  });
}
BENCHMARK(BM_EightThreadsCutInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
