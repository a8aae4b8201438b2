// Camera presence and the firmware commands that reach the configured camera beside the engine.
#pragma once

#include <string>
#include <vector>

#include "foundation/public_data.h"

// 1 when the configured camera is attached and some device-table entry names an attached camera.
int IsDeviceConnected(std::vector<CPublicData::DEVICE_PARAM> devices);
// 0 with the three bytes of the focus state (state 1: in focus); 1 camera not found, 3 failure,
// the outputs then unchanged.
int GetDeviceFocusInfo(int* type, int* position, int* state);
// Starts the camera's focus; 0, 1 camera not found, 3 failure.
int SetDeviceFocusMode(int type, int position);
// Copies the 62 bytes of the version reply into text (at least 62 bytes); 0, 2 camera not
// found, 1 failed read.
int ReadFwVersionOnDevice(char* text);
// The version text without enclosing double quotes; on failure the code, version unchanged.
int ReadFwVersion(std::string& version);
