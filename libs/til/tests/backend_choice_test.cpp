// Which back end a handle chooses, and that dispatched steps run on it.
#include "conversion_steps.h"
#include "failure.h"
#include "geometry_steps.h"
#include "handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

using namespace til;

namespace {

// Starts contexts with a CPU type and a folder of fake IPP libraries, then checks which back end
// was chosen and where each step ran. Output filled with 0xA5 is the sign of the working fake
// libraries, and the failing ones show which til_error a step raises. StartedHandle ties loading
// and unloading to a scope, while code_of turns a thrown Failure into a code that can be compared.
constexpr int kIntel = 2;
constexpr int kAmd = 1;

// Gives a list of one folder, so "working" becomes fake_ipp_working under FAKE_IPP_DIR and no
// system folder is searched.
std::vector<std::filesystem::path> fake_folder(const char* kind) {
  return {std::filesystem::path(FAKE_IPP_DIR) / (std::string("fake_ipp_") + kind)};
}

// A handle whose back end was chosen with the given folders, unloaded at the end.
struct StartedHandle {
  TIL_CONTEXT context;
  StartedHandle(int cpu_type, const std::vector<std::filesystem::path>& folders) {
    start_up(context, cpu_type, folders);
  }
  // IppLibrary has no destructor of its own, so the modules are released here, also when an ASSERT
  // leaves the test early.
  ~StartedHandle() { unload_ipp(context.ipp); }
};

// Compares pixel bytes only and skips the row padding: a 3 x 2 image of 24 bits has 9 pixel bytes
// in a stride of 12. An empty Dib has no rows and counts as marked.
bool all_marked(const Dib& image) {
  const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.bits) / 8;
  for (int y = 0; y < image.height; ++y)
    if (!std::all_of(image.row(y), image.row(y) + row_bytes, [](uint8_t byte) { return byte == 0xA5; })) return false;
  return true;
}

// Only Failure is caught; another exception passes through to the test framework. A step that does
// not throw gives TIL_ERROR_NONE.
til_error code_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    return static_cast<til_error>(failure.code);
  }
  return TIL_ERROR_NONE;
}

const std::vector<uint8_t> pixels(8 * 4 * 4, 90);  // room for any 4 x 4 source

}  // namespace

TEST(BackendChoice, AcceleratedLibrariesAreUsedOnlyOnIntelAndOnlyWhenComplete) {
  struct Case {
    int cpu_type;
    const char* folder;
    int mode;
  };
  for (const Case& c : {Case{kIntel, "working", 1}, Case{kAmd, "working", 0}, Case{0, "working", 0},
                        Case{kIntel, "incomplete", 0}, Case{kIntel, "absent", 0}}) {
    // Built inside the loop, so the libraries of one case are unloaded before the next case
    // starts.
    StartedHandle handle(c.cpu_type, fake_folder(c.folder));
    EXPECT_EQ(handle.context.accMode, c.mode) << c.cpu_type << " " << c.folder;
    EXPECT_EQ(handle.context.ipp.is_loaded(), c.mode == 1) << c.cpu_type << " " << c.folder;
    if (c.mode == 0) {
      // is_loaded is already false when one of its three conditions fails, so the module handle is
      // checked by itself.
      EXPECT_EQ(handle.context.ipp.ippi_module, nullptr) << "libraries of a refused back end stay unloaded";
    }
  }
}

// One library object goes through all the attempts, which also shows that a failed load does not
// block a later one.
TEST(BackendChoice, LoaderReportsWhatWasMissing) {
  IppLibrary library;
  EXPECT_EQ(load_ipp(library, fake_folder("incomplete")), TIL_ERROR_IPP_FUNCTION_ADDRESS);
  EXPECT_EQ(library.ippcc_module, nullptr);
  EXPECT_EQ(load_ipp(library, fake_folder("absent")), TIL_ERROR_LOAD_IPP);
  EXPECT_EQ(load_ipp(library, fake_folder("working")), TIL_ERROR_NONE);
  EXPECT_TRUE(library.is_loaded());
  unload_ipp(library);
  EXPECT_FALSE(library.is_loaded());
}

TEST(BackendChoice, DispatchedStepsRunOnTheChosenBackEndOthersStayGeneric) {
  StartedHandle handle(kIntel, fake_folder("working"));
  const TIL_CONTEXT& context = handle.context;
  EXPECT_TRUE(all_marked(rgb_to_gray(context, pixels.data(), 4, 4)));
  EXPECT_TRUE(all_marked(gray_to_24(context, pixels.data(), 4, 4)));
  EXPECT_TRUE(all_marked(drop_fourth_byte(context, pixels.data(), 4, 4, 16)));
  EXPECT_TRUE(all_marked(yuy2_to_24(context, pixels.data(), 4, 4, TIL_DIB_BGR)));
  // The result of 3 x 2 differs in size from the source, so its rows carry padding.
  EXPECT_TRUE(all_marked(scale_image(context, ScaleKind::antialiased, dib_view(pixels.data(), 4, 4, 24), 24, 3, 2)));

  // These overloads take no context and so cannot reach the loaded libraries. The source bytes are
  // all 90, while the mark 0xA5 is 165.
  EXPECT_FALSE(all_marked(bgr_to_gray(pixels.data(), 4, 4)));
  EXPECT_FALSE(all_marked(gray_to_24(pixels.data(), 4, 4)));
}

