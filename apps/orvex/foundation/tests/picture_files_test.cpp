// The program's picture files: JPEG pages get exactly the pixels FreeImage gives them, from the
// file or from their bytes in memory; and every reader of the program refuses a hostile file with
// why, in bounded memory and time: headers declaring huge pictures, a FIFO, a folder named like a
// picture, a file cut short, while a phone picture with data after its end marker is read.
#include "picture_files.h"

#include <FreeImage.h>
#include <turbojpeg.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>

#include <test_support/bounded_run.h>
#include <test_support/crafted_files.h>

#include "cvv_image.h"
#include "image_files.h"
#include "image_fixture.h"

namespace {

using PictureFilesTest = ImageFolderTest;

// FreeImage's own decode of the file, top-down, as OpenCV holds pictures.
cv::Mat freeimage_pixels(const std::filesystem::path& path) {
  FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, path.c_str(), 0);
  // An empty picture is returned when FreeImage cannot load the file, and the caller's size check
  // then fails.
  if (bitmap == nullptr) return {};
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  // Bits per pixel divided by 8: 8 gives one channel, 24 gives three.
  const int channels = static_cast<int>(FreeImage_GetBPP(bitmap) / 8);
  cv::Mat pixels(height, width, CV_8UC(channels));
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.ptr(y), FreeImage_GetScanLine(bitmap, height - 1 - y),
                static_cast<std::size_t>(width) * channels);
  }
  FreeImage_Unload(bitmap);
  return pixels;
}

std::vector<unsigned char> encode(const cv::Mat& picture, int pixelFormat, int subsampling, int flags) {
  tjhandle encoder = tjInitCompress();
  // A null pointer lets TurboJPEG allocate the output itself, which is why tjFree has to release
  // it.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(encoder, picture.data, picture.cols, static_cast<int>(picture.step), picture.rows,
                                 pixelFormat, &jpeg, &size, subsampling, 85, flags);
  std::vector<unsigned char> bytes;
  // The bytes are copied out before the buffer is freed. When encoding fails the vector stays
  // empty, and the caller has to check for that.
  if (status == 0) bytes.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

