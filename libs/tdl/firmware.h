// The camera's firmware command channel and its controller's register-and-flash window.
#pragma once

#include "backend.h"

#include <cstdint>
#include <string>

struct CLog;

namespace tdl {

// Channel requests: 0, or 14 after logging the failed request; `cause` gets the back end's status.
int send_instruct(CLog* log, Camera& camera, int command, const uint8_t* data, int length, Status* cause = nullptr);
int recv_instruct(CLog* log, Camera& camera, int command, uint8_t* data, int length, Status* cause = nullptr);

// Register read (value = reply byte 2) and 8-byte flash read; 0 or 14, logged under `operation`.
int read_register(CLog* log, Camera& camera, const char* operation, int address, uint8_t& value,
                  Status* cause = nullptr);
int read_flash(CLog* log, Camera& camera, const char* operation, int address, uint8_t (&bytes)[8]);

// Exposure and gain of the firmware models (5 to 8); the camera's raw exposure runs opposite to the value.
constexpr int kFirmwareExposureMaximum = 4000;
int set_firmware_exposure(CLog* log, Camera& camera, int value);
int set_firmware_auto_exposure(CLog* log, Camera& camera);
int get_firmware_exposure(CLog* log, Camera& camera, int& value);
int get_firmware_gain(CLog* log, Camera& camera, int& gain);

// Serial numbers: 16 bytes through commands 29 and 14, or at most 24 bytes from flash.
// 1 when the camera gives no serial number (16 letters "F", all zero, or nothing in flash).
int serial_from_firmware(CLog* log, Camera& camera, uint8_t* out);
int serial_from_flash(CLog* log, Camera& camera, uint8_t* out);
bool is_firmware_serial_model(int model);
bool is_flash_serial_model(int model);

}  // namespace tdl