TEST(BackendChoice, AcceleratedFailuresGiveTheirStepsCodes) {
  StartedHandle handle(kIntel, fake_folder("failing"));
  const TIL_CONTEXT& context = handle.context;
  // On the generic back end the codes below would mean nothing, so the test stops here if the
  // libraries were not accepted.
  ASSERT_EQ(context.accMode, 1);
  const uint8_t* src = pixels.data();
  uint8_t luma[16];
  // NV12 chroma for 4 x 4 pixels is 2 rows of 4 bytes.
  uint8_t chroma[8];
  uint8_t* const planes[2] = {luma, chroma};
  const int strides[2] = {4, 4};
  auto scale = [&](ScaleKind kind, int bits) {
    return [=, &context] { scale_image(context, kind, dib_view(src, 4, 4, bits), bits, 2, 2); };
  };
  struct Case {
    const char* name;
    std::function<void()> step;
    til_error code;
  };
  // The scale rows expect the code of the final resize call, so the size and init calls before it
  // must succeed. Antialiased 32-bit has no row because ipp_resize runs that depth linear.
  const Case cases[] = {
      {"NV12 from RGB", [&] { dib_to_nv12(context, TIL_DIB_RGB, src, 4, 4, planes, strides); }, TIL_ERROR_RGB_TO_YCBCR},
      {"NV12 from BGR", [&] { dib_to_nv12(context, TIL_DIB_BGR, src, 4, 4, planes, strides); }, TIL_ERROR_BGR_TO_YCBCR},
      {"YUY2 to RGB", [&] { yuy2_to_24(context, src, 4, 4, TIL_DIB_RGB); }, TIL_ERROR_YCBCR422_TO_RGB},
      {"YUY2 to BGR", [&] { yuy2_to_24(context, src, 4, 4, TIL_DIB_BGR); }, TIL_ERROR_YCBCR422_TO_BGR},
      {"RGBA to RGB", [&] { drop_fourth_byte(context, src, 4, 4, 16); }, TIL_ERROR_RGBA_TO_RGB},
      {"GRAY to RGB", [&] { gray_to_24(context, src, 4, 4); }, TIL_ERROR_GRAY_TO_RGB},
      {"RGB to GRAY", [&] { rgb_to_gray(context, src, 4, 4); }, TIL_ERROR_RGB_TO_GRAY},
      {"Otsu", [&] { pack_otsu(context, src, 4, 4); }, TIL_ERROR_OTSU_THRESHOLD},
      {"scale GRAY", scale(ScaleKind::linear, 8), TIL_ERROR_RESIZE_LINEAR_GRAY},
      {"scale RGB", scale(ScaleKind::linear, 24), TIL_ERROR_RESIZE_LINEAR_RGB},
      {"scale RGBA", scale(ScaleKind::linear, 32), TIL_ERROR_RESIZE_LINEAR_RGBA},
      {"antialiased GRAY", scale(ScaleKind::antialiased, 8), TIL_ERROR_RESIZE_ANTIALIASING_GRAY},
      {"antialiased RGB", scale(ScaleKind::antialiased, 24), TIL_ERROR_RESIZE_ANTIALIASING_RGB},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.step), c.code) << c.name;
}

TEST(BackendChoice, NeverStartedHandleRunsNoDispatchedStep) {
  TIL_CONTEXT context;
  EXPECT_EQ(backend_of(context), Backend::none);
  // An empty Dib converts to false: the step reports no back end by its result and does not throw.
  EXPECT_FALSE(rgb_to_gray(context, pixels.data(), 4, 4));
  EXPECT_FALSE(scale_image(context, ScaleKind::linear, dib_view(pixels.data(), 4, 4, 8), 8, 2, 2));
  EXPECT_TRUE(bgr_to_gray(pixels.data(), 4, 4));
  // Packing still runs, with a threshold of 0.
  const Dib packed = pack_otsu(context, pixels.data(), 4, 4);
  ASSERT_TRUE(packed);
  // Each pixel of 90 lies above the threshold of 0 and sets its bit. Four pixels fill the high
  // half of the byte, and the unused low half stays 0.
  EXPECT_EQ(packed.row(0)[0], 0xF0);

  context.accMode = 1;  // chosen once, but the libraries are gone after TIL_Cleanup
  // The mode alone is not enough: with no entry points loaded the choice falls back to generic,
  // not to none.
  EXPECT_EQ(backend_of(context), Backend::generic);
}
