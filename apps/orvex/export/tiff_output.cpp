// TIFF output through libtiff's client procedures, which let the size limit be ours.
#include "export/tiff_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>


struct TiffSink {
  ~TiffSink() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  int fd = -1;
  bool failed = false;  // a write failed for a reason other than the limit
  uint64_t limit = 0;
  uint64_t position = 0;
  uint64_t end = 0;
  bool limit_hit = false;
};

namespace {

tmsize_t read_proc(thandle_t handle, void* data, tmsize_t size) {
  auto* sink = static_cast<TiffSink*>(handle);
  const ssize_t got = pread(sink->fd, data, static_cast<size_t>(size), static_cast<off_t>(sink->position));
  if (got > 0) {
    sink->position += static_cast<uint64_t>(got);
  }
  return got;
}

tmsize_t write_proc(thandle_t handle, void* data, tmsize_t size) {
  auto* sink = static_cast<TiffSink*>(handle);
  // Once refused, always refused: the page that reached the limit must not be linked in after all.
  if (sink->limit_hit || sink->position + static_cast<uint64_t>(size) > sink->limit) {
    sink->limit_hit = true;
    return -1;
  }
  const auto* bytes = static_cast<const char*>(data);
  tmsize_t written = 0;
  while (written < size) {
    const ssize_t put = pwrite(sink->fd, bytes + written, static_cast<size_t>(size - written),
                               static_cast<off_t>(sink->position + static_cast<uint64_t>(written)));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      sink->failed = true;
      return -1;
    }
    written += put;
  }
  sink->position += static_cast<uint64_t>(written);
  sink->end = std::max(sink->end, sink->position);
  return written;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<TiffSink*>(handle);
  switch (whence) {
    case SEEK_SET: sink->position = offset; break;
    case SEEK_CUR: sink->position += offset; break;
    case SEEK_END: sink->position = sink->end + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return sink->position;
}

int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) { return static_cast<TiffSink*>(handle)->end; }

int map_proc(thandle_t, void**, toff_t*) { return 0; }

void unmap_proc(thandle_t, void*, toff_t) {}

}  // namespace

bool tiff_size_exceeded(TIFF* file, uint64_t next_write) {
  if (TIFFGetWriteProc(file) != write_proc) {
    return false;
  }
  const auto* sink = static_cast<const TiffSink*>(TIFFClientdata(file));
  // libtiff refuses a strip past its own offset limit before it writes anything.
  return sink->limit_hit || sink->end + next_write > sink->limit;
}

TiffOutput::TiffOutput(const std::filesystem::path& path, uint64_t size_limit) : sink_(std::make_unique<TiffSink>()) {
  sink_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  sink_->limit = size_limit;
  if (sink_->fd >= 0) {
    tiff_ = TIFFClientOpen(path.c_str(), "w", sink_.get(), read_proc, write_proc, seek_proc, close_proc, size_proc,
                           map_proc, unmap_proc);
  }
}

TiffOutput::~TiffOutput() { close(); }

bool TiffOutput::close() {
  if (tiff_ == nullptr) {
    return false;
  }
  TIFFClose(tiff_);
  tiff_ = nullptr;
  // A page cut off by the limit stays out; any other failed write spoils the file.
  return !sink_->failed && ::fsync(sink_->fd) == 0;
}
