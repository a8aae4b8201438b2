// The order in which the image exports check their arguments, and the code each check gives.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

#include <functional>

using namespace til_test;

namespace {

// Calls the image exports with bad arguments and checks the code returned and that the output
// pointer keeps its value. Tables of cases go through expect_refused; a case with two faults at
// once pins the order of the checks, because the code of the earlier check must win. The last test
// covers a handle that was created but not started, where some calls succeed without giving an
// image. The address below is only compared, never dereferenced.
unsigned char* const untouched = reinterpret_cast<unsigned char*>(0x1234);

// call gets the handle and the address of dst, but a case may ignore either to pass its own NULL.
// std::function lets capturing and plain lambdas share one table.
struct Case {
  const char* name;
  std::function<int(TIL_HANDLE, unsigned char**)> call;
  int code;
};

// Runs each case with dst holding a marker, which a refused call must leave alone.
void expect_refused(TIL_HANDLE handle, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The marker is set again for each case, so a call that overwrites dst fails its own case and
    // not the ones after it.
    unsigned char* dst = untouched;
    EXPECT_EQ(c.call(handle, &dst), c.code) << c.name;
    EXPECT_EQ(dst, untouched) << c.name;
  }
}

// Large enough for the small images used here: 8 x 4 at 24 bits, for example, takes 4 rows of 24
// bytes.
const std::vector<uint8_t> pixels(4096, 128);
const unsigned char* const src = pixels.data();

}  // namespace

// Three rows carry two or more faults. The NULL handle comes with zero width and a NULL source,
// the negative height with a NULL source, and the YUY2 NULL source with format 99; they fix the
// order handle, size, pointer, format.
TEST(ArgumentChecks, ConversionsCheckHandleSizesPointersThenFormats) {
  const Handle handle = started_handle();
  // Both planes may share this array because the NV12 cases are expected to be refused before a
  // pixel is written.
  uint8_t plane[64];
  unsigned char* const planes[2] = {plane, plane};
  const int strides[2] = {8, 8};
  // Only the luma stride is wrong, 3 bytes for a width of 4, so the refusal cannot come from the
  // chroma stride.
  const int tight[2] = {3, 8};
  // The 100000 x 100000 case needs at least 10,000,000,000 bytes, above INT_MAX. It has to be
  // refused from its size alone, since src holds only 4096 bytes.
  expect_refused(
      handle.get(),
      {
          {"NULL handle first", [](TIL_HANDLE, unsigned char** d) { return TIL_RGB_To_BGR(nullptr, 0, 1, nullptr, d); },
           TIL_ERROR_INVALID_HANDLE},
          {"zero width", [](TIL_HANDLE h, unsigned char** d) { return TIL_RGB_To_BGR(h, 0, 1, src, d); },
           TIL_ERROR_INVALID_SIZE},
          {"negative height before NULL source",
           [](TIL_HANDLE h, unsigned char** d) { return TIL_BGR_To_GRAY(h, 1, -1, nullptr, d); },
           TIL_ERROR_INVALID_SIZE},
          {"image larger than one block",
           [](TIL_HANDLE h, unsigned char** d) { return TIL_GRAY_To_RGB(h, 100000, 100000, src, d); },
           TIL_ERROR_INVALID_SIZE},
          {"NULL source", [](TIL_HANDLE h, unsigned char** d) { return TIL_BW_To_GRAY(h, 4, 4, nullptr, d); },
           TIL_ERROR_NULL_POINTER},
          {"NULL output", [](TIL_HANDLE h, unsigned char**) { return TIL_RGB_To_RGBA(h, 4, 4, src, nullptr); },
           TIL_ERROR_NULL_POINTER},
          {"zero source step", [](TIL_HANDLE h, unsigned char** d) { return TIL_RGBA_To_RGB(h, 4, 4, 0, src, d); },
           TIL_ERROR_INVALID_SIZE},
          {"YUY2 to GRAY",
           [](TIL_HANDLE h, unsigned char** d) { return TIL_YUY2_To_DIB(h, 4, 4, src, TIL_DIB_GRAY, d); },
           TIL_ERROR_INVALID_DIB_FORMAT},
          {"YUY2 NULL source", [](TIL_HANDLE h, unsigned char** d) { return TIL_YUY2_To_DIB(h, 4, 4, nullptr, 99, d); },
           TIL_ERROR_NULL_POINTER},
          {"NV12 NULL strides",
           [&](TIL_HANDLE h, unsigned char**) { return TIL_DIB_To_NV12(h, TIL_DIB_RGB, 4, 4, src, planes, nullptr); },
           TIL_ERROR_NULL_POINTER},
          {"NV12 from GRAY",
           [&](TIL_HANDLE h, unsigned char**) { return TIL_DIB_To_NV12(h, TIL_DIB_GRAY, 4, 4, src, planes, strides); },
           TIL_ERROR_INVALID_DIB_FORMAT},
          {"NV12 luma stride below the width",
           [&](TIL_HANDLE h, unsigned char**) { return TIL_DIB_To_NV12(h, TIL_DIB_BGR, 4, 4, src, planes, tight); },
           TIL_ERROR_INVALID_SIZE},
      });
}

