// A few worker threads, shared by the file list and the preview strip, that make thumbnails.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class ThumbnailPool {
 public:
  using Job = std::function<void()>;

  explicit ThumbnailPool(unsigned workers);
  // Drops the queued jobs and waits for the running ones.
  ~ThumbnailPool();
  ThumbnailPool(const ThumbnailPool&) = delete;
  ThumbnailPool& operator=(const ThumbnailPool&) = delete;

  // Queues a job on behalf of owner (any address that names the requester).
  void Queue(const void* owner, Job job);
  // Forgets owner's queued jobs and waits until none of its jobs runs; never call it from a job.
  void Cancel(const void* owner);
  // Waits until owner has no job queued or running.
  void WaitIdle(const void* owner);
  unsigned WorkerCount() const;

 private:
  struct Entry {
    const void* owner;
    Job job;
  };
  void Run();
  bool HasWork(const void* owner) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::deque<Entry> m_queue;
  std::map<const void*, int> m_running;
  bool m_stopping = false;
  std::vector<std::thread> m_workers;
};

// The program's pool: min(4, processors) workers, made on first use.
ThumbnailPool& GetThumbnailPool();
