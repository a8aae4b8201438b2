// The decoder gives JPEG pages exactly the pixels FreeImage gives them, whichever way it takes:
// every chroma subsampling, grey, progressive, CMYK and a cut-off file; from the file or from its
// bytes in memory.
#include "image_decoder.h"

#include <FreeImage.h>
#include <turbojpeg.h>

#include <cstring>

#include "image_fixture.h"

namespace {

using ImageDecoderTest = ImageFolderTest;

// FreeImage's own decode of the file, top-down, as OpenCV holds pictures.
cv::Mat freeimage_pixels(const std::filesystem::path& path) {
  // A failed load gives an empty picture, so the size comparison in the test fails instead of a
  // null bitmap being read.
  FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, path.c_str(), 0);
  if (bitmap == nullptr) return {};
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  // Bits per pixel to bytes: 24 gives 3 channels and 8 gives 1.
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
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null buffer and size 0 let TurboJPEG allocate the output itself, which is why tjFree has to
  // release it. A failure returns an empty vector, which the caller asserts against.
  const int status = tjCompress2(encoder, picture.data, picture.cols, static_cast<int>(picture.step), picture.rows,
                                 pixelFormat, &jpeg, &size, subsampling, 85, flags);
  std::vector<unsigned char> bytes;
  if (status == 0) bytes.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

TEST_F(ImageDecoderTest, JpegPixelsAreThoseFreeImageGives) {
  const cv::Mat colour = gradient(203, 157);
  // Rows come before columns here, so this has the same 203 x 157 size as the gradients. Neither
  // side is a multiple of 8 or 16, so the right and bottom edges end in partly filled blocks.
  cv::Mat grey(157, 203, CV_8UC1);
  cv::randu(grey, 0, 255);
  const cv::Mat cmyk = gradient(203, 157, 4);
  // The two rows with inMemory false still decode from the file; DecodeJpegBytes must refuse them.
  // The CMYK row is written with four channels but expected back with three.
  struct Case {
    const char* name;
    const cv::Mat* picture;
    int pixelFormat;
    int subsampling;
    int flags;
    std::size_t cutTo;  // bytes kept; 0 keeps the whole file
    int channels;
    bool inMemory;  // the bytes decode without the file, to the same pixels
  } cases[] = {
      {"4:2:0", &colour, TJPF_BGR, TJSAMP_420, 0, 0, 3, true},
      {"4:2:2", &colour, TJPF_BGR, TJSAMP_422, 0, 0, 3, true},
      {"4:4:4", &colour, TJPF_BGR, TJSAMP_444, 0, 0, 3, true},
      {"4:4:0", &colour, TJPF_BGR, TJSAMP_440, 0, 0, 3, true},
      {"grey", &grey, TJPF_GRAY, TJSAMP_GRAY, 0, 0, 1, true},
      {"progressive", &colour, TJPF_BGR, TJSAMP_420, TJFLAG_PROGRESSIVE, 0, 3, true},
      {"cmyk", &cmyk, TJPF_CMYK, TJSAMP_420, 0, 0, 3, false},
      {"cut off", &colour, TJPF_BGR, TJSAMP_420, 0, 1500, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> jpeg = encode(*c.picture, c.pixelFormat, c.subsampling, c.flags);
    ASSERT_FALSE(jpeg.empty());
    // Cut before the file is written, so the file and the in-memory call get the same bytes.
    if (c.cutTo != 0) jpeg.resize(c.cutTo);
    const auto path = file(std::string(c.name) + ".jpg");
    write_bytes(path, jpeg);
    const auto decoded = DecodeImageFile(path);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->fileChannels, c.channels);
    const cv::Mat expected = freeimage_pixels(path);
    // Size and type are asserted first because cv::norm throws when they differ.
    ASSERT_EQ(decoded->pixels.size(), expected.size());
    ASSERT_EQ(decoded->pixels.type(), expected.type());
    // NORM_INF is the largest single difference, so 0 means that every sample matches.
    EXPECT_EQ(cv::norm(decoded->pixels, expected, cv::NORM_INF), 0.0);
    const auto from_memory = DecodeJpegBytes(jpeg);
    ASSERT_EQ(from_memory.has_value(), c.inMemory);
    // A refusal expected by the table ends the row here, before the empty optional would be read.
    if (!from_memory) continue;
    EXPECT_EQ(from_memory->fileChannels, c.channels);
    ASSERT_EQ(from_memory->pixels.size(), expected.size());
    ASSERT_EQ(from_memory->pixels.type(), expected.type());
    EXPECT_EQ(cv::norm(from_memory->pixels, expected, cv::NORM_INF), 0.0);
  }
  EXPECT_FALSE(DecodeJpegBytes({}).has_value());
  // Input that is empty or stops after four bytes must come back as an empty optional.
  EXPECT_FALSE(DecodeJpegBytes({0xFF, 0xD8, 0xFF, 0xE0}).has_value());
}

}  // namespace
