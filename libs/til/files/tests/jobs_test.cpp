// Batch document jobs: callbacks, outputs checked with pdfinfo, qpdf and tiffinfo, and cancelling.
#include "file_test_support.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace files_test;

namespace {

// One callback as plain data, with a defaulted comparison so a test can check a whole sequence of
// reports at once. A null path is stored as an empty string, so has_path is what tells the two
// apart.
struct Call {
  int error;
  std::u16string path;
  bool has_path;
  int index;
  bool operator==(const Call&) const = default;
};

// What a job reported, and a way to hold its thread at the first item.
struct Recorder {
  // Guards calls and released, which the job's callback and the test touch from different threads.
  // Tests read calls without it after deleting the job.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Call> calls;
  bool hold_first = false;
  bool released = false;

  // Static so that it fits the library's plain function pointer; the Recorder travels through
  // user. It therefore has to outlive the job, which is why tests delete the job before the
  // Recorder leaves scope.
  static void job_callback(int error, const char16_t* path, int index, void* user) {
    auto* self = static_cast<Recorder*>(user);
    std::unique_lock lock(self->mutex);
    // The path is copied into the Call, so the record does not depend on how long the library
    // keeps its string.
    self->calls.push_back(Call{error, path != nullptr ? path : u"", path != nullptr, index});
    self->changed.notify_all();
    // The report was pushed just above, so a size of 1 means this is the first one; later reports
    // pass straight through.
    if (self->hold_first && self->calls.size() == 1) {
      // Waiting gives up the mutex, which lets wait_for_first see the call and release set the
      // flag. The predicate also covers a release that comes before the wait.
      self->changed.wait(lock, [self] { return self->released; });
      // Delete raises the cancel flag as it starts; give it the moment.
      lock.unlock();
      // Still inside the callback, so the job cannot move to its next item during the pause. The
      // mutex is already free and the test thread is not held up by it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The closing report is recognised by its null path, so this suits the jobs that report item by
  // item. The predicate is checked under the lock, and a report that arrived earlier ends the wait
  // at once. A stuck job fails after 60 seconds instead of hanging the run.
  void wait_for_final() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(60), [this] { return !calls.empty() && !calls.back().has_path; }));
  }

  void wait_for_first() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [this] { return !calls.empty(); }));
  }

  // Sets the flag under the mutex so the held callback cannot miss the change between testing its
  // predicate and going to sleep.
  void release() {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// Outcome of a composition, which reports a bare error code. The starting values, -1 and false,
// keep a callback that did not run distinct from success, which is 0.
struct SynthesisResult {
  std::mutex mutex;
  std::condition_variable done;
  int error = -1;
  bool finished = false;

  static void callback(int error, void* user) {
    auto* self = static_cast<SynthesisResult*>(user);
    const std::lock_guard lock(self->mutex);
    self->error = error;
    self->finished = true;
    self->done.notify_all();
  }
};

// Lets unique_ptr give the list back through the library's own delete call, also when an assertion
// leaves the test early.
struct ListDelete {
  void operator()(TIL_LIST* list) const { TIL_List_Delete(list); }
};
using PathList = std::unique_ptr<TIL_LIST, ListDelete>;

class Jobs : public FilesTest {
 protected:
  // Writes a gradient JPEG into the test folder and returns its wide path, ready to be a list
  // entry. The checks use EXPECT because ASSERT does not compile in a function that returns a
  // value.
  std::u16string make_jpeg(const std::string& name, int width, int height) {
    const std::vector<uint8_t> pixels = gradient(width, height, 24);
    EXPECT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_RGB, width, height, pixels.data(), wide(name).c_str(), 80, 72, 72),
              0);
    return wide(name);
  }

  // Entry order matters: jobs report entries by position, counted from 1, and pages follow the
  // same order. An empty vector gives an empty list, which the refusal test relies on.
  PathList list_of(const std::vector<std::u16string>& paths) {
    PathList list(TIL_List_Create());
    for (const std::u16string& entry : paths) EXPECT_EQ(TIL_List_Add(list.get(), entry.c_str()), 0);
    return list;
  }

  // pdfinfo pads its columns, so tr squeezes the run of spaces and the result compares as "Pages:
  // 3" with a newline. The options go before the file name and carry the password for locked
  // files.
  std::string pdf_pages(const std::string& name, const std::string& options = "") {
    return run("pdfinfo " + options + " '" + path(name) + "' | grep '^Pages:' | tr -s ' '").output;
  }
};

