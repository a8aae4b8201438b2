// The V4L2 back end against recorded devices: enumeration, formats, controls, extension units, streaming.
#include "fake_v4l2.h"

#include "device_list.h"
#include "error_codes.h"
#include "v4l2/camera.h"
#include "v4l2/controls.h"
#include "v4l2/descriptors.h"

#include <tul/tul.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tdl;
using namespace tdl::testing;
using namespace std::chrono_literals;

namespace {

using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;

FakeNode documentCamera() {
  FakeNode node;
  node.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {2592, 1944}}},
                  {V4L2_PIX_FMT_MJPEG, {{1920, 1080}, {1280, 720}, {1920, 1200}, {1920, 1080}}}};
  node.current = {};
  node.current.pixelformat = V4L2_PIX_FMT_MJPEG;
  node.current.width = 1920;
  node.current.height = 1080;
  node.units = {firmwareUnitId, controllerUnitId};
  return node;
}

v4l2_queryctrl control(uint32_t id, int minimum, int maximum, int defaultValue,
                       uint32_t type = V4L2_CTRL_TYPE_INTEGER) {
  v4l2_queryctrl query{};
  query.id = id;
  query.type = type;
  query.minimum = minimum;
  query.maximum = maximum;
  query.step = 1;
  query.default_value = defaultValue;
  return query;
}

std::unique_ptr<Camera> bindFirst(FakeIo& io) {
  auto cameras = v4l2::V4l2Source(io).cameras();
  EXPECT_FALSE(cameras.empty());
  std::unique_ptr<Camera> camera;
  if (!cameras.empty()) {
    EXPECT_EQ(cameras.front().bind(camera), 0);
  }
  return camera;
}

}  // namespace

TEST(TdlV4l2Descriptors, VendorUnitsAreFoundByTheirGuids) {
  auto function = v4l2::parseVideoFunction(uvcDescriptors({}), 0);
  ASSERT_TRUE(function);
  EXPECT_EQ(function->unitId(v4l2::firmwareUnitGuid), firmwareUnitId);
  EXPECT_EQ(function->unitId(v4l2::controllerUnitGuid), controllerUnitId);
  EXPECT_FALSE(function->hasStillPin);

  auto withoutController = v4l2::parseVideoFunction(uvcDescriptors({true, false}), 0);
  ASSERT_TRUE(withoutController);
  EXPECT_FALSE(withoutController->unitId(v4l2::controllerUnitGuid));
  // The streaming interface is not a video control interface.
  EXPECT_FALSE(v4l2::parseVideoFunction(uvcDescriptors({}), 1));
}

TEST(TdlV4l2Descriptors, StillPinFromTheStreamingInterface) {
  EXPECT_TRUE(v4l2::parseVideoFunction(uvcDescriptors({true, true, 2, false}), 0)->hasStillPin);
  EXPECT_TRUE(v4l2::parseVideoFunction(uvcDescriptors({true, true, 0, true}), 0)->hasStillPin);
}

TEST(TdlV4l2Descriptors, CutOrCorruptDescriptorsNeverReadPastTheEnd) {
  std::string whole = uvcDescriptors({});
  for (size_t length = 0; length < whole.size(); ++length)
    v4l2::parseVideoFunction(std::string_view(whole).substr(0, length), 0);
  std::string corrupt = whole;
  corrupt[27] = char(0xFF);  // a length running past the end
  v4l2::parseVideoFunction(corrupt, 0);
  corrupt[27] = 0;  // a zero length
  v4l2::parseVideoFunction(corrupt, 0);
}

