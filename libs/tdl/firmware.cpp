// The camera's firmware command channel and its controller's register-and-flash window.
#include "firmware.h"

#include "error_codes.h"
#include "log_line.h"

#include <tdl/tdl.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tdl {
namespace {

// Carries commands to the camera over two vendor units: the firmware unit takes numbered commands,
// and the controller unit offers a window for registers and flash. Exposure, gain and one kind of
// serial number are built on send_instruct and recv_instruct; the other kind of serial number is
// read from flash through controller_exchange. A failed request is logged where it happens and
// turned into one error code, with the back end's own status handed out through cause when the
// caller asks for it.
constexpr int kRegisterSelector = 1;
constexpr int kFlashSelector = 3;

// The raw exposure sits in bytes 3 and 4, low byte first: 3000 is 0x0BB8 and goes out as 0xB8,
// 0x0B. All 256 bytes are sent, zero after the closing 0xA7.
int exposure_block(CLog* log, Camera& camera, int raw) {
  std::array<uint8_t, 256> block{0x7A, 0x30, 0xB9, uint8_t(raw & 0xFF), uint8_t((raw >> 8) & 0xFF), 0xA7};
  return send_instruct(log, camera, 15, block.data(), int(block.size()));
}

// Writes the request bytes to the controller window, then reads the reply into a zeroed buffer.
int failed(Status status, Status* cause) {
  if (cause) *cause = status;
  return TDL_ERROR_PROPERTY;
}

// Both halves use the same selector, and a failed write returns before the reply is touched. The
// caller sizes the reply, because its size is the length asked for.
int controller_exchange(CLog* log, Camera& camera, const char* operation, int selector, std::vector<uint8_t>& request,
                        std::vector<uint8_t>& reply, Status* cause = nullptr) {
  if (Status status =
          camera.vendor_request(VendorUnit::controller, true, selector, request.data(), int(request.size()))) {
    log_line(log, "TDL::%s::KsProperty(KSPROPERTY_TYPE_SET) error: 0x%0x", operation, status);
    return failed(status, cause);
  }
  std::fill(reply.begin(), reply.end(), 0);
  if (Status status = camera.vendor_request(VendorUnit::controller, false, selector, reply.data(), int(reply.size()))) {
    log_line(log, "TDL::%s::KsProperty(KSPROPERTY_TYPE_GET) error: 0x%0x", operation, status);
    return failed(status, cause);
  }
  return 0;
}

}  // namespace

// Copies length bytes from data without testing either, so callers must pass a valid pointer and a
// length that is not negative.
int send_instruct(CLog* log, Camera& camera, int command, const uint8_t* data, int length, Status* cause) {
  // The back end writes from its own buffer; the host's bytes stay untouched.
  std::vector<uint8_t> bytes(data, data + length);
  if (Status status = camera.vendor_request(VendorUnit::firmware, true, command, bytes.data(), length)) {
    log_line(log, "TDL::SendInstruct::KsProperty(0x%0x) error: 0x%0x", command, status);
    return failed(status, cause);
  }
  return 0;
}

// Reads straight into the caller's buffer, which has to hold length bytes.
int recv_instruct(CLog* log, Camera& camera, int command, uint8_t* data, int length, Status* cause) {
  if (Status status = camera.vendor_request(VendorUnit::firmware, false, command, data, length)) {
    log_line(log, "TDL::RecvInstruct::KsProperty(%0x) error: 0x%0x", command, status);
    return failed(status, cause);
  }
  return 0;
}

// The address goes low byte first: 0x101F is sent as 0x1F, 0x10. The value is written on success
// only.
int read_register(CLog* log, Camera& camera, const char* operation, int address, uint8_t& value, Status* cause) {
  std::vector<uint8_t> request{uint8_t(address & 0xFF), uint8_t((address >> 8) & 0xFF), 0x00, 0xFF};
  std::vector<uint8_t> reply(4);
  if (int code = controller_exchange(log, camera, operation, kRegisterSelector, request, reply, cause)) return code;
  value = reply[2];
  return 0;
}

// Request and reply are both 11 bytes: two for the address, low byte first, one for 0x88 and eight
// for data. The data therefore starts at reply byte 3. Address bits above the lowest 16 are
// dropped.
int read_flash(CLog* log, Camera& camera, const char* operation, int address, uint8_t (&bytes)[8]) {
  std::vector<uint8_t> request(11, 0);
  request[0] = uint8_t(address & 0xFF);
  request[1] = uint8_t((address >> 8) & 0xFF);
  request[2] = 0x88;
  std::vector<uint8_t> reply(11);
  if (int code = controller_exchange(log, camera, operation, kFlashSelector, request, reply)) return code;
  std::copy_n(reply.begin() + 3, 8, bytes);
  return 0;
}

// A larger value means a smaller raw number: 1000 is sent as 3000, and 4000 as 0.
// get_firmware_exposure undoes this.
int set_firmware_exposure(CLog* log, Camera& camera, int value) {
  return exposure_block(log, camera, (kFirmwareExposureMaximum - value) & 0xFFFF);
}

// Sends the fixed raw value 2000, which is 0xD0, 0x07 in the block.
int set_firmware_auto_exposure(CLog* log, Camera& camera) { return exposure_block(log, camera, 2000); }