TEST_F(Jobs, PdfJobReportsEveryFileThenTheTotalAndSavesOnce) {
  // 2.jpg is named but not written, so the second entry has to fail while the ones around it
  // succeed.
  const std::vector<std::u16string> files = {make_jpeg("1.jpg", 30, 20), wide("2.jpg"), make_jpeg("3.jpg", 50, 20),
                                             make_jpeg("4.jpg", 60, 20)};
  const PathList list = list_of(files);
  Recorder recorder;
  TIL_PDF_JOB* job =
      TIL_Pdf_Create(handle_, list.get(), wide("out.pdf").c_str(), 80, &Recorder::job_callback, &recorder);
  ASSERT_NE(job, nullptr);
  recorder.wait_for_final();
  // Deleting the job before looking at recorder.calls means no callback can still be adding to the
  // vector.
  EXPECT_EQ(TIL_Pdf_Delete(job), 0);
  // An entry's report carries its position in the list, failures included. The closing report has
  // no path and its index is the number of pages saved: four entries less one failure gives 3.
  const std::vector<Call> expected = {{0, files[0], true, 1},
                                      {TIL_ERROR_UNKNOWN_IMAGE_FORMAT, files[1], true, 2},
                                      {0, files[2], true, 3},
                                      {0, files[3], true, 4},
                                      {0, u"", false, 3}};
  EXPECT_EQ(recorder.calls, expected);
  EXPECT_EQ(pdf_pages("out.pdf"), "Pages: 3\n");
  // Each save of a PDF ends with its own %%EOF line, so a count of 1 shows that the pages went out
  // together rather than one save per page.
  EXPECT_EQ(run("grep -c '%%EOF' '" + path("out.pdf") + "'").output, "1\n");
  EXPECT_EQ(run("qpdf --check '" + path("out.pdf") + "'").status, 0);
  // The failed entry leaves no blank page, so page 3 holds 4.jpg. With -j pdfimages extracts the
  // JPEG stream as stored, and equal bytes show that the picture was embedded without being
  // compressed again.
  ASSERT_EQ(run("pdfimages -j -f 3 -l 3 '" + path("out.pdf") + "' '" + path("third") + "'").status, 0);
  EXPECT_EQ(read_file(path("third-000.jpg")), read_file(path("4.jpg")));
}

// The book starts with one page from TIL_IMAGE_To_PDF and the job adds two, giving 3 pages. The
// %%EOF count goes from 1 to 2, so both new pages arrived in a single update appended to the file.
TEST_F(Jobs, PdfJobAppendsToAnExistingFileInOneUpdate) {
  make_jpeg("1.jpg", 30, 20);
  ASSERT_EQ(TIL_IMAGE_To_PDF(handle_, wide("1.jpg").c_str(), 80, wide("book.pdf").c_str()), 0);
  // The same path twice is deliberate: duplicates are not merged, and each entry becomes its own
  // page.
  const PathList list = list_of({wide("1.jpg"), wide("1.jpg")});
  Recorder recorder;
  TIL_PDF_JOB* job =
      TIL_Pdf_Create(handle_, list.get(), wide("book.pdf").c_str(), 80, &Recorder::job_callback, &recorder);
  ASSERT_NE(job, nullptr);
  recorder.wait_for_final();
  TIL_Pdf_Delete(job);
  EXPECT_EQ(pdf_pages("book.pdf"), "Pages: 3\n");
  EXPECT_EQ(run("grep -c '%%EOF' '" + path("book.pdf") + "'").output, "2\n");
}

