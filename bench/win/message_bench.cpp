// Throughput of the message layer: posts from worker threads dispatched on a window's
// thread, sends across threads, and the packet queue the engines use.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <win/event.h>
#include <win/messages.h>
#include <win/packet_queue.h>

namespace {

constexpr UINT message_item = WM_USER + 1;
constexpr UINT message_batch_done = WM_USER + 2;

// A window whose thread runs a message loop for the whole benchmark.
class LoopThread {
 public:
  explicit LoopThread(win::WindowProcedure procedure) {
    std::promise<HWND> created;
    auto ready = created.get_future();
    thread_ = std::thread([&created, procedure = std::move(procedure)]() mutable {
      const HWND window = win::create_window(std::move(procedure));
      created.set_value(window);
      win::run_message_loop();
      win::destroy_window(window);
    });
    window_ = ready.get();
  }
  ~LoopThread() {
    win::post_thread_message(win::window_thread_id(window_), WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
};

// Each iteration: `producers` threads post 10,000 messages in all; it ends when the window
// has dispatched the last one.
void BM_PostAndDispatchAcrossThreads(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  constexpr int messages_per_batch = 10'000;
  const int per_producer = messages_per_batch / producers;
  std::atomic<std::int64_t> dispatched{0};
  win::Event batch_done;
  LoopThread consumer([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == message_item) dispatched.fetch_add(1, std::memory_order_relaxed);
    if (message == message_batch_done) batch_done.set();
    return 0;
  });
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&] {
        for (int i = 0; i < per_producer; ++i) win::post_message(consumer.window(), message_item, i, 0);
      });
    }
    for (auto& thread : threads) thread.join();
    win::post_message(consumer.window(), message_batch_done, 0, 0);
    batch_done.wait();
  }
  state.SetItemsProcessed(dispatched.load());
}
BENCHMARK(BM_PostAndDispatchAcrossThreads)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

// One cross-thread send per iteration: post, wake, dispatch and answer.
void BM_SendAcrossThreads(benchmark::State& state) {
  LoopThread receiver([](HWND, UINT, WPARAM wparam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wparam) + 1; });
  WPARAM value = 0;
  for (auto _ : state) {
    value = static_cast<WPARAM>(win::send_message(receiver.window(), message_item, value, 0));
  }
  benchmark::DoNotOptimize(value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

// The engines' packet queues: one producer, one consumer, 10,000 packets per iteration.
void BM_PacketQueueHandOver(benchmark::State& state) {
  constexpr int packets = 10'000;
  win::PacketQueue queue;
  for (auto _ : state) {
    std::thread consumer([&] {
      void* packet = nullptr;
      while (queue.get(packet) && packet != nullptr) benchmark::DoNotOptimize(packet);
    });
    static int payload = 0;
    for (int i = 0; i < packets; ++i) queue.post(&payload);
    queue.post(nullptr);
    consumer.join();
  }
  state.SetItemsProcessed(state.iterations() * packets);
}
BENCHMARK(BM_PacketQueueHandOver)->UseRealTime();

}  // namespace
