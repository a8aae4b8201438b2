// JPEG files gathered into one PDF by the PDF job, against img2pdf on the same
// 200 camera-size files, and the job's time per page at 50 and 500 pages.
#include "bench_support.h"

#include <tul/tul.h>

#include <benchmark/benchmark.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Distinct files of one picture: each carries its own comment segment, so no
// two are the same image to a PDF writer that shares equal images.
std::vector<std::string> jpeg_files(const test_support::TemporaryFolder& folder, const std::string& prefix, int count,
                                    int width, int height) {
  // The picture is encoded only once; the loop below just splices a different comment into each
  // copy.
  const std::vector<uint8_t> frame = bench::camera_frame(width, height);
  unsigned char* bytes = nullptr;
  int length = 0;
  TIL_DIB_To_JPEG(bench::handle(), TIL_DIB_RGB, width, height, frame.data(), 85, 300, 300, &bytes, &length);
  const std::vector<uint8_t> jpeg(bytes, bytes + length);
  TUL_Free(bytes);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    // Starting at 1000000 keeps the text at seven digits, so all the files have the same length.
    const std::string comment = std::to_string(1000000 + i);
    std::vector<uint8_t> file;
    file.reserve(jpeg.size() + comment.size() + 4);
    // The first two bytes are the start-of-image marker, which must stay in front; the comment
    // goes right after it and the rest of the JPEG follows from byte 2.
    file.push_back(jpeg[0]);
    file.push_back(jpeg[1]);
    // FF FE marks a comment. The big-endian length counts its own two bytes, so seven digits give
    // 00 09. With the high byte fixed at 0 the text may have at most 253 bytes.
    const uint8_t segment[4] = {0xFF, 0xFE, 0, static_cast<uint8_t>(comment.size() + 2)};
    file.insert(file.end(), std::begin(segment), std::end(segment));
    file.insert(file.end(), comment.begin(), comment.end());
    file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
    paths.push_back((folder / (prefix + std::to_string(1000 + i) + ".jpg")).string());
    test_support::write_file(paths.back(), {reinterpret_cast<const char*>(file.data()), file.size()});
  }
  return paths;
}

// Passes the end of a job from the callback to the waiting run_pdf_job; the mutex guards both
// finished and pages.
struct JobEnd {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int pages = 0;

  static void callback(int, const char16_t* path, int index, void* user) {
    // Calls that carry a path do not end the wait. The call with a null path does, and its index
    // is taken as the number of saved pages.
    if (path != nullptr) return;
    auto* self = static_cast<JobEnd*>(user);
    const std::lock_guard lock(self->mutex);
    self->finished = true;
    self->pages = index;
    // Notified with the lock still held, so the waiter cannot return and destroy this object,
    // which lives on its stack, before the notification is done.
    self->done.notify_all();
  }
};

// Runs one PDF job over the files into out; the pages it saved.
int run_pdf_job(const std::vector<std::string>& paths, const std::string& out) {
  // Removes the result of the previous pass so each job starts without an output file; on the
  // first pass there is nothing to remove and the failure is ignored.
  std::remove(out.c_str());
  TIL_LIST* list = TIL_List_Create();
  for (const std::string& path : paths) TIL_List_Add(list, test_support::u16(path).c_str());
  JobEnd end;
  TIL_PDF_JOB* job = TIL_Pdf_Create(bench::handle(), list, test_support::u16(out).c_str(), 85, &JobEnd::callback, &end);
  {
    std::unique_lock lock(end.mutex);
    // The predicate also covers a job that finished before the wait began, and spurious wake-ups.
    end.done.wait(lock, [&] { return end.finished; });
  }
  TIL_Pdf_Delete(job);
  TIL_List_Delete(list);
  return end.pages;
}

// The folder must be declared before paths, because the initialiser of paths writes 200 files into
// it.
struct CameraFiles {
  test_support::TemporaryFolder folder;
  std::vector<std::string> paths = jpeg_files(folder, "camera", 200, 4608, 3456);
};

CameraFiles& camera_files() {
  static CameraFiles made;
  return made;
}

// Reads the whole file just to measure it, so call it outside the timed loop.
size_t file_size(const std::string& path) { return test_support::read_file(path).size(); }

void jpegs_to_pdf_ours(benchmark::State& state) {
  const CameraFiles& files = camera_files();
  const std::string out = (files.folder / "ours.pdf").string();
  for (auto _ : state)
    if (run_pdf_job(files.paths, out) != 200) state.SkipWithError("the job did not save 200 pages");
  state.counters["pdf_MB"] = double(file_size(out)) / 1e6;
}

void jpegs_to_pdf_img2pdf(benchmark::State& state) {
  const CameraFiles& files = camera_files();
  const std::string out = (files.folder / "img2pdf.pdf").string();
  std::vector<std::string> arguments = {"img2pdf", "-o", out};
  // The paths go on the command line in the same order as in the LibTIL list, so both PDFs have
  // the same pages.
  arguments.insert(arguments.end(), files.paths.begin(), files.paths.end());
  for (auto _ : state)
    if (bench::run_program(arguments) != 0) state.SkipWithError("img2pdf failed");
  state.counters["pdf_MB"] = double(file_size(out)) / 1e6;
}

void pdf_job_pages(benchmark::State& state) {
  static test_support::TemporaryFolder folder;
  // Files are made once for each page count and kept, so a repeated run with the same count skips
  // the set-up. The count in the prefix keeps 50-page1000.jpg and 500-page1000.jpg apart in the
  // shared folder.
  static std::map<int, std::vector<std::string>> lists;
  const int pages = static_cast<int>(state.range(0));
  if (lists.find(pages) == lists.end())
    lists[pages] = jpeg_files(folder, std::to_string(pages) + "-page", pages, 1240, 1754);
  for (auto _ : state)
    if (run_pdf_job(lists[pages], (folder / "job.pdf").string()) != pages) state.SkipWithError("the job lost pages");
  state.counters["pages"] = pages;
  // Makes items per second mean pages per second, so the runs at 50 and 500 pages compare
  // directly.
  state.SetItemsProcessed(state.iterations() * pages);
}

}  // namespace

// Three passes are fixed because one pass handles 200 large files. Wall time counts the whole wait
// for the job, during which this thread sleeps.
BENCHMARK(jpegs_to_pdf_ours)->Name("JpegsToPdf200/LibTIL")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(jpegs_to_pdf_img2pdf)
    ->Name("JpegsToPdf200/img2pdf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(pdf_job_pages)
    ->Name("PdfJob")
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