TEST_F(PictureFilesTest, JpegPixelsAreThoseFreeImageGives) {
  // Neither 203 nor 157 is a multiple of 8 or 16, so the last blocks at the right and bottom are
  // partly filled, where decoders differ most easily.
  const cv::Mat colour = gradient(203, 157);
  cv::Mat grey(157, 203, CV_8UC1);
  cv::randu(grey, 0, 255);
  const cv::Mat cmyk = gradient(203, 157, 4);
  struct Case {
    const char* name;
    const cv::Mat* picture;
    int pixelFormat;
    int subsampling;
    int flags;
    // The channel count expected from the reader: the cmyk file stores four components and still
    // has to be reported as 3.
    int channels;
  } cases[] = {
      {"4:2:0", &colour, TJPF_BGR, TJSAMP_420, 0, 3},
      {"4:2:2", &colour, TJPF_BGR, TJSAMP_422, 0, 3},
      {"4:4:4", &colour, TJPF_BGR, TJSAMP_444, 0, 3},
      {"4:4:0", &colour, TJPF_BGR, TJSAMP_440, 0, 3},
      {"grey", &grey, TJPF_GRAY, TJSAMP_GRAY, 0, 1},
      {"progressive", &colour, TJPF_BGR, TJSAMP_420, TJFLAG_PROGRESSIVE, 3},
      {"cmyk", &cmyk, TJPF_CMYK, TJSAMP_420, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> jpeg = encode(*c.picture, c.pixelFormat, c.subsampling, c.flags);
    ASSERT_FALSE(jpeg.empty());
    const auto path = file(std::string(c.name) + ".jpg");
    write_bytes(path, jpeg);
    const PictureRead read = ReadPicture(path);
    ASSERT_EQ(read.problem, FileProblem::kNone);
    EXPECT_EQ(read.decoded.fileChannels, c.channels);
    const cv::Mat expected = freeimage_pixels(path);
    // Size and type are asserted first because cv::norm cannot compare pictures that differ in
    // either.
    ASSERT_EQ(read.decoded.pixels.size(), expected.size());
    ASSERT_EQ(read.decoded.pixels.type(), expected.type());
    // The infinity norm is the largest difference of any single value, so 0.0 means that the
    // pictures are identical; an average could hide one wrong pixel.
    EXPECT_EQ(cv::norm(read.decoded.pixels, expected, cv::NORM_INF), 0.0);
    // The bytes decode without the file, to the same pixels.
    const auto from_memory = DecodeJpegBytes(jpeg);
    ASSERT_TRUE(from_memory.has_value());
    EXPECT_EQ(from_memory->fileChannels, c.channels);
    ASSERT_EQ(from_memory->pixels.size(), expected.size());
    ASSERT_EQ(from_memory->pixels.type(), expected.type());
    EXPECT_EQ(cv::norm(from_memory->pixels, expected, cv::NORM_INF), 0.0);
  }
  EXPECT_FALSE(DecodeJpegBytes({}).has_value());
  // These four bytes are the start-of-image marker and the beginning of an APP0 segment, with no
  // size and no picture behind them.
  EXPECT_FALSE(DecodeJpegBytes({0xFF, 0xD8, 0xFF, 0xE0}).has_value());
}

// What every reader of the program makes of one file.
struct Reading {
  FileProblem read;
  // ReadPictureFacts can succeed where ReadPicture refuses: wide-12000.jpg and cut.jpg both have a
  // header that can be read.
  FileProblem facts;
  bool loaded;     // CvvImage::Load
  bool thumbnail;  // GetShellThumbnail
  // The content decides and not the name, so the BMP and TIFF data saved as .jpg give false, while
  // a JPEG declaring a huge size still gives true.
  bool jpeg;       // IsJPGFile
  bool sized;      // GetImageInfo gives a size
};

TEST_F(PictureFilesTest, HostileFilesAreRefusedWithWhyByEveryReaderInBoundedMemoryAndTime) {
  const std::vector<unsigned char> small = encode(gradient(64, 48), TJPF_BGR, TJSAMP_420, 0);
  // Changes just the size declared in a small valid JPEG, so the file stays tiny while its header
  // asks for far more: 65500 by 65500 at three bytes a pixel is about 12.9 GB.
  auto bomb = [&](uint16_t width, uint16_t height) {
    std::vector<unsigned char> jpeg = small;
    EXPECT_TRUE(test_support::set_jpeg_size(jpeg, width, height));
    return jpeg;
  };
  const std::vector<unsigned char> page = encode(gradient(640, 480), TJPF_BGR, TJSAMP_420, 0);
  std::vector<unsigned char> trailer = page;
  // Appends 2 MiB after the end of the picture, which the readers have to ignore.
  trailer.resize(page.size() + (2 << 20), 0x5A);
  using Make = std::function<void(const std::filesystem::path&)>;
  auto bytes = [this](std::vector<unsigned char> content) -> Make {
    // The content is captured by value, because the returned function runs long after the
    // parameter is gone.
    return [this, content](const std::filesystem::path& path) { write_bytes(path, content); };
  };
  // Each row is a file name, the way to create the file and what each reader must answer. The BMP
  // rows declare sizes their few bytes cannot back up: 20000 by 20000 at 24 bits would be 1.2 GB.
  // cut.jpg keeps two fifths of a good page, so its size is still known and the fault shows only
  // on decoding.
  const struct {
    const char* name;
    Make make;
    Reading expected;
  } cases[] = {
      {"bomb-65500.jpg",
       bytes(bomb(65500, 65500)),
       {FileProblem::kPictureTooLarge, FileProblem::kPictureTooLarge, false, false, true, false}},
      {"bomb-20000.jpg",
       bytes(bomb(20000, 20000)),
       {FileProblem::kPictureTooLarge, FileProblem::kPictureTooLarge, false, false, true, false}},
      // Past the side the page view holds: its header still tells its size.
      {"wide-12000.jpg",
       bytes(bomb(12000, 100)),
       {FileProblem::kPictureTooLarge, FileProblem::kNone, false, false, true, true}},
      {"bomb-822.jpg",
       bytes(test_support::bmp_file(20000, 20000, 24, {}, std::vector<uint8_t>(768, 0x80))),
       {FileProblem::kPictureTooLarge, FileProblem::kPictureTooLarge, false, false, false, false}},
      {"bomb-55.jpg",
       bytes(test_support::bmp_file(46000, 46000, 24, {}, {0x80})),
       {FileProblem::kPictureTooLarge, FileProblem::kPictureTooLarge, false, false, false, false}},
      {"tiff-65535.jpg",
       bytes(test_support::tiff_header(65535, 65535)),
       {FileProblem::kNotPicture, FileProblem::kNotPicture, false, false, false, false}},
      {"tiff-tall.jpg",
       bytes(test_support::tiff_header(1, 1u << 31)),
       {FileProblem::kNotPicture, FileProblem::kNotPicture, false, false, false, false}},
      {"fifo.jpg",
       [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       {FileProblem::kNotRegularFile, FileProblem::kNotRegularFile, false, false, false, false}},
      {"folder.jpg",
       [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
       {FileProblem::kNotRegularFile, FileProblem::kNotRegularFile, false, false, false, false}},
      {"empty.jpg", bytes({}), {FileProblem::kEmpty, FileProblem::kEmpty, false, false, false, false}},
      {"cut.jpg",
       bytes(std::vector<unsigned char>(page.begin(), page.begin() + page.size() * 2 / 5)),
       {FileProblem::kCutShort, FileProblem::kNone, false, false, true, true}},
      {"trailer.jpg", bytes(trailer), {FileProblem::kNone, FileProblem::kNone, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = file(c.name);
    // The file is created before any child starts, so all readers work on the same one.
    c.make(path);
    // Each reader in a child of its own: one that allocates from the header or waits on the FIFO
    // fails the test instead of the machine.
    const std::vector<std::function<int()>> readers = {
        [&] { return static_cast<int>(ReadPicture(path).problem); },
        [&] { return static_cast<int>(ReadPictureFacts(path).problem); },
        [&] {
          CvvImage image;
          const bool loaded = image.Load(path, 1);
          // 1 means loaded with a width and 0 means that no image is held. 2 marks an image that
          // is still held although loading failed or the width is zero; no row expects it, so such
          // a half-finished state fails the test.
          return loaded && image.Width() > 0 ? 1 : image.GetImage() == nullptr ? 0 : 2;
        },
        [&] {
          QImage thumbnail;
          // Success needs both a result that is not negative and a picture that is not null, so
          // neither one alone can pass for a thumbnail.
          return GetShellThumbnail(path, &thumbnail) >= 0 && !thumbnail.isNull() ? 1 : 0;
        },
        [&] { return IsJPGFile(path) ? 1 : 0; },
        [&] {
          IMAGE_FILE_INFO info;
          GetImageInfo(&info, path, 0);
          // The answer is judged by the width left in info, so for a refused file it must not be
          // above zero.
          return info.width > 0 ? 1 : 0;
        },
    };
    // The order has to match the readers list, since both are indexed by the same number. All
    // answers become plain ints because a child hands back just its exit code.
    const int expected[] = {static_cast<int>(c.expected.read), static_cast<int>(c.expected.facts),
                            c.expected.loaded ? 1 : 0,         c.expected.thumbnail ? 1 : 0,
                            c.expected.jpeg ? 1 : 0,           c.expected.sized ? 1 : 0};
    for (std::size_t reader = 0; reader < readers.size(); ++reader) {
      const test_support::BoundedRun run = test_support::run_bounded(readers[reader], 512, std::chrono::seconds(20));
      // How the child ended is checked apart from its code, so a reader stopped by a limit cannot
      // pass for one that refused the file.
      EXPECT_EQ(run.end, test_support::BoundedRun::End::exited) << "reader " << reader << ", peak " << run.peak_mb;
      EXPECT_EQ(run.code, expected[reader]) << "reader " << reader;
    }
  }
  // The picture with a trailer is the bare picture.
  write_bytes(file("bare.jpg"), page);
  // trailer.jpg is still in the test folder from the loop above, so its row has to stay in the
  // table for this comparison to work.
  EXPECT_EQ(cv::norm(ReadPicture(file("trailer.jpg")).decoded.pixels, ReadPicture(file("bare.jpg")).decoded.pixels,
                     cv::NORM_INF),
            0.0);
}

}  // namespace
