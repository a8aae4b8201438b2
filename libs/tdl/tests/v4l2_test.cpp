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

// The MJPEG sizes are out of order and hold 1920x1080 twice, so that the device list test can see
// sorting and the removal of duplicates. MJPEG must stay the last format, because other tests drop
// it with pop_back to get a camera with YUYV only.
FakeNode document_camera() {
  FakeNode node;
  node.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {2592, 1944}}},
                  {V4L2_PIX_FMT_MJPEG, {{1920, 1080}, {1280, 720}, {1920, 1200}, {1920, 1080}}}};
  node.current = {};
  node.current.pixelformat = V4L2_PIX_FMT_MJPEG;
  node.current.width = 1920;
  node.current.height = 1080;
  node.units = {kFirmwareUnitId, kControllerUnitId};
  return node;
}

// Describes a control with a step of 1. Switches that are menus, such as automatic exposure, have
// to pass their type.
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

// Returns null when no camera is found or binding leaves none, so callers check the pointer before
// use. The checks are EXPECT because ASSERT can't be used in a function that returns a value.
std::unique_ptr<Camera> bind_first(FakeIo& io) {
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
  // The second argument is the interface number: 0 is the video control interface here and 1 the
  // streaming interface.
  auto function = v4l2::parse_video_function(uvc_descriptors({}), 0);
  ASSERT_TRUE(function);
  EXPECT_EQ(function->unit_id(v4l2::kFirmwareUnitGuid), kFirmwareUnitId);
  EXPECT_EQ(function->unit_id(v4l2::kControllerUnitGuid), kControllerUnitId);
  EXPECT_FALSE(function->has_still_pin);

  // The second flag leaves the controller unit out of the descriptors. The function itself must
  // still parse, and only the lookup of that unit comes back empty.
  auto without_controller = v4l2::parse_video_function(uvc_descriptors({true, false}), 0);
  ASSERT_TRUE(without_controller);
  EXPECT_FALSE(without_controller->unit_id(v4l2::kControllerUnitGuid));
  // The streaming interface is not a video control interface.
  EXPECT_FALSE(v4l2::parse_video_function(uvc_descriptors({}), 1));
}

TEST(TdlV4l2Descriptors, StillPinFromTheStreamingInterface) {
  // Either of the last two settings is enough by itself: the value 2 with the flag off, or 0 with
  // the flag on. The default descriptors, checked in the test above, report no still pin.
  EXPECT_TRUE(v4l2::parse_video_function(uvc_descriptors({true, true, 2, false}), 0)->has_still_pin);
  EXPECT_TRUE(v4l2::parse_video_function(uvc_descriptors({true, true, 0, true}), 0)->has_still_pin);
}

TEST(TdlV4l2Descriptors, CutOrCorruptDescriptorsNeverReadPastTheEnd) {
  std::string whole = uvc_descriptors({});
  // Tries each proper prefix, from the empty one to the one that lacks only the last byte. The
  // results are ignored, since a cut descriptor may or may not parse; the calls just have to
  // return.
  for (size_t length = 0; length < whole.size(); ++length)
    v4l2::parse_video_function(std::string_view(whole).substr(0, length), 0);
  std::string corrupt = whole;
  corrupt[27] = char(0xFF);  // a length running past the end
  v4l2::parse_video_function(corrupt, 0);
  // A walk that advances by the stored length would stand still on a zero, so the parser has to
  // stop there instead of looping.
  corrupt[27] = 0;  // a zero length
  v4l2::parse_video_function(corrupt, 0);
}