// Command 15 is used twice: first to send the query frame, then to fetch the answer, so the order
// matters.
int get_firmware_exposure(CLog* log, Camera& camera, int& value) {
  std::array<uint8_t, 256> block{0x7A, 0x20, 0xA9, 0x00, 0xA7};
  if (int code = send_instruct(log, camera, 15, block.data(), int(block.size()))) return code;
  block.fill(0);
  if (int code = recv_instruct(log, camera, 15, block.data(), int(block.size()))) return code;
  // Raw bytes 0xB8, 0x0B give 184 + 256 * 11 = 3000, so the value is 1000. With other leading
  // bytes the value stays as the caller set it.
  if (block[0] == 0x0F && block[1] == 0x20) value = kFirmwareExposureMaximum - (block[2] + 256 * block[3]);
  return 0;
}

// Needs no query frame first; the gain is the second reply byte, so it lies between 0 and 255.
int get_firmware_gain(CLog* log, Camera& camera, int& gain) {
  std::array<uint8_t, 255> reply{};
  if (int code = recv_instruct(log, camera, 14, reply.data(), int(reply.size()))) return code;
  gain = reply[1];
  return 0;
}

bool is_firmware_serial_model(int model) {
  return (model >= 5 && model <= 8) || (model >= 13 && model <= 15) || model == 17;
}

// This set and the firmware set do not overlap. Together they cover 1 to 15 and 17; 16 is in
// neither.
bool is_flash_serial_model(int model) { return (model >= 1 && model <= 4) || (model >= 9 && model <= 12); }

int serial_from_firmware(CLog* log, Camera& camera, uint8_t* out) {
  std::array<uint8_t, 64> version_block{0x7A, 0x10};
  send_instruct(log, camera, 29, version_block.data(), int(version_block.size()));
  recv_instruct(log, camera, 29, version_block.data(), int(version_block.size()));
  std::string version(version_block.begin() + 2, version_block.end());
  // The text starts after two leading bytes and ends at the first zero, or after 62 characters if
  // there is none.
  version.resize(version.find('\0') == std::string::npos ? version.size() : version.find('\0'));
  log_line(log, "Firmware VER: %s", version.c_str());

  // These firmware families answer with their serial number unasked; the others need the request frame.
  bool answers_unasked = (version.size() >= 3 && version.compare(1, 2, "GX") == 0) || version.rfind("YHW", 0) == 0;
  std::array<uint8_t, 21> frame{0x7A, 0xFF, 0x00, 0x10, 0xA7};
  // The fill also serves as a marker. If the read changes nothing, the 16 payload bytes are still
  // all 0x46 or all zero, and both cases are refused below; this is how a missing answer shows,
  // since the channel's return codes are not read here.
  std::fill(frame.begin() + 5, frame.end(), answers_unasked ? 0x00 : 0x46);
  if (!answers_unasked) send_instruct(log, camera, 14, frame.data(), int(frame.size()));
  recv_instruct(log, camera, 14, frame.data(), int(frame.size()));
  log_line(log, "Serial Number: %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x", frame[0], frame[1],
           frame[2], frame[3], frame[4], frame[5], frame[6], frame[7], frame[8], frame[9], frame[10], frame[11],
           frame[12], frame[13], frame[14], frame[15], frame[16], frame[17], frame[18], frame[19], frame[20]);

  auto payload = frame.begin() + 5;
  bool unanswered = std::all_of(payload, frame.end(), [](uint8_t b) { return b == 0x46; });
  bool empty = std::all_of(payload, frame.end(), [](uint8_t b) { return b == 0x00; });
  if (unanswered || empty) return TDL_ERROR_GENERAL;
  // Writes exactly 16 bytes without a terminator, and leaves out untouched on failure.
  std::copy(payload, frame.end(), out);
  return 0;
}

int serial_from_flash(CLog* log, Camera& camera, uint8_t* out) {
  constexpr int kOutLimit = 24;
  uint8_t value = 0;
  if (int code = read_register(log, camera, "ReadFromASIC", 0x101F, value)) return code;
  uint8_t pointer[8];
  if (int code = read_flash(log, camera, "ReadSerialFromFlash", 0x016F, pointer)) return code;
  // The pointer is stored high byte first: 00 00 20 00 gives 0x2000, and the serial is then read
  // from 0x20C0.
  uint32_t base =
      (uint32_t(pointer[0]) << 24 | uint32_t(pointer[1]) << 16 | uint32_t(pointer[2]) << 8 | pointer[3]) + 0xC0;

  // The serial is stored as a USB string descriptor: a length byte, a type byte, then 16-bit characters,
  // of which the low bytes are kept.
  int limit = 64;
  int taken = 0;
  for (int offset = 0; offset < limit; offset += 8) {
    uint8_t block[8];
    if (int code = read_flash(log, camera, "ReadSerialFromFlash", int((base + uint32_t(offset)) & 0xFFFF), block))
      return code;
    // The starting limit of 64 only lets the loop begin; the length byte replaces it after the
    // first block. A length of 24 reads offsets 0, 8 and 16, giving 3 + 4 + 4 = 11 characters.
    if (offset == 0) limit = block[0];
    // The first block skips the length and type bytes, and steps of two pass over the high bytes.
    // The test against kOutLimit keeps writes within 24 bytes whatever length the flash states.
    for (int position = offset == 0 ? 2 : 0; position < 8; position += 2)
      if (block[position] != 0xFF && taken < kOutLimit) out[taken++] = block[position];
  }
  return taken > 0 ? 0 : TDL_ERROR_GENERAL;
}

}  // namespace tdl
