// The records of the batch jobs and how a job's thread is started and stopped.
// The cancel flag is 1 while no work runs and 0 once the thread has started;
// Delete flips it back to 1, which both asks the worker to stop and tells
// whether there is a thread to wait for.
#pragma once

#include <til/til.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

constexpr int kJobPathCharacters = 1024;
constexpr int kJobPasswordCharacters = 32;

struct TIL_PDF_JOB {
  TIL_HANDLE handle = nullptr;
  TIL_LIST* images = nullptr;
  char16_t pdfPath[kJobPathCharacters] = {};
  int quality = 0;
  std::atomic<int32_t> cancel{1};
  std::thread thread;
  TIL_JOB_CALLBACK callback = nullptr;
  void* user = nullptr;
};

struct TIL_TIFF_JOB {
  TIL_HANDLE handle = nullptr;
  TIL_LIST* images = nullptr;
  uint8_t append = 0;
  char16_t tiffPath[kJobPathCharacters] = {};
  int quality = 0;
  int compression = 0;
  std::atomic<int32_t> cancel{1};
  std::thread thread;
  TIL_JOB_CALLBACK callback = nullptr;
  void* user = nullptr;
};

struct TIL_HPDF_JOB {
  TIL_HLIST* jpegs = nullptr;
  char16_t pdfPath[kJobPathCharacters] = {};
  char16_t password[kJobPasswordCharacters] = {};
  std::atomic<int32_t> cancel{1};
  std::thread thread;
  TIL_JOB_CALLBACK callback = nullptr;
  void* user = nullptr;
};

struct TIL_SYNTHESIS_JOB {
  TIL_HANDLE handle = nullptr;
  char16_t imageA[kJobPathCharacters] = {};
  char16_t imageB[kJobPathCharacters] = {};
  int canvasWidth = 0;
  int canvasHeight = 0;
  int dpi = 0;
  char16_t outPath[kJobPathCharacters] = {};
  std::atomic<int32_t> cancel{1};
  std::thread thread;
  TIL_SYNTHESIS_CALLBACK callback = nullptr;
  void* user = nullptr;
};

namespace til {

inline bool is_cancelled(const std::atomic<int32_t>& cancel) { return cancel.load() != 0; }

// Starts work(job) on the job's thread; NULL (and the record freed) when no
// thread could be made.
template <class Job, class Work>
Job* start_job(std::unique_ptr<Job> job, Work work) {
  job->cancel.store(0);
  try {
    job->thread = std::thread(work, job.get());
  } catch (...) {
    job->cancel.store(1);
    return nullptr;
  }
  return job.release();
}

template <class Job>
int stop_job(Job* job) {
  if (job == nullptr) return TIL_ERROR_INVALID_HANDLE;
  int32_t running = 0;
  if (job->cancel.compare_exchange_strong(running, 1) && job->thread.joinable()) job->thread.join();
  delete job;
  return TIL_ERROR_NONE;
}

}  // namespace til
