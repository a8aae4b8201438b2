// Device identity: the model by device path and hardware id, and the serial number.
#include "firmware.h"
#include "handle.h"
#include "log_line.h"

#include <tul/tul.h>
#include <win/text.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

using namespace tdl;

namespace {

// Finds which row of the host's model table fits a connected camera, and reads serial numbers.
// Rows are tested against the device path first; the camera itself is asked for a hardware id only
// when a row's model needs it. TDL_GetSerialNumber uses the camera of the handle's session, while
// the other two exports search the camera list and bind what they need for the length of the call.
constexpr int kHardwareIdReads = 10;

bool is_hardware_id_model(int model) { return (model >= 5 && model <= 8) || model == 15; }

// Stops at the limit, so a 128-character key that fills its field without a terminator is read no
// further.
std::u16string bounded_text(const char16_t* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length]) ++length;
  return std::u16string(text, length);
}

// Command 31 on a filter of its own; a camera that never answers gives an empty id.
std::optional<std::u16string> read_hardware_id(CTDL& handle, CameraEntry& entry) {
  std::unique_ptr<Camera> camera;
  if (Status status = entry.bind(camera)) {
    log_line(handle.log, "TDL::GetDeviceModel::BindToObject(%s) error: 0x%0x",
             win::utf16_to_utf8(entry.devicePath).c_str(), status);
    // No value means the camera could not be bound; an empty id means it was bound but gave no
    // text.
    return std::nullopt;
  }
  std::array<uint8_t, 256> reply{};
  for (int attempt = 0; attempt < kHardwareIdReads; ++attempt) {
    // Cleared before each attempt, so bytes left by a failed read cannot end up in the id.
    reply.fill(0);
    if (recv_instruct(handle.log, *camera, 31, reply.data(), int(reply.size())) == 0) break;
    // Ten failed reads add about 100 ms of waiting per camera.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::u16string id;
  for (uint8_t byte : reply) {
    if (byte == 0) break;
    id += char16_t(byte);
  }
  log_line(handle.log, "Hardware ID: %s", win::utf16_to_utf8(id).c_str());
  return id;
}

// The first row that matches this camera, or 0 (also for a matching row of model 0).
const TDL_MODEL* match_row(CTDL& handle, CameraEntry& entry, int count, const TDL_MODEL* table) {
  // The outer optional is empty until the camera has been asked, and the inner one is empty when
  // binding failed. The camera is therefore asked at most once, however many rows need its id.
  std::optional<std::optional<std::u16string>> hardware_id;
  for (int i = 0; i < count; ++i) {
    const TDL_MODEL& row = table[i];
    if (!contains(entry.devicePath, bounded_text(row.pathKey, 128).c_str())) continue;
    std::u16string id_key = bounded_text(row.idKey, 128);
    bool matches = false;
    if (is_hardware_id_model(row.model)) {
      if (!hardware_id) hardware_id = read_hardware_id(handle, entry);
      // A camera that cannot be bound is given up here, even if a later row would match by path
      // alone.
      if (!*hardware_id) return nullptr;
      // The hardware id must equal the key exactly, whereas for other models the key need only
      // occur somewhere in the device path.
      matches = **hardware_id == id_key;
    } else {
      matches = contains(entry.devicePath, id_key.c_str());
    }
    // A matching row of model 0 ends the search, so it keeps the camera from matching any row
    // below it.
    if (matches) return row.model != 0 ? &row : nullptr;
  }
  return nullptr;
}

// Every model outside the flash set takes the firmware way, so callers run require_serial_model
// first.
int read_serial(CLog* log, Camera& camera, int model, uint8_t* out) {
  return is_flash_serial_model(model) ? serial_from_flash(log, camera, out) : serial_from_firmware(log, camera, out);
}

}  // namespace

TDL_API int TDL_GetDeviceModel(CTDL* handle, int count, TDL_MODEL* table, int* model, char16_t* idKeyOut,
                               char16_t* pathKeyOut) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(count > 0, TDL_ERROR_INVALID_MODEL_LIST);
    require(table && model && idKeyOut && pathKeyOut, TDL_ERROR_NULL_POINTER);
    *model = 0;
    require_started(checked_handle, "GetDeviceModel");
    // Camera order comes before row order: the first camera that fits any row wins, even if a
    // later camera fits an earlier row.
    for (CameraEntry& entry : list_cameras(handle->log)) {
      if (const TDL_MODEL* row = match_row(checked_handle, entry, count, table)) {
        *model = row->model;
        TUL_WCSCOPY(idKeyOut, 128, bounded_text(row->idKey, 128).c_str());
        TUL_WCSCOPY(pathKeyOut, 128, bounded_text(row->pathKey, 128).c_str());
        return;
      }
    }
    fail(TDL_ERROR_NO_DEVICES);
  });
}

namespace {

void require_serial_model(int model) {
  require(is_firmware_serial_model(model) || is_flash_serial_model(model), TDL_ERROR_UNKNOWN_MODEL);
}

}  // namespace

TDL_API int TDL_GetSerialNumber(CTDL* handle, int model, uint8_t* out) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require_serial_model(model);
    require(out, TDL_ERROR_NULL_POINTER);
    return read_serial(handle->log, open_camera(checked_handle, "GetSerialNumber"), model, out);
  });
}

TDL_API int TDL_QuerySerialNumber(CTDL* handle, int model, const char16_t* pathKey, uint8_t* out) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require_serial_model(model);
    require(pathKey && out, TDL_ERROR_NULL_POINTER);
    require_started(checked_handle, "QuerySerialNumber");
    for (CameraEntry& entry : list_cameras(handle->log)) {
      if (!contains(entry.devicePath, pathKey)) continue;
      std::unique_ptr<Camera> camera;
      // The first camera on the path decides; a failed bind is reported and the search does not
      // move on.
      if (Status status = entry.bind(camera))
        fail(TDL_ERROR_GENERAL, "TDL::QuerySerialNumber::BindToObject() error: 0x%0x", status);
      return read_serial(handle->log, *camera, model, out);
    }
    fail(TDL_ERROR_NO_DEVICES);
  });
}
