// The thumbnail workers: a queue of jobs tagged by owner, so that an owner going away can drop its
// own requests and wait for the ones already running.
#include "thumbnail_pool.h"

#include <algorithm>

ThumbnailPool::ThumbnailPool(unsigned workers) {
  for (unsigned i = 0; i < std::max(1u, workers); ++i) m_workers.emplace_back([this] { Run(); });
}

ThumbnailPool::~ThumbnailPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void ThumbnailPool::Queue(const void* owner, Job job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_queue.push_back(Entry{owner, std::move(job)});
  }
  m_wake.notify_one();
}

void ThumbnailPool::Cancel(const void* owner) {
  std::unique_lock lock(m_mutex);
  std::erase_if(m_queue, [owner](const Entry& entry) { return entry.owner == owner; });
  m_finished.wait(lock, [&] { return !m_running.contains(owner); });
}

void ThumbnailPool::WaitIdle(const void* owner) {
  std::unique_lock lock(m_mutex);
  m_finished.wait(lock, [&] { return !HasWork(owner); });
}

unsigned ThumbnailPool::WorkerCount() const { return static_cast<unsigned>(m_workers.size()); }

bool ThumbnailPool::HasWork(const void* owner) const {
  return m_running.contains(owner) ||
         std::any_of(m_queue.begin(), m_queue.end(), [owner](const Entry& entry) { return entry.owner == owner; });
}

void ThumbnailPool::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_stopping) return;
    Entry entry = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_running[entry.owner];
    lock.unlock();
    try {
      entry.job();
    } catch (...) {
      // A thumbnail that cannot be made leaves its tile as it is.
    }
    entry.job = nullptr;
    lock.lock();
    if (--m_running[entry.owner] == 0) m_running.erase(entry.owner);
    m_finished.notify_all();
  }
}

ThumbnailPool& GetThumbnailPool() {
  static ThumbnailPool pool(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
  return pool;
}
