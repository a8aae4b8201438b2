// Serial numbers from the firmware channel and from the controller's flash.
#include "scripted_camera.h"

#include "error_codes.h"
#include "firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tdl;
using namespace tdl::testing;

namespace {

// Flash reads answer from a 64 KiB image; register reads answer 0.
void serve_flash(ScriptedCamera& camera, std::vector<uint8_t> flash) {
  // The answer outlives this function and may be copied with its std::function. The shared pointer
  // lets all copies see the same current address.
  auto address = std::make_shared<int>(0);
  camera.answer = [flash = std::move(flash), address](const VendorCall& call, uint8_t* data, int length) {
    if (call.unit != VendorUnit::controller) return 0;
    // A controller write sets the address, low byte first: 0x6F, 0x01 gives 0x016F. Later flash
    // reads start there, so the order of write and read matters.
    if (call.write) {
      *address = call.bytes[0] | call.bytes[1] << 8;
      return 0;
    }
    // The eight flash bytes begin at index 3 of the buffer, and a shorter buffer gets fewer. The
    // mask wraps the address: from 0xFFFC, the fifth byte comes from flash[0].
    if (call.selector == 3)
      for (int i = 0; i < 8 && i + 3 < length; ++i) data[i + 3] = flash[size_t((*address + i) & 0xFFFF)];
    return 0;
  };
}

std::vector<uint8_t> flash_with_descriptor(std::vector<uint8_t> descriptor) {
  std::vector<uint8_t> flash(65536, 0xFF);
  // The pointer at 0x016F, big-endian, 0xC0 short of the descriptor.
  uint32_t base = 0x2000;
  // 0x2000 - 0xC0 is 0x1F40, so the loop stores 00 00 1F 40 from 0x016F on.
  uint32_t pointer = base - 0xC0;
  for (int i = 0; i < 4; ++i) flash[0x016F + size_t(i)] = uint8_t(pointer >> (24 - 8 * i));
  std::copy(descriptor.begin(), descriptor.end(), flash.begin() + base);
  return flash;
}

}  // namespace

TEST(TdlSerialFlash, DescriptorOf26BytesIsReadInFourBlocks) {
  // Length 26, type 3, twelve characters of which one is 0xFF and dropped.
  std::vector<uint8_t> descriptor{26, 3};
  // The literal is split because a hex escape takes every hex digit that follows, and D, E and F
  // would become part of it. Each character is stored as two bytes, low byte first, which makes 2
  // + 12 * 2 = 26 bytes.
  for (char c : std::string("AB\xFF"
                            "DEFGHIJKL"))
    descriptor.insert(descriptor.end(), {uint8_t(c), 0});
  ScriptedCamera camera;
  serve_flash(camera, flash_with_descriptor(descriptor));
  uint8_t out[24] = {};
  ASSERT_EQ(serial_from_flash(nullptr, camera, out), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "ABDEFGHIJKL");
  int flash_reads = 0;
  for (const VendorCall& call : camera.calls())
    flash_reads += call.unit == VendorUnit::controller && call.selector == 3 && !call.write;
  // One read fetches the pointer. The 26 bytes then take four blocks of eight: 8 + 8 + 8 + 2.
  EXPECT_EQ(flash_reads, 1 + 4);
}

TEST(TdlSerialFlash, AnEmptyFlashIsNoSerialNumber) {
  ScriptedCamera camera;
  serve_flash(camera, flash_with_descriptor({}));
  uint8_t out[24] = {};
  // The pointer is still valid here, but the descriptor's length and type both read as 0xFF.
  EXPECT_EQ(serial_from_flash(nullptr, camera, out), TDL_ERROR_GENERAL);
}

TEST(TdlSerialFirmware, PayloadDecidesTheResult) {
  struct Case {
    std::string version;
    std::vector<uint8_t> payload;  // what the camera answers; empty: leaves the frame alone
    int result;
    bool writes_request;
  };
  const Case cases[] = {
      {"V2.0", std::vector<uint8_t>(16, 'S'), 0, true},
      {"V2.0", {}, 1, true},    // 16 letters "F" come back
      {"YHW-1", {}, 1, false},  // 16 zero bytes come back
      {"AGX7", std::vector<uint8_t>(16, 0x00), 1, false},
      {"YHW-1", std::vector<uint8_t>(16, 'Y'), 0, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.version);
    ScriptedCamera camera;
    // Selector 29 gives the version from byte 2 on. Selector 14 gives the payload from byte 5 on,
    // and only to a 21-byte read, which is 5 + 16. With an empty payload the caller's buffer comes
    // back unchanged.
    camera.answer = [&](const VendorCall& call, uint8_t* data, int length) {
      if (call.write) return 0;
      if (call.selector == 29) std::copy(test.version.begin(), test.version.end(), data + 2);
      if (call.selector == 14 && !test.payload.empty() && length == 21)
        std::copy(test.payload.begin(), test.payload.end(), data + 5);
      return 0;
    };
    uint8_t out[24] = {};
    EXPECT_EQ(serial_from_firmware(nullptr, camera, out), test.result);
    if (test.result == 0) {
      EXPECT_TRUE(std::equal(test.payload.begin(), test.payload.end(), out));
    }
    bool wrote_request = false;
    // The version decides whether a write to selector 14 comes before the read; in the table only
    // V2.0 expects one.
    for (const VendorCall& call : camera.calls()) wrote_request = wrote_request || (call.write && call.selector == 14);
    EXPECT_EQ(wrote_request, test.writes_request);
  }
}
