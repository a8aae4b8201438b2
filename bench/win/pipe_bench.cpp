// One request and reply over a message pipe, as the camera engine does per page: connect,
// write the request, read the reply.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <vector>

#include <win/message_pipe.h>

namespace {

// Runs a pipe server inside the benchmark process and times whole transactions against it. Each
// iteration opens a new connection, sends a request of the size given as the argument and reads
// back a fixed reply of 312 bytes. The handler reads the request before it answers, and a failed
// step on the client side ends the benchmark with its error.
void BM_PipeTransaction(benchmark::State& state) {
  const auto request_size = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t reply_size = 312;
  const std::string name = "TAVO_ORVEX_PIPE_BENCH_" + std::to_string(getpid());
  win::MessagePipeServer server(name, [&](win::PipeConnection& connection) {
    std::vector<std::byte> request;
    if (!connection.read(request)) return;
    const std::vector<std::byte> reply(reply_size);
    connection.write(reply.data(), reply.size());
  });
  if (!server.is_listening()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  const std::vector<std::byte> request(request_size, std::byte{0x5A});
  std::vector<std::byte> reply;
  for (auto _ : state) {
    win::PipeConnection client = win::PipeConnection::connect(name);
    if (!client.write(request.data(), request.size()) || !client.read(reply)) {
      state.SkipWithError(client.error_text().c_str());
      return;
    }
  }
  // Counts both directions: a request of 3236 bytes makes 3548 an iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request_size + reply_size));
}
BENCHMARK(BM_PipeTransaction)->Arg(3236)->Arg(8436)->Arg(262'144)->UseRealTime();

}  // namespace