// The order is pinned by double faults again: angle 45 with a NULL source gives the angle code,
// format 99 with a NULL source the pointer code, and a threshold of zero width with NULL data the
// size code.
TEST(ArgumentChecks, GeometryChecksHandleSizesAngleClipPointersThenFormats) {
  const Handle handle = started_handle();
  int out_width = 0;
  int out_height = 0;
  auto rotate = [&](int format, int angle, const unsigned char* source) {
    // format, angle and source are copied because they are parameters of rotate and are gone when
    // the returned lambda runs. The two output sizes belong to the test and can be captured by
    // reference.
    return [=, &out_width, &out_height](TIL_HANDLE h, unsigned char** d) {
      return TIL_DIB_ROTATE(h, format, 4, 4, source, angle, &out_width, &out_height, d);
    };
  };
  // Clips from an image 8 pixels wide and 4 high, so x + w may reach 8 and y + h may reach 4.
  auto clip = [](int bits, int x, int y, int w, int h) {
    return [=](TIL_HANDLE handle, unsigned char** d) { return TIL_DIB_CLIP(handle, bits, 8, 4, src, x, y, w, h, d); };
  };
  std::vector<uint8_t> target(64, 0);
  // Pastes a 2 x 2 source into a 4 x 4 target; x = 4 is therefore the first column outside it.
  auto paste = [&](int format, int x, int y) {
    return [&, format, x, y](TIL_HANDLE h, unsigned char**) {
      return TIL_DIB_PASTE(h, format, 4, 4, target.data(), x, y, 2, 2, src);
    };
  };
  // The first clip row ends at 5 + 4 = 9, one past the width of 8. The one at x = 8 starts outside
  // the image, even though it is a single pixel.
  expect_refused(
      handle.get(),
      {
          {"scale NULL handle",
           [](TIL_HANDLE, unsigned char** d) { return TIL_RGB_SCALE(nullptr, 4, 4, src, 2, 2, d); },
           TIL_ERROR_INVALID_HANDLE},
          {"scale to zero width", [](TIL_HANDLE h, unsigned char** d) { return TIL_RGB_SCALE(h, 4, 4, src, 0, 2, d); },
           TIL_ERROR_INVALID_SIZE},
          {"scale from zero height",
           [](TIL_HANDLE h, unsigned char** d) { return TIL_GRAY_AA_SCALE(h, 4, 0, src, 2, 2, d); },
           TIL_ERROR_INVALID_SIZE},
          {"scale NULL source", [](TIL_HANDLE h, unsigned char** d) { return TIL_BW_SCALE(h, 4, 4, nullptr, 2, 2, d); },
           TIL_ERROR_NULL_POINTER},
          {"rotate by 45", rotate(TIL_DIB_RGB, 45, nullptr), TIL_ERROR_ROTATE_ANGLE},
          {"rotate by 360", rotate(TIL_DIB_RGB, 360, src), TIL_ERROR_ROTATE_ANGLE},
          {"rotate NULL source", rotate(99, 90, nullptr), TIL_ERROR_NULL_POINTER},
          {"rotate format 8", rotate(8, 90, src), TIL_ERROR_INVALID_DIB_FORMAT},
          {"rotate format -1", rotate(-1, 90, src), TIL_ERROR_INVALID_DIB_FORMAT},
          {"threshold NULL data",
           [](TIL_HANDLE h, unsigned char**) { return TIL_GRAY_Thresh_Binary(h, 9, 4, 4, nullptr); },
           TIL_ERROR_NULL_POINTER},
          {"threshold zero width",
           [](TIL_HANDLE h, unsigned char**) { return TIL_GRAY_Thresh_Binary(h, 9, 0, 4, nullptr); },
           TIL_ERROR_INVALID_SIZE},
          {"clip one pixel past the right edge", clip(24, 5, 0, 4, 4), TIL_ERROR_INVALID_SIZE},
          {"clip at x = width", clip(24, 8, 0, 1, 1), TIL_ERROR_INVALID_SIZE},
          {"clip at negative y", clip(24, 0, -1, 1, 1), TIL_ERROR_INVALID_SIZE},
          {"clip of 12 bits a pixel", clip(12, 0, 0, 1, 1), TIL_ERROR_INVALID_DIB_FORMAT},
          {"paste RGBA", paste(TIL_DIB_RGBA, 0, 0), TIL_ERROR_INVALID_DIB_FORMAT},
          {"paste at x = width", paste(TIL_DIB_GRAY, 4, 0), TIL_ERROR_INVALID_SIZE},
          {"paste NULL handle",
           [](TIL_HANDLE, unsigned char**) { return TIL_DIB_PASTE(nullptr, 6, 4, 4, nullptr, 0, 0, 1, 1, src); },
           TIL_ERROR_INVALID_HANDLE},
      });

  unsigned char* raw = nullptr;
  // The accepted neighbour of the refused clip above: 4 + 4 = 8 equals the width exactly.
  EXPECT_EQ(TIL_DIB_CLIP(handle.get(), 24, 8, 4, src, 4, 0, 4, 4, &raw), 0) << "a clip reaching the right edge";
  TUL_Free(raw);
}

// Steps that depend on the back end return 0 here but set the output to NULL, so a caller cannot
// take code 0 alone as proof of an image.
TEST(ArgumentChecks, NeverStartedHandleRunsOnlyStepsWithoutBackEndChoice) {
  const Handle never_started{TIL_Create()};
  // Starting from the marker shows that the NULL found after the first call was written by that
  // call.
  unsigned char* dst = untouched;
  EXPECT_EQ(TIL_RGB_To_GRAY(never_started.get(), 4, 4, src, &dst), 0);
  EXPECT_EQ(dst, nullptr);
  EXPECT_EQ(TIL_RGB_SCALE(never_started.get(), 4, 4, src, 2, 2, &dst), 0);
  EXPECT_EQ(dst, nullptr);
  // BGR to gray needs no back end choice, so it yields a real block even on this handle, and the
  // test has to free it.
  EXPECT_EQ(TIL_BGR_To_GRAY(never_started.get(), 4, 4, src, &dst), 0);
  EXPECT_NE(dst, nullptr);
  TUL_Free(dst);
}
