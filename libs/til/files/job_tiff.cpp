// The TIFF job: every listed image file becomes one page of one TIFF file,
// written into one temporary file that replaces the target when the job ends.
#include "failure.h"
#include "image_file.h"
#include "job_work.h"
#include "pointer_list.h"
#include <win/replacing_file.h>
#include "tiff_file.h"
#include "utf8_path.h"

#include <memory>

namespace til {

namespace {

// The output opens with the first page that loads, so a job whose files all
// fail touches nothing.
class TiffOutput {
 public:
  explicit TiffOutput(const TIL_TIFF_JOB& job) : job_(job) {}

  void add_page(const LoadedImage& loaded) {
    if (file_ == nullptr) open();
    write_tiff_page(*file_, *job_.handle, loaded.format, loaded.image.width, loaded.image.height,
                    loaded.image.pixels.data(), job_.compression, loaded.dpi_x, loaded.dpi_y, job_.quality);
    ++pages_;
  }

  int pages() const { return pages_; }

  void save() {
    file_->close();
    require(replacement_->commit(), TIL_ERROR_TIFF_OPERATION);
  }

 private:
  void open() {
    replacement_ = std::make_unique<win::ReplacingFile>(utf8_path(job_.tiffPath));
    const bool created =
        job_.append != 0 ? replacement_->create_from_existing() || replacement_->create() : replacement_->create();
    require(created, TIL_ERROR_LOAD_TIFF);
    file_ = std::make_unique<TiffFile>(replacement_->temp_path(), job_.append != 0 ? "ab" : "wb");
  }

  const TIL_TIFF_JOB& job_;
  std::unique_ptr<win::ReplacingFile> replacement_;
  std::unique_ptr<TiffFile> file_;
  int pages_ = 0;
};

bool is_tiff_failure(int code) {
  return code == TIL_ERROR_TIFF_SIZE_EXCEEDED || code == TIL_ERROR_TIFF_OPERATION || code == TIL_ERROR_LOAD_TIFF;
}

}  // namespace

void run_tiff_job(TIL_TIFF_JOB* job) {
  TiffOutput output(*job);
  int index = 0;
  bool broken = false;
  for (size_t i = 0; i < job->images->entries.size(); ++i) {
    if (is_cancelled(job->cancel)) break;
    const auto* path = static_cast<const char16_t*>(job->images->entries[i]);
    const int code = guarded([&] { output.add_page(load_image_file(utf8_path(path), Depth32::accepted)); });
    ++index;
    job->callback(code, path, index, job->user);
    // After libtiff failed inside a page the file cannot be trusted: the
    // job ends and the target keeps what it had.
    if (is_tiff_failure(code)) {
      broken = true;
      break;
    }
  }

  int saved = TIL_ERROR_NONE;
  int pages = 0;
  if (!broken && !is_cancelled(job->cancel) && output.pages() > 0) {
    saved = guarded([&] { output.save(); });
    pages = saved == TIL_ERROR_NONE ? output.pages() : 0;
  }
  job->callback(saved, nullptr, pages, job->user);
}

}  // namespace til
