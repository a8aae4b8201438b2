// Matching the system's cameras against the device list (the inside of the connected-camera listing).
#pragma once

#include <string>
#include <vector>

#include "public_data.h"

// The paths of the video capture devices the camera library sees (V4L2 cameras and the
// virtual camera), in its order.
std::vector<std::u16string> system_device_paths();

// Whether an id (product or vendor id) occurs in a device path, ASCII letters compared without
// case, as the camera library writes paths in upper case.
bool device_path_has_id(const std::u16string& path, const std::u16string& id);

// For each device path, in order, the first entry whose pid and vid both occur in it (ASCII
// letters compared without case); a path matching no entry adds nothing.
std::vector<const CPublicData::DEVICE_PARAM*> match_connected_devices(
    const std::vector<std::u16string>& devicePaths, const std::vector<CPublicData::DEVICE_PARAM>& list);
