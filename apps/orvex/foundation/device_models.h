// Matching the system's cameras against the device list (the inside of the connected-camera listing).
#pragma once

#include <string>
#include <vector>

#include "public_data.h"

// For each device path, in order, the first entry whose pid and vid both occur in it (ASCII
// letters compared without case); a path matching no entry adds nothing.
std::vector<const CPublicData::DEVICE_PARAM*> match_connected_devices(
    const std::vector<std::u16string>& devicePaths, const std::vector<CPublicData::DEVICE_PARAM>& list);
