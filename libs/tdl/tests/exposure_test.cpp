// The camera's exposure on the virtual camera, through the exposure functions: its range, value and
// mode, and the brightness of the frames the camera delivers.
#include "error_codes.h"
#include "virtual_camera_folder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <string_view>
#include <vector>

using namespace tdl::testing;

namespace {

constexpr int kCameraControlModel = 1;

struct Frame {
  double mean = 0;  // of the grey levels, 0..255 (YUY2: its luma above the black level 16)
  size_t digest = 0;
};

double mean_of(int format, const uint8_t* data, int length) {
  if (format == 1) {
    double sum = 0;
    for (int i = 0; i < length; i += 2) sum += data[i] - 16;
    return sum / (length / 2);
  }
  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  tjDecompressHeader3(decoder, data, (unsigned long)length, &width, &height, &subsampling, &colorspace);
  std::vector<unsigned char> grey(size_t(width) * size_t(height));
  const bool decoded =
      tjDecompress2(decoder, data, (unsigned long)length, grey.data(), width, 0, height, TJPF_GRAY, 0) == 0;
  tjDestroy(decoder);
  return decoded ? std::accumulate(grey.begin(), grey.end(), 0.0) / double(grey.size()) : -1;
}

// The brightness of each delivered frame, for waiting on the frames after a setting.
class BrightnessRecorder {
 public:
  static void callback(int format, int, int, int64_t, const uint8_t* data, int length, void* user) {
    auto* self = static_cast<BrightnessRecorder*>(user);
    const Frame frame{mean_of(format, data, length),
                      std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size_t(length)})};
    std::lock_guard lock(self->mutex_);
    self->frames_.push_back(frame);
    self->arrived_.notify_all();
  }

  // The second frame to arrive from now: the first may have been made before a setting that was just
  // changed.
  Frame after_setting() {
    std::unique_lock lock(mutex_);
    const size_t wanted = frames_.size() + 2;
    EXPECT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= wanted; }));
    return frames_.size() >= wanted ? frames_[wanted - 1] : Frame{};
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Frame> frames_;
};

}  // namespace

// The camera shows its drawn page (white paper, grey lines, a dark desk): a manual exposure makes
// the frames lighter or darker in proportion to the automatic exposure, the automatic one gives the
// pictures back byte for byte, and a value outside the range is refused and changes nothing.
TEST(TdlExposure, ManualExposureScalesTheFramesAndAutomaticGivesThemBack) {
  const struct {
    int format;
    const char* script;
  } cameras[] = {{0, "rate 50\nmjpg 640x480\n"}, {1, "rate 50\nmjpg 640x480\nyuy2 640x480\n"}};
  for (const auto& camera : cameras) {
    SCOPED_TRACE(camera.format);
    VirtualCameraFolder folder(camera.script);
    StartedHandle device;
    BrightnessRecorder frames;
    TDL_FORMAT format{camera.format, 640, 480, 0};
    ASSERT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, BrightnessRecorder::callback, nullptr,
                               &frames),
              0);
    ASSERT_EQ(TDL_StartPreview(device.handle), 0);

    int min = 0, max = 0, value = 0;
    ASSERT_EQ(TDL_GetExposureRange(device.handle, kCameraControlModel, &min, &max), 0);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 5000);
    ASSERT_EQ(TDL_GetExposureValue(device.handle, kCameraControlModel, &value), 0);
    EXPECT_EQ(value, 156);
    const Frame automatic = frames.after_setting();
    ASSERT_GT(automatic.mean, 60);
    ASSERT_LT(automatic.mean, 200);

    // The automatic exposure set by hand changes nothing.
    ASSERT_EQ(TDL_SetManualExposure(device.handle, kCameraControlModel, 156), 0);
    EXPECT_EQ(frames.after_setting().digest, automatic.digest);

    ASSERT_EQ(TDL_SetManualExposure(device.handle, kCameraControlModel, 78), 0);
    ASSERT_EQ(TDL_GetExposureValue(device.handle, kCameraControlModel, &value), 0);
    EXPECT_EQ(value, 78);
    EXPECT_NEAR(frames.after_setting().mean, automatic.mean / 2, 3);

    // Twice the light: the paper cannot get whiter than white, the desk and the lines do lighten.
    ASSERT_EQ(TDL_SetManualExposure(device.handle, kCameraControlModel, 312), 0);
    const double lighter = frames.after_setting().mean;
    EXPECT_GT(lighter, automatic.mean * 1.15);
    EXPECT_LT(lighter, automatic.mean * 2);

    for (int outside : {0, -5, 5001}) {
      EXPECT_EQ(TDL_SetManualExposure(device.handle, kCameraControlModel, outside), TDL_ERROR_SET_PROPERTY) << outside;
    }
    ASSERT_EQ(TDL_GetExposureValue(device.handle, kCameraControlModel, &value), 0);
    EXPECT_EQ(value, 312);
    EXPECT_NEAR(frames.after_setting().mean, lighter, 1);

    ASSERT_EQ(TDL_SetAutoExposure(device.handle, kCameraControlModel), 0);
    ASSERT_EQ(TDL_GetExposureValue(device.handle, kCameraControlModel, &value), 0);
    EXPECT_EQ(value, 156);
    EXPECT_EQ(frames.after_setting().digest, automatic.digest);

    TDL_StopPreview(device.handle);
    TDL_CloseDevice(device.handle);
  }
}

// The camera keeps its exposure while it stays plugged in, as a real one does: a handle that opens
// it later sees the darker frames until automatic exposure is chosen again.
TEST(TdlExposure, TheExposureOutlivesTheHandleThatSetIt) {
  VirtualCameraFolder folder("rate 50\nmjpg 640x480\n");
  double automatic = 0;
  for (int open = 0; open < 2; ++open) {
    StartedHandle device;
    BrightnessRecorder frames;
    TDL_FORMAT format{0, 640, 480, 0};
    ASSERT_EQ(TDL_OpenDeviceEx(device.handle, nullptr, 0, virtual_key, &format, BrightnessRecorder::callback, nullptr,
                               &frames),
              0);
    ASSERT_EQ(TDL_StartPreview(device.handle), 0);
    if (open == 0) {
      automatic = frames.after_setting().mean;
      ASSERT_EQ(TDL_SetManualExposure(device.handle, kCameraControlModel, 39), 0);
    } else {
      EXPECT_NEAR(frames.after_setting().mean, automatic / 4, 3);
      int value = 0;
      ASSERT_EQ(TDL_GetExposureValue(device.handle, kCameraControlModel, &value), 0);
      EXPECT_EQ(value, 39);
    }
    TDL_StopPreview(device.handle);
    TDL_CloseDevice(device.handle);
  }
}
