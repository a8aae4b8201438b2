// The general failure code, which the exported code table leaves without a name or text.
#pragma once

// A caught fault, an empty list, or an operation without a started handle or an open device.
inline constexpr int TDL_ERROR_GENERAL = 1;