TEST(TdlV4l2Enumerate, CaptureNodesGetNamesAndDevicePaths) {
  FakeIo io;
  io.add_usb_camera(0, document_camera(), "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  FakeNode metadata;
  // This node can stream but has no video capture capability, so it must not be listed. That is
  // why four nodes give three cameras and cameras[1] is node 2.
  metadata.device_caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  io.add_usb_camera(1, metadata, "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  FakeNode other = document_camera();
  other.card = "Second Camera";
  // The empty serial number makes the path fall back to the port, and the final 2 is the interface
  // number that shows up as MI_02.
  io.add_usb_camera(2, other, "046d", "0825", "", uvc_descriptors({}), 2);
  FakeNode capture = document_camera();
  capture.card = "PCI capture";
  io.add_plain_node(10, capture);

  auto cameras = v4l2::V4l2Source(io).cameras();
  ASSERT_EQ(cameras.size(), 3u);
  EXPECT_EQ(cameras[0].friendlyName, u"USB Document Camera");
  // The ids and the serial number are turned into upper case: 1bcf becomes 1BCF and sn0001 becomes
  // SN0001.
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
  io.add_usb_camera(0, document_camera(), "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  FakeNode yuy2_only = document_camera();
  // Removes MJPEG, the last format. A camera without MJPG sizes gets no entry, so the count below
  // is 1 although two cameras were added.
  yuy2_only.formats.pop_back();
  io.add_usb_camera(1, yuy2_only, "1bcf", "2c9b", "sn0002", uvc_descriptors({}));

  int count = 0;
  TDL_DEVICE* list = nullptr;
  ASSERT_EQ(make_video_list(nullptr, v4l2::V4l2Source(io).cameras(), count, list), 0);
  ASSERT_EQ(count, 1);
  // Four MJPG sizes shrink to three, because 1920x1080 was there twice. They come out largest
  // first: 1920x1200, 1920x1080, 1280x720.
  ASSERT_EQ(list[0].resolutionCount, 3);
  EXPECT_EQ(list[0].resolutions[0].width, 1920);
  EXPECT_EQ(list[0].resolutions[0].height, 1200);
  EXPECT_EQ(list[0].resolutions[1].height, 1080);
  EXPECT_EQ(list[0].resolutions[2].width, 1280);
  // Each entry owns its own array of resolutions, which has to be freed before the list that holds
  // the pointer.
  TUL_Free(list[0].resolutions);
  TUL_Free(list);
}

TEST(TdlV4l2Enumerate, ListResults) {
  int count = -1;
  TDL_DEVICE* list = nullptr;
  // No camera at all and cameras without MJPG sizes are different errors: the first is
  // TDL_ERROR_NO_DEVICES, the second, below, TDL_ERROR_GENERAL with the list left null.
  EXPECT_EQ(make_video_list(nullptr, {}, count, list), TDL_ERROR_NO_DEVICES);

  FakeIo io;
  FakeNode yuy2_only = document_camera();
  yuy2_only.formats.pop_back();
  io.add_usb_camera(0, yuy2_only, "1bcf", "2c9b", "sn0002", uvc_descriptors({}));
  EXPECT_EQ(make_video_list(nullptr, v4l2::V4l2Source(io).cameras(), count, list), TDL_ERROR_GENERAL);
  EXPECT_EQ(list, nullptr);

  // A name longer than an entry holds is cut to 63 characters.
  FakeIo long_name;
  FakeNode camera = document_camera();
  camera.card = std::string(31, 'n');
  long_name.add_usb_camera(0, camera, "1bcf", "2c9a", "", uvc_descriptors({}));
  auto cameras = v4l2::V4l2Source(long_name).cameras();
  // A V4L2 card name holds at most 31 characters and a terminator, so the longer name is built
  // after enumeration: 31 + 40 = 71 characters.
  cameras[0].friendlyName += std::u16string(40, u'm');
  ASSERT_EQ(make_video_list(nullptr, cameras, count, list), 0);
  // The string is built up to the terminator, so a size of 63 also shows that the cut name is
  // terminated.
  EXPECT_EQ(std::u16string(list[0].friendlyName).size(), 63u);
  TUL_Free(list[0].resolutions);
  TUL_Free(list);
}

TEST(TdlV4l2Formats, ModesAreSetAndReadBack) {
  FakeIo io;
  io.add_usb_camera(0, document_camera(), "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  auto camera = bind_first(io);
  ASSERT_TRUE(camera);
  VideoMode mode;
  ASSERT_EQ(camera->get_mode(mode), 0);
  EXPECT_EQ(mode.fourcc, kFourccMjpg);
  EXPECT_EQ(mode.frame_time, 333333);
  // The size is one that document_camera lists for YUYV. Reading the mode back shows that the
  // device's format really changed.
  ASSERT_EQ(camera->set_mode({kFourccYuy2, 2592, 1944, 0}), 0);
  ASSERT_EQ(camera->get_mode(mode), 0);
  EXPECT_EQ(mode.fourcc, kFourccYuy2);
  EXPECT_EQ(mode.width, 2592);
  // The driver answers an unknown size with one of its own: the request failed.
  EXPECT_EQ(camera->set_mode({kFourccMjpg, 1000, 1000, 0}), EINVAL);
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
    EXPECT_EQ(v4l2::map_control(test.group, test.property)->value_id, test.id) << test.property;
  // A property without a V4L2 control gives an empty result, not an entry with a zero id.
  EXPECT_FALSE(v4l2::map_control(ControlGroup::camera, 2));
  EXPECT_FALSE(v4l2::map_control(ControlGroup::amplifier, 6));
  EXPECT_FALSE(v4l2::map_control(ControlGroup::amplifier, 10));
}

TEST(TdlV4l2Controls, AutomaticAndManualModes) {
  FakeIo io;
  FakeNode node = document_camera();
  node.controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {control(V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, 250), 250};
  // The menu runs from 0 to 3 and starts at 3, which is aperture priority. The camera therefore
  // starts in automatic mode.
  node.controls[V4L2_CID_EXPOSURE_AUTO] = {control(V4L2_CID_EXPOSURE_AUTO, 0, 3, 3, V4L2_CTRL_TYPE_MENU), 3};
  node.controls[V4L2_CID_BRIGHTNESS] = {control(V4L2_CID_BRIGHTNESS, -64, 64, 0), 5};
  // Full auto is not on this camera's exposure menu; aperture priority is.
  node.refused_values = {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO}};
  io.add_usb_camera(0, node, "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  auto camera = bind_first(io);
  ASSERT_TRUE(camera);

  ControlRange range;
  ASSERT_EQ(camera->get_range(ControlGroup::camera, 4, range), 0);
  EXPECT_EQ(range.minimum, 3);
  EXPECT_EQ(range.maximum, 2047);
  EXPECT_EQ(range.defaultValue, 250);
  // Exposure offers both modes because the node has a switch control beside the value control.
  EXPECT_EQ(range.flags, kControlAuto | kControlManual);
  int value = 0;
  int flags = 0;
  ASSERT_EQ(camera->get_control(ControlGroup::camera, 4, value, flags), 0);
  // Aperture priority counts as automatic, although it is not the menu's full automatic entry.
  EXPECT_EQ(flags, kControlAuto);

  // Manual: the camera leaves automatic mode first, then takes the value.
  ASSERT_EQ(camera->set_control(ControlGroup::camera, 4, 1000, kControlManual), 0);
  // This is a reference to the fake's own log, so writes made further down show up in it too.
  auto& writes = io.node(0).control_writes;
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], std::make_pair(uint32_t(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL)));
  EXPECT_EQ(writes[1], std::make_pair(uint32_t(V4L2_CID_EXPOSURE_ABSOLUTE), 1000));
  ASSERT_EQ(camera->get_control(ControlGroup::camera, 4, value, flags), 0);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(flags, kControlManual);

  // The value 0 is below the minimum of 3, yet the call succeeds: in automatic mode it is the
  // switch that matters. Full auto is refused, so the last write must be aperture priority.
  ASSERT_EQ(camera->set_control(ControlGroup::camera, 4, 0, kControlAuto), 0);
  EXPECT_EQ(writes.back(), std::make_pair(uint32_t(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY)));

  // Brightness has no automatic switch: "automatic" writes the value given and the mode reads manual.
  ASSERT_EQ(camera->get_range(ControlGroup::amplifier, 0, range), 0);
  EXPECT_EQ(range.flags, kControlManual);
  ASSERT_EQ(camera->set_control(ControlGroup::amplifier, 0, 0, kControlAuto), 0);
  ASSERT_EQ(camera->get_control(ControlGroup::amplifier, 0, value, flags), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(flags, kControlManual);

  // Property 6 does map to the focus control, but this node has no such control, so the camera
  // reports it as unsupported.
  EXPECT_EQ(camera->get_range(ControlGroup::camera, 6, range), ENOTSUP);
}

TEST(TdlV4l2ExtensionUnit, RequestsGoToTheUnitOfTheGuidAtTheControlLength) {
  FakeIo io;
  FakeNode node = document_camera();
  // Maps a unit and selector to the length of that control. The host's buffers below are shorter
  // than, longer than and equal to these lengths: 6 against 256, 8 against 4, and 4 against 4.
  node.xu_lengths = {{{kFirmwareUnitId, 15}, 256}, {{kFirmwareUnitId, 17}, 4}, {{kControllerUnitId, 1}, 4}};
  node.xu_reply = [](int unit, int selector, uint8_t* data, int size) {
    if (unit == kFirmwareUnitId && selector == 17) {
      static constexpr uint8_t kReply[] = {0x7A, 0x20, 0x01, 0xA7};
      std::copy_n(kReply, std::min<int>(size, sizeof kReply), data);
    }
  };
  io.add_usb_camera(0, node, "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  auto camera = bind_first(io);
  ASSERT_TRUE(camera);

  // The host writes six bytes of a 256-byte control: the rest goes out as zeros.
  uint8_t exposure[6] = {0x7A, 0x30, 0xB9, 0xB8, 0x0B, 0xA7};
  ASSERT_EQ(camera->vendor_request(VendorUnit::firmware, true, 15, exposure, 6), 0);
  // The buffer is longer than the four-byte control. The reply fills bytes 0 to 3, and button[4]
  // has to stay zero.
  uint8_t button[8] = {};
  ASSERT_EQ(camera->vendor_request(VendorUnit::firmware, false, 17, button, 8), 0);
  EXPECT_EQ(button[2], 0x01);
  EXPECT_EQ(button[4], 0x00);
  uint8_t address[4] = {0x05, 0x10, 0x00, 0xFF};
  ASSERT_EQ(camera->vendor_request(VendorUnit::controller, true, 1, address, 4), 0);

  auto& requests = io.node(0).xu_requests;
  // Only the three transfers may appear in this log, in call order, so the indexes below match the
  // calls above.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].unit, kFirmwareUnitId);
  EXPECT_EQ(requests[0].selector, 15);
  EXPECT_EQ(requests[0].query, UVC_SET_CUR);
  ASSERT_EQ(requests[0].bytes.size(), 256u);
  EXPECT_EQ(std::vector<uint8_t>(requests[0].bytes.begin(), requests[0].bytes.begin() + 7),
            (std::vector<uint8_t>{0x7A, 0x30, 0xB9, 0xB8, 0x0B, 0xA7, 0x00}));
  EXPECT_EQ(requests[1].query, UVC_GET_CUR);
  EXPECT_EQ(requests[2].unit, kControllerUnitId);

  // Unknown selector, and a camera without the controller unit.
  EXPECT_EQ(camera->vendor_request(VendorUnit::firmware, false, 99, button, 4), ENOENT);
  FakeIo bare;
  // The fake node still lists the controller unit, but its descriptors don't. The request must
  // fail because units are looked up through the descriptors.
  bare.add_usb_camera(0, document_camera(), "1bcf", "2c9a", "sn0001", uvc_descriptors({true, false}));
  auto other = bind_first(bare);
  EXPECT_EQ(other->vendor_request(VendorUnit::controller, true, 1, address, 4), ENOENT);
}

TEST(TdlV4l2Stream, DriverBuffersReachTheSinkInPlaceAndLossIsReported) {
  FakeIo io;
  FakeNode node = document_camera();
  node.frames = {"first", "second frame", "third"};
  node.passing_errors = 2;  // an error that passes is no loss
  io.add_usb_camera(0, node, "1bcf", "2c9a", "sn0001", uvc_descriptors({}));
  auto camera = bind_first(io);
  ASSERT_TRUE(camera);

  // The sink can run on another thread than the test, so both sides take this mutex before
  // touching received and addresses.
  std::mutex mutex;
  std::vector<std::string> received;
  std::set<const uint8_t*> addresses;
  std::atomic<int> losses{0};
  ASSERT_EQ(camera->start_stream(
                [&](const uint8_t* data, int length) {
                  std::lock_guard lock(mutex);
                  received.emplace_back(reinterpret_cast<const char*>(data), size_t(length));
                  addresses.insert(data);
                },
                [&] { ++losses; }, [] {}),
            0);
  // Waits up to about five seconds (1000 * 5 ms). The inner block gives the mutex back before
  // sleeping, so the sink can add frames meanwhile.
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
    // The fake's buffers are shared with the stream and are read under its own lock. A frame
    // arrived in place if its address is the start of one of these buffers, so a copy would fail
    // here.
    std::lock_guard io_lock(io.mutex);
    for (const uint8_t* address : addresses) {
      bool is_driver_buffer = false;
      for (auto& buffer : io.node(0).buffers) is_driver_buffer = is_driver_buffer || address == buffer.data();
      EXPECT_TRUE(is_driver_buffer);
    }
  }
  {
    std::lock_guard lock(io.mutex);
    // From here on the device counts as unplugged. The loop below waits for the loss report this
    // must cause.
    io.node(0).gone = true;
  }
  for (int i = 0; i < 1000 && losses == 0; ++i) std::this_thread::sleep_for(5ms);
  // Exactly one loss: the two passing errors must not have been counted, and the unplugged device
  // is reported once.
  EXPECT_EQ(losses.load(), 1);
  // Stopping must still succeed after the loss and release every mapped buffer, which the last
  // check counts.
  EXPECT_EQ(camera->stop_stream(), 0);
  std::lock_guard lock(io.mutex);
  EXPECT_EQ(io.node(0).mapped, 0);
}

TEST(TdlV4l2Stream, StillButtonPressesTriggerStills) {
  FakeIo io;
  FakeNode node = document_camera();
  node.frames = {"frame"};
  // These descriptors are the ones that give the camera a still pin; the button on the next line
  // is tied to the same node 0.
  io.add_usb_camera(0, node, "1bcf", "2c9a", "sn0001", uvc_descriptors({true, true, 2, false}));
  io.add_button(0, "event4");
  auto camera = bind_first(io);
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->has_still_pin());
  std::atomic<int> stills{0};
  ASSERT_EQ(camera->start_stream([](const uint8_t*, int) {}, [] {}, [&] { ++stills; }), 0);
  // A press, its auto-repeat and its release make one trigger.
  io.press_button("event4", 1);
  io.press_button("event4", 2);
  io.press_button("event4", 0);
  for (int i = 0; i < 1000 && stills == 0; ++i) std::this_thread::sleep_for(5ms);
  // The loop ends at the first trigger. This extra wait gives the repeat and the release time to
  // cause a wrong second one before the count is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(camera->stop_stream(), 0);
  EXPECT_EQ(stills.load(), 1);
}