TEST(TdlV4l2Enumerate, CaptureNodesGetNamesAndDevicePaths) {
  FakeIo io;
  io.addUsbCamera(0, documentCamera(), "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  FakeNode metadata;
  metadata.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  io.addUsbCamera(1, metadata, "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  FakeNode other = documentCamera();
  other.card = "Second Camera";
  io.addUsbCamera(2, other, "046d", "0825", "", uvcDescriptors({}), 2);
  FakeNode capture = documentCamera();
  capture.card = "PCI capture";
  io.addPlainNode(10, capture);

  auto cameras = v4l2::V4l2Source(io).cameras();
  ASSERT_EQ(cameras.size(), 3u);
  EXPECT_EQ(cameras[0].friendlyName, u"USB Document Camera");
  EXPECT_EQ(cameras[0].devicePath,
            u"\\\\?\\USB#VID_1BCF&PID_2C9A&MI_00#SN0001#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
  // Without a serial number the bus and port stand for the instance.
  EXPECT_EQ(cameras[1].devicePath,
            u"\\\\?\\USB#VID_046D&PID_0825&MI_02#3-2.1#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
  EXPECT_EQ(cameras[2].friendlyName, u"PCI capture");
  EXPECT_EQ(cameras[2].devicePath, u"\\\\?\\V4L2#VIDEO10#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
}

TEST(TdlV4l2Enumerate, DeviceListKeepsMjpgSizesOnce) {
  FakeIo io;
  io.addUsbCamera(0, documentCamera(), "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  FakeNode yuy2Only = documentCamera();
  yuy2Only.formats.pop_back();
  io.addUsbCamera(1, yuy2Only, "1bcf", "2c9b", "sn0002", uvcDescriptors({}));

  int count = 0;
  TDL_DEVICE* list = nullptr;
  ASSERT_EQ(makeVideoList(nullptr, v4l2::V4l2Source(io).cameras(), count, list), 0);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(list[0].resolutionCount, 3);
  EXPECT_EQ(list[0].resolutions[0].width, 1920);
  EXPECT_EQ(list[0].resolutions[0].height, 1200);
  EXPECT_EQ(list[0].resolutions[1].height, 1080);
  EXPECT_EQ(list[0].resolutions[2].width, 1280);
  TUL_Free(list[0].resolutions);
  TUL_Free(list);
}

TEST(TdlV4l2Enumerate, ListResults) {
  int count = -1;
  TDL_DEVICE* list = nullptr;
  EXPECT_EQ(makeVideoList(nullptr, {}, count, list), TDL_ERROR_NO_DEVICES);

  FakeIo io;
  FakeNode yuy2Only = documentCamera();
  yuy2Only.formats.pop_back();
  io.addUsbCamera(0, yuy2Only, "1bcf", "2c9b", "sn0002", uvcDescriptors({}));
  EXPECT_EQ(makeVideoList(nullptr, v4l2::V4l2Source(io).cameras(), count, list), TDL_ERROR_GENERAL);
  EXPECT_EQ(list, nullptr);

  // A name longer than an entry holds is cut to 63 characters.
  FakeIo longName;
  FakeNode camera = documentCamera();
  camera.card = std::string(31, 'n');
  longName.addUsbCamera(0, camera, "1bcf", "2c9a", "", uvcDescriptors({}));
  auto cameras = v4l2::V4l2Source(longName).cameras();
  cameras[0].friendlyName += std::u16string(40, u'm');
  ASSERT_EQ(makeVideoList(nullptr, cameras, count, list), 0);
  EXPECT_EQ(std::u16string(list[0].friendlyName).size(), 63u);
  TUL_Free(list[0].resolutions);
  TUL_Free(list);
}

TEST(TdlV4l2Formats, ModesAreSetAndReadBack) {
  FakeIo io;
  io.addUsbCamera(0, documentCamera(), "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  auto camera = bindFirst(io);
  ASSERT_TRUE(camera);
  VideoMode mode;
  ASSERT_EQ(camera->getMode(mode), 0);
  EXPECT_EQ(mode.fourcc, fourccMjpg);
  EXPECT_EQ(mode.frameTime, 333333);
  ASSERT_EQ(camera->setMode({fourccYuy2, 2592, 1944, 0}), 0);
  ASSERT_EQ(camera->getMode(mode), 0);
  EXPECT_EQ(mode.fourcc, fourccYuy2);
  EXPECT_EQ(mode.width, 2592);
  // The driver answers an unknown size with one of its own: the request failed.
  EXPECT_EQ(camera->setMode({fourccMjpg, 1000, 1000, 0}), EINVAL);
}

TEST(TdlV4l2Controls, PropertiesMapToV4l2Controls) {
  struct Case {
    ControlGroup group;
    int property;
    uint32_t id;
  };
  const Case cases[] = {
      {ControlGroup::camera, 0, V4L2_CID_PAN_ABSOLUTE},
      {ControlGroup::camera, 3, V4L2_CID_ZOOM_ABSOLUTE},
      {ControlGroup::camera, 4, V4L2_CID_EXPOSURE_ABSOLUTE},
      {ControlGroup::camera, 6, V4L2_CID_FOCUS_ABSOLUTE},
      {ControlGroup::amplifier, 0, V4L2_CID_BRIGHTNESS},
      {ControlGroup::amplifier, 1, V4L2_CID_CONTRAST},
      {ControlGroup::amplifier, 7, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
      {ControlGroup::amplifier, 8, V4L2_CID_BACKLIGHT_COMPENSATION},
      {ControlGroup::amplifier, 9, V4L2_CID_GAIN},
  };
  for (const Case& test : cases)
    EXPECT_EQ(v4l2::mapControl(test.group, test.property)->valueId, test.id) << test.property;
  EXPECT_FALSE(v4l2::mapControl(ControlGroup::camera, 2));
  EXPECT_FALSE(v4l2::mapControl(ControlGroup::amplifier, 6));
  EXPECT_FALSE(v4l2::mapControl(ControlGroup::amplifier, 10));
}

TEST(TdlV4l2Controls, AutomaticAndManualModes) {
  FakeIo io;
  FakeNode node = documentCamera();
  node.controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {control(V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, 250), 250};
  node.controls[V4L2_CID_EXPOSURE_AUTO] = {control(V4L2_CID_EXPOSURE_AUTO, 0, 3, 3, V4L2_CTRL_TYPE_MENU), 3};
  node.controls[V4L2_CID_BRIGHTNESS] = {control(V4L2_CID_BRIGHTNESS, -64, 64, 0), 5};
  // Full auto is not on this camera's exposure menu; aperture priority is.
  node.refusedValues = {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO}};
  io.addUsbCamera(0, node, "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  auto camera = bindFirst(io);
  ASSERT_TRUE(camera);

  ControlRange range;
  ASSERT_EQ(camera->getRange(ControlGroup::camera, 4, range), 0);
  EXPECT_EQ(range.minimum, 3);
  EXPECT_EQ(range.maximum, 2047);
  EXPECT_EQ(range.defaultValue, 250);
  EXPECT_EQ(range.flags, controlAuto | controlManual);
  int value = 0;
  int flags = 0;
  ASSERT_EQ(camera->getControl(ControlGroup::camera, 4, value, flags), 0);
  EXPECT_EQ(flags, controlAuto);

  // Manual: the camera leaves automatic mode first, then takes the value.
  ASSERT_EQ(camera->setControl(ControlGroup::camera, 4, 1000, controlManual), 0);
  auto& writes = io.node(0).controlWrites;
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], std::make_pair(uint32_t(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL)));
  EXPECT_EQ(writes[1], std::make_pair(uint32_t(V4L2_CID_EXPOSURE_ABSOLUTE), 1000));
  ASSERT_EQ(camera->getControl(ControlGroup::camera, 4, value, flags), 0);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(flags, controlManual);

  ASSERT_EQ(camera->setControl(ControlGroup::camera, 4, 0, controlAuto), 0);
  EXPECT_EQ(writes.back(), std::make_pair(uint32_t(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY)));

  // Brightness has no automatic switch: "automatic" writes the value given and the mode reads manual.
  ASSERT_EQ(camera->getRange(ControlGroup::amplifier, 0, range), 0);
  EXPECT_EQ(range.flags, controlManual);
  ASSERT_EQ(camera->setControl(ControlGroup::amplifier, 0, 0, controlAuto), 0);
  ASSERT_EQ(camera->getControl(ControlGroup::amplifier, 0, value, flags), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(flags, controlManual);

  EXPECT_EQ(camera->getRange(ControlGroup::camera, 6, range), ENOTSUP);
}

TEST(TdlV4l2ExtensionUnit, RequestsGoToTheUnitOfTheGuidAtTheControlLength) {
  FakeIo io;
  FakeNode node = documentCamera();
  node.xuLengths = {{{firmwareUnitId, 15}, 256}, {{firmwareUnitId, 17}, 4}, {{controllerUnitId, 1}, 4}};
  node.xuReply = [](int unit, int selector, uint8_t* data, int size) {
    if (unit == firmwareUnitId && selector == 17) {
      static constexpr uint8_t kReply[] = {0x7A, 0x20, 0x01, 0xA7};
      std::copy_n(kReply, std::min<int>(size, sizeof kReply), data);
    }
  };
  io.addUsbCamera(0, node, "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  auto camera = bindFirst(io);
  ASSERT_TRUE(camera);

  // The host writes six bytes of a 256-byte control: the rest goes out as zeros.
  uint8_t exposure[6] = {0x7A, 0x30, 0xB9, 0xB8, 0x0B, 0xA7};
  ASSERT_EQ(camera->vendorRequest(VendorUnit::firmware, true, 15, exposure, 6), 0);
  uint8_t button[8] = {};
  ASSERT_EQ(camera->vendorRequest(VendorUnit::firmware, false, 17, button, 8), 0);
  EXPECT_EQ(button[2], 0x01);
  EXPECT_EQ(button[4], 0x00);
  uint8_t address[4] = {0x05, 0x10, 0x00, 0xFF};
  ASSERT_EQ(camera->vendorRequest(VendorUnit::controller, true, 1, address, 4), 0);

  auto& requests = io.node(0).xuRequests;
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].unit, firmwareUnitId);
  EXPECT_EQ(requests[0].selector, 15);
  EXPECT_EQ(requests[0].query, UVC_SET_CUR);
  ASSERT_EQ(requests[0].bytes.size(), 256u);
  EXPECT_EQ(std::vector<uint8_t>(requests[0].bytes.begin(), requests[0].bytes.begin() + 7),
            (std::vector<uint8_t>{0x7A, 0x30, 0xB9, 0xB8, 0x0B, 0xA7, 0x00}));
  EXPECT_EQ(requests[1].query, UVC_GET_CUR);
  EXPECT_EQ(requests[2].unit, controllerUnitId);

  // Unknown selector, and a camera without the controller unit.
  EXPECT_EQ(camera->vendorRequest(VendorUnit::firmware, false, 99, button, 4), ENOENT);
  FakeIo bare;
  bare.addUsbCamera(0, documentCamera(), "1bcf", "2c9a", "sn0001", uvcDescriptors({true, false}));
  auto other = bindFirst(bare);
  EXPECT_EQ(other->vendorRequest(VendorUnit::controller, true, 1, address, 4), ENOENT);
}

TEST(TdlV4l2Stream, DriverBuffersReachTheSinkInPlaceAndLossIsReported) {
  FakeIo io;
  FakeNode node = documentCamera();
  node.frames = {"first", "second frame", "third"};
  node.passingErrors = 2;  // an error that passes is no loss
  io.addUsbCamera(0, node, "1bcf", "2c9a", "sn0001", uvcDescriptors({}));
  auto camera = bindFirst(io);
  ASSERT_TRUE(camera);

  std::mutex mutex;
  std::vector<std::string> received;
  std::set<const uint8_t*> addresses;
  std::atomic<int> losses{0};
  ASSERT_EQ(camera->startStream(
                [&](const uint8_t* data, int length) {
                  std::lock_guard lock(mutex);
                  received.emplace_back(reinterpret_cast<const char*>(data), size_t(length));
                  addresses.insert(data);
                },
                [&] { ++losses; }, [] {}),
            0);
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard lock(mutex);
      if (received.size() == 3) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(received, (std::vector<std::string>{"first", "second frame", "third"}));
    std::lock_guard ioLock(io.mutex);
    for (const uint8_t* address : addresses) {
      bool isDriverBuffer = false;
      for (auto& buffer : io.node(0).buffers) isDriverBuffer = isDriverBuffer || address == buffer.data();
      EXPECT_TRUE(isDriverBuffer);
    }
  }
  {
    std::lock_guard lock(io.mutex);
    io.node(0).gone = true;
  }
  for (int i = 0; i < 1000 && losses == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(losses.load(), 1);
  EXPECT_EQ(camera->stopStream(), 0);
  std::lock_guard lock(io.mutex);
  EXPECT_EQ(io.node(0).mapped, 0);
}

TEST(TdlV4l2Stream, StillButtonPressesTriggerStills) {
  FakeIo io;
  FakeNode node = documentCamera();
  node.frames = {"frame"};
  io.addUsbCamera(0, node, "1bcf", "2c9a", "sn0001", uvcDescriptors({true, true, 2, false}));
  io.addButton(0, "event4");
  auto camera = bindFirst(io);
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->hasStillPin());
  std::atomic<int> stills{0};
  ASSERT_EQ(camera->startStream([](const uint8_t*, int) {}, [] {}, [&] { ++stills; }), 0);
  // A press, its auto-repeat and its release make one trigger.
  io.pressButton("event4", 1);
  io.pressButton("event4", 2);
  io.pressButton("event4", 0);
  for (int i = 0; i < 1000 && stills == 0; ++i) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(camera->stopStream(), 0);
  EXPECT_EQ(stills.load(), 1);
}