TEST_F(Jobs, JobsThatCannotStartAreRefused) {
  const PathList empty = list_of({});
  // a.jpg does not exist, but the list is not empty. The refusals that use it therefore come from
  // the one bad argument in the call: a quality of 101, a null callback or a null handle.
  const PathList one = list_of({wide("a.jpg")});
  Recorder recorder;
  EXPECT_EQ(TIL_Pdf_Create(handle_, empty.get(), wide("x.pdf").c_str(), 80, &Recorder::job_callback, &recorder),
            nullptr);
  EXPECT_EQ(TIL_Pdf_Create(handle_, one.get(), wide("x.pdf").c_str(), 101, &Recorder::job_callback, &recorder),
            nullptr);
  EXPECT_EQ(TIL_Pdf_Create(handle_, one.get(), wide("x.pdf").c_str(), 80, nullptr, &recorder), nullptr);
  EXPECT_EQ(
      TIL_Tiff_Create(nullptr, one.get(), false, wide("x.tif").c_str(), 5, 80, &Recorder::job_callback, &recorder),
      nullptr);
  EXPECT_EQ(
      TIL_Tiff_Create(handle_, empty.get(), false, wide("x.tif").c_str(), 5, 80, &Recorder::job_callback, &recorder),
      nullptr);
  // Here the width of 0 is the reason for the refusal.
  EXPECT_EQ(TIL_Synthesis_Create(handle_, wide("a").c_str(), wide("b").c_str(), 0, 10, 96, wide("c").c_str(),
                                 &SynthesisResult::callback, nullptr),
            nullptr);
  EXPECT_EQ(TIL_Pdf_Delete(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_HPDF_Delete(nullptr), TIL_ERROR_INVALID_HANDLE);
  // A refused job is told by the null return alone; the callback is not used to report it.
  EXPECT_TRUE(recorder.calls.empty());
}

// Runs the same scenario for a PDF and a TIFF job. The callback holds the job at its first file,
// the test lets it go and deletes the job at once, and the cancel has to take effect long before
// the 40 files are done.
TEST_F(Jobs, CancellingStopsPromptlyWritesNothingAndReportsIt) {
  std::vector<std::u16string> files;
  for (int i = 0; i < 40; ++i) files.push_back(make_jpeg("p" + std::to_string(i) + ".jpg", 64, 64));
  const PathList list = list_of(files);
  for (const bool tiff : {false, true}) {
    SCOPED_TRACE(tiff);
    Recorder recorder;
    // Must be set before the job is created, because the first callback may come before the create
    // call returns.
    recorder.hold_first = true;
    const std::string out = tiff ? "out.tif" : "out.pdf";
    TIL_PDF_JOB* pdf_job = nullptr;
    TIL_TIFF_JOB* tiff_job = nullptr;
    if (tiff)
      tiff_job =
          TIL_Tiff_Create(handle_, list.get(), false, wide(out).c_str(), 5, 80, &Recorder::job_callback, &recorder);
    else
      pdf_job = TIL_Pdf_Create(handle_, list.get(), wide(out).c_str(), 80, &Recorder::job_callback, &recorder);
    // One of the two pointers stays null by design, depending on the round.
    ASSERT_TRUE(pdf_job != nullptr || tiff_job != nullptr);
    recorder.wait_for_first();
    // Release has to come before Delete: Delete waits for the job to end, and the job cannot end
    // while its callback is held. The callback's pause then gives Delete time to raise the flag.
    recorder.release();
    EXPECT_EQ(tiff ? TIL_Tiff_Delete(tiff_job) : TIL_Pdf_Delete(pdf_job), 0);
    // Delete returned after the final report, which says nothing was written.
    ASSERT_GE(recorder.calls.size(), 2u);
    // A full run would make 41 calls, 40 files and the closing one. The limit leaves room for a
    // file or two already under way when the flag goes up.
    EXPECT_LT(recorder.calls.size(), 5u);
    // The count is 0 although the first file had been handled, and the error is 0 too: a cancel is
    // reported as nothing saved, not as a failure.
    EXPECT_EQ(recorder.calls.back(), (Call{0, u"", false, 0}));
    EXPECT_FALSE(exists(path(out)));
  }
  // Just the 40 source pictures remain, so neither round left an output or a temporary file
  // behind.
  EXPECT_EQ(folder_entries(folder_).size(), 40u);
}

// The first round starts the file with 3 pages and the second appends 3 more. The order of the two
// rounds matters, since append needs the file from the round before.
TEST_F(Jobs, TiffJobStartsOverOrAppends) {
  const PathList list = list_of({make_jpeg("1.jpg", 30, 20), make_jpeg("2.jpg", 40, 20), make_jpeg("3.jpg", 50, 20)});
  for (const bool append : {false, true}) {
    Recorder recorder;
    TIL_TIFF_JOB* job = TIL_Tiff_Create(handle_, list.get(), append, wide("book.tif").c_str(), 7, 80,
                                        &Recorder::job_callback, &recorder);
    ASSERT_NE(job, nullptr);
    recorder.wait_for_final();
    TIL_Tiff_Delete(job);
    // The closing count covers this job's pages, so it is 3 in the second round as well, when the
    // file already holds 6.
    EXPECT_EQ(recorder.calls.back(), (Call{0, u"", false, 3}));
  }
  EXPECT_EQ(run("tiffinfo '" + path("book.tif") + "' | grep -c 'Compression Scheme: JPEG'").output, "6\n");
  int fmt = -1, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  // Page 6 is the third picture of the second round, the one 50 wide, which shows that appended
  // pages keep the list's order after the old ones.
  ASSERT_EQ(TIL_TIFF_To_DIB(handle_, wide("book.tif").c_str(), 6, &fmt, &width, &height, &pixels), 0);
  TUL_Free(pixels);
  EXPECT_EQ(width, 50);
}

TEST_F(Jobs, TiffJobSkipsFilesItCannotLoad) {
  // missing.png is not created. Its report carries the error at position 2, the job goes on, and
  // the closing count is 2.
  const std::vector<std::u16string> files = {make_jpeg("1.jpg", 30, 20), wide("missing.png"),
                                             make_jpeg("3.jpg", 50, 20)};
  const PathList list = list_of(files);
  Recorder recorder;
  TIL_TIFF_JOB* job =
      TIL_Tiff_Create(handle_, list.get(), false, wide("book.tif").c_str(), 4, 80, &Recorder::job_callback, &recorder);
  ASSERT_NE(job, nullptr);
  recorder.wait_for_final();
  TIL_Tiff_Delete(job);
  const std::vector<Call> expected = {{0, files[0], true, 1},
                                      {TIL_ERROR_UNKNOWN_IMAGE_FORMAT, files[1], true, 2},
                                      {0, files[2], true, 3},
                                      {0, u"", false, 2}};
  EXPECT_EQ(recorder.calls, expected);
  EXPECT_EQ(run("tiffinfo '" + path("book.tif") + "' | grep -c 'CCITT Group 4'").output, "2\n");
}

// Jobs fed with encoded pictures in memory instead of file paths. They make a single report, which
// carries the output path and the page count.
class PasswordJob : public Jobs {
 protected:
  struct HListDelete {
    void operator()(TIL_HLIST* list) const { TIL_HList_Delete(list); }
  };

  // The bytes are copied into a TUL_Alloc block whose pointer goes to the list; nothing here frees
  // it after TIL_HList_Add.
  void add_block(TIL_HLIST* list, const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<unsigned char*>(TUL_Alloc(int(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), block);
    ASSERT_EQ(TIL_HList_Add(list, int(bytes.size()), block), 0);
  }

  // Waits for the first report, not for one without a path as wait_for_final does, because this
  // job's single report names the output file and that wait would time out.
  std::vector<Call> run_job(TIL_HLIST* list, const std::string& name, const std::u16string& password) {
    Recorder recorder;
    TIL_HPDF_JOB* job = TIL_HPDF_Create(list, wide(name).c_str(), password.c_str(), &Recorder::job_callback, &recorder);
    EXPECT_NE(job, nullptr);
    {
      // The inner scope drops the lock before TIL_HPDF_Delete, since a callback that is still
      // running needs the same mutex.
      std::unique_lock lock(recorder.mutex);
      recorder.changed.wait_for(lock, std::chrono::seconds(60), [&] { return !recorder.calls.empty(); });
    }
    TIL_HPDF_Delete(job);
    return recorder.calls;
  }
};

TEST_F(PasswordJob, GoodBlocksBecomePagesThatOpenOnlyWithThePassword) {
  const std::unique_ptr<TIL_HLIST, HListDelete> list(TIL_HList_Create());
  make_jpeg("a.jpg", 200, 100);
  make_jpeg("b.jpg", 300, 100);
  add_block(list.get(), read_file(path("a.jpg")));
  // Opens with the JPEG start marker but has no picture behind it, so checking the first bytes is
  // not enough to reject it. It is dropped, and 2 of the 3 blocks become pages.
  add_block(list.get(), {0xFF, 0xD8, 'b', 'r', 'o', 'k', 'e', 'n'});
  add_block(list.get(), read_file(path("b.jpg")));
  EXPECT_EQ(run_job(list.get(), "locked.pdf", u"secret"), (std::vector<Call>{{0, wide("locked.pdf"), true, 2}}));

  // qpdf exits with 0 here when the file cannot be opened without a password.
  EXPECT_EQ(run("qpdf --requires-password '" + path("locked.pdf") + "'").status, 0);
  const CommandResult check = run("qpdf --password=secret --check '" + path("locked.pdf") + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(pdf_pages("locked.pdf", "-upw secret"), "Pages: 2\n");
  // The password given is the user's; the owner password is another one.
  const CommandResult encryption = run("qpdf --password=secret --show-encryption '" + path("locked.pdf") + "'");
  EXPECT_NE(encryption.output.find("Supplied password is user password"), std::string::npos) << encryption.output;
}

TEST_F(PasswordJob, OnlyTheFirst31CharactersOfAPasswordCount) {
  const std::unique_ptr<TIL_HLIST, HListDelete> list(TIL_HList_Create());
  make_jpeg("a.jpg", 20, 10);
  add_block(list.get(), read_file(path("a.jpg")));
  // 36 characters, of which the first 31 end at the digit 4. The job gets the full text and
  // pdfinfo opens the file with the short form.
  const std::string password = "abcdefghijklmnopqrstuvwxyz0123456789";
  ASSERT_EQ(run_job(list.get(), "long.pdf", u16(password)).front().error, 0);
  EXPECT_EQ(pdf_pages("long.pdf", "-upw " + password.substr(0, 31)), "Pages: 1\n");
}

TEST_F(PasswordJob, NoGoodBlockWritesNothing) {
  const std::unique_ptr<TIL_HLIST, HListDelete> list(TIL_HList_Create());
  add_block(list.get(), {1, 2, 3, 4});
  // With no usable block the single report still names the output path, with an error and a count
  // of 0.
  EXPECT_EQ(run_job(list.get(), "none.pdf", u"pw"),
            (std::vector<Call>{{TIL_ERROR_NO_IMAGE_FILE, wide("none.pdf"), true, 0}}));
  EXPECT_FALSE(exists(path("none.pdf")));
}

class Synthesis : public Jobs {
 protected:
  // Runs one composition to its end and returns the code it reported. The result lives on the
  // stack, which works because Delete waits for the callback before this function returns; the
  // error can then be read without the lock.
  int compose(const std::string& a, const std::string& b, int width, int height, const std::string& out) {
    SynthesisResult result;
    TIL_SYNTHESIS_JOB* job = TIL_Synthesis_Create(handle_, wide(a).c_str(), wide(b).c_str(), width, height, 150,
                                                  wide(out).c_str(), &SynthesisResult::callback, &result);
    EXPECT_NE(job, nullptr);
    TIL_Synthesis_Delete(job);  // waits for the composition
    EXPECT_TRUE(result.finished);
    return result.error;
  }

  // Gives the colour at x, y, counted from the top left, in ImageMagick's own notation such as
  // srgb(255,0,0).
  std::string pixel(const std::string& name, int x, int y) {
    return run("identify -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' '" + path(name) +
               "'")
        .output;
  }
};

// The canvas is 400 by 600, so each half is 300 high. The red 200x100 picture starts at x
// (400-200)/2 = 100 and y (300-100)/2 = 100. The black 100x50 one starts at x 150 and y
// 300+(300-50)/2 = 425. The checks take the first pixel inside and its neighbour just outside.
TEST_F(Synthesis, ImagesAreCentredInTheirHalvesOnWhite) {
  ASSERT_EQ(run("convert -size 200x100 xc:red -type TrueColor BMP3:'" + path("a.bmp") + "'").status, 0);
  ASSERT_EQ(run("convert -size 100x50 xc:black -monochrome BMP3:'" + path("b.bmp") + "'").status, 0);
  ASSERT_EQ(compose("a.bmp", "b.bmp", 400, 600, "both.png"), 0);
  EXPECT_EQ(pixel("both.png", 100, 100), "srgb(255,0,0)");
  EXPECT_EQ(pixel("both.png", 99, 100), "srgb(255,255,255)");
  EXPECT_EQ(pixel("both.png", 150, 425), "srgb(0,0,0)");
  EXPECT_EQ(pixel("both.png", 150, 424), "srgb(255,255,255)");
  int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
  ASSERT_EQ(TIL_IMAGE_EXIF(handle_, wide("both.png").c_str(), &file_type, &fmt, &width, &height, dpi), 0);
  EXPECT_EQ(fmt, TIL_DIB_BGR);
  // Checks both sides in one number: 400 * 1000 + 600.
  EXPECT_EQ(width * 1000 + height, 400600);
  EXPECT_EQ(dpi[0], 150);
}

TEST_F(Synthesis, LargeImagesAreCutToTheirHalf) {
  // Blue down to row 698 and red from row 699, so the colour change marks where the picture is
  // cut.
  ASSERT_EQ(run("convert -size 1200x800 xc:blue -fill red -draw 'rectangle 0,699 1199,799' -type TrueColor BMP3:'" +
                path("big.bmp") + "'")
                .status,
            0);
  ASSERT_EQ(compose("big.bmp", "big.bmp", 1000, 1400, "cut.png"), 0);
  EXPECT_EQ(pixel("cut.png", 0, 0), "srgb(0,0,255)");
  EXPECT_EQ(pixel("cut.png", 999, 698), "srgb(0,0,255)");
  // Each half is 700 high, so row 699 is the last of the upper one. Finding the first red row
  // there shows the 800-row picture is cut at the bottom; taking its middle would start 50 rows
  // down and put red at row 649. Row 700 is blue again, the top of the second picture.
  EXPECT_EQ(pixel("cut.png", 999, 699), "srgb(255,0,0)");
  EXPECT_EQ(pixel("cut.png", 0, 700), "srgb(0,0,255)");
}

TEST_F(Synthesis, TheExtensionPicksTheFileType) {
  ASSERT_EQ(run("convert -size 20x10 xc:gray -type Grayscale BMP3:'" + path("g.bmp") + "'").status, 0);
  struct Case {
    const char* out;
    const char* magick;
  };
  // Upper case counts as the same extension. Anything other than JPEG or BMP becomes PNG here,
  // including .tif and a name with no extension.
  for (const Case c : {Case{"OUT.JPG", "JPEG"}, Case{"out.bmp", "BMP"}, Case{"out.tif", "PNG"}, Case{"out", "PNG"}}) {
    ASSERT_EQ(compose("g.bmp", "g.bmp", 40, 40, c.out), 0) << c.out;
    // identify prints the format followed by the resolution, so the output is cut to the length of
    // the expected name before comparing.
    EXPECT_EQ(run("identify -format '%m %x' '" + path(c.out) + "'").output.substr(0, std::string(c.magick).size()),
              c.magick);
  }
  EXPECT_EQ(run("exiftool -s3 -JFIFVersion -XResolution '" + path("OUT.JPG") + "'").output, "1.01\n150\n");
}

TEST_F(Synthesis, FailuresWriteNothing) {
  ASSERT_EQ(run("convert -size 16x16 pattern:checkerboard -monochrome BMP3:'" + path("bw.bmp") + "'").status, 0);
  // Two black-and-white inputs give a black-and-white result, which cannot be stored as JPEG. The
  // last case writes the same pair as PNG and finds it still bilevel, so the file type is what
  // made the difference.
  EXPECT_EQ(compose("bw.bmp", "bw.bmp", 40, 40, "bw.jpg"), TIL_ERROR_JPEG_COMPRESS);
  EXPECT_FALSE(exists(path("bw.jpg")));
  EXPECT_EQ(compose("bw.bmp", "missing.bmp", 40, 40, "x.png"), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  EXPECT_FALSE(exists(path("x.png")));
  ASSERT_EQ(compose("bw.bmp", "bw.bmp", 40, 40, "bw.png"), 0);
  EXPECT_EQ(run("identify -format '%[type]' '" + path("bw.png") + "'").output, "Bilevel");
}

}  // namespace
