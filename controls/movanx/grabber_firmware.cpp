// The camera's firmware commands through the grabber, and the still-image pairs of single-image cameras.
#include <cstring>
#include <vector>

#include <win/messages.h>

#include "grabber.h"

namespace {

// Sends commands to the camera through dshow_ and collects the two still images that a
// single-image camera delivers. GrabSingleImage asks for a shot, and on_still then receives each
// picture, reads the two expected lengths from the camera and lets image_pairs_ sort it by length.
// A completed pair is posted to the host and stays pending until FinishSingleImage or
// FreeImagePair releases it. A refused picture is reported to the camera as failed.
constexpr int command_single_image = 10;
constexpr int command_image_lengths = 11;
constexpr int command_single_image_done = 13;
constexpr int command_device_info = 14;
constexpr int command_device_level = 15;
constexpr int command_device_mode = 30;

// The lowest byte comes first: 00 10 00 00 gives 4096.
uint32_t little_endian_32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

bool CTavoCammerGrabber::SetFirmwareSwitch(int on) { return dshow_.SetFirmwareSwitch(on); }

int CTavoCammerGrabber::SetImageQualityLevel(int level) { return dshow_.SetCameraProperty(2, level); }

// Returns 1 on success and 0 on failure, unlike the calls that return an error code; on failure
// the outputs are left untouched.
int CTavoCammerGrabber::GetDeviceInfo(int* first, int* second) {
  uint8_t reply[255] = {};
  if (dshow_.RecvCommand(command_device_info, reply, sizeof reply) != S_OK) return 0;
  if (first != nullptr) *first = reply[0];
  if (second != nullptr) *second = reply[1];
  return 1;
}

int CTavoCammerGrabber::SetDeviceLevel(int level) {
  if (state_.load() < device_open) return FFMPEG_ERROR_NO_DEVICE;
  // Higher levels send smaller values, low byte first: level 0 gives 4000, or 0x0FA0, sent as A0
  // 0F.
  const int value = 4000 - level;
  uint8_t frame[256] = {0x7A, 0x30, 0xB9, uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), 0xA7};
  return dshow_.SendCommand(command_device_level, frame, sizeof frame);
}

int CTavoCammerGrabber::GrabSingleImage() {
  const uint8_t frame[] = {0x7A, 0x10, 0xA9, 0x00, 0xA7};
  return dshow_.SendCommand(command_single_image, frame, sizeof frame);
}

void CTavoCammerGrabber::FinishSingleImage(bool ok, int) {
  const uint8_t frame[] = {0x7A, uint8_t(ok ? 0x20 : 0x30), 0xA9, 0x00, 0xA7};
  dshow_.SendCommand(command_single_image_done, frame, sizeof frame);
  // Dropping the pending pair makes room for the next one, as a complete pair blocks new pictures.
  // With none pending this does nothing.
  image_pairs_.release(image_pairs_.pending());
}

void CTavoCammerGrabber::FreeImagePair(GRABBER_IMAGE_PAIR* pair) { image_pairs_.release(pair); }

int CTavoCammerGrabber::Command(int id, void* data, int length, void* reply, int* replyLength, bool receive,
                                bool receiveOnly) {
  // Here data is the buffer that gets filled, and reply and replyLength are not used.
  if (receiveOnly) return dshow_.RecvCommand(id, data, length);
  if (const HRESULT sent = dshow_.SendCommand(id, data, length)) {
    TavoLog::Print(&log_, "SendCommang %x is error", unsigned(id));
    return sent;
  }
  if (!receive || replyLength == nullptr || *replyLength < 0) return 0;
  std::vector<uint8_t> scratch;
  if (reply == nullptr) {
    // The reply is still fetched when the caller wants no copy. The extra byte keeps the vector
    // from being empty when the length is 0.
    scratch.assign(std::size_t(*replyLength) + 1, 0);
    reply = scratch.data();
  }
  std::memset(reply, 0, std::size_t(*replyLength));
  if (const HRESULT received = dshow_.RecvCommand(id, reply, *replyLength)) {
    TavoLog::Print(&log_, "RecvCommand %x is error", unsigned(id));
    return received;
  }
  return 0;
}

void CTavoCammerGrabber::read_image_lengths(uint32_t& first, uint32_t& second) {
  first = second = 0;
  uint8_t reply[256] = {};
  // Both lengths stay 0 on failure, which matches no picture, so the image is refused unless a
  // complete pair is pending.
  if (state_.load() < device_open || dshow_.RecvCommand(command_image_lengths, reply, sizeof reply) != S_OK) return;
  first = little_endian_32(reply);
  second = little_endian_32(reply + 4);
}

void CTavoCammerGrabber::sync_device_mode() {
  uint8_t mode[4] = {};
  // A first byte of 0 means mode 1 and any other value mode 2; nothing is sent when the camera
  // already agrees.
  if (dshow_.RecvCommand(command_device_mode, mode, sizeof mode) == S_OK && (mode[0] == 0 ? 1 : 2) == device_mode_) {
    return;
  }
  uint8_t wanted[4] = {0x7A, 0x10, 0xA8, 0xA7};
  if (device_mode_ == 2) {
    wanted[1] = 0x20;
    wanted[2] = 0xB8;
  }
  dshow_.SendCommand(command_device_mode, wanted, sizeof wanted);
  dshow_.RecvCommand(command_device_mode, mode, sizeof mode);
}

void CTavoCammerGrabber::on_still(int, int, int, int64_t, const uint8_t* data, int length, void* user) {
  if (length <= 0 || data == nullptr) return;
  auto& grabber = *static_cast<CTavoCammerGrabber*>(user);
  uint32_t first = 0;
  uint32_t second = 0;
  grabber.read_image_lengths(first, second);
  switch (grabber.image_pairs_.add(data, length, first, second)) {
    case ImagePairs::Outcome::refused: grabber.FinishSingleImage(false, 0); break;
    case ImagePairs::Outcome::completed:
      win::post_message(grabber.host_, grabber.image_pair_message_, 0,
                        reinterpret_cast<LPARAM>(grabber.image_pairs_.pending()));
      break;
    default: break;
  }
}
