// Private messages of the online area's windows.
#pragma once

#include "foundation/program_messages.h"

#include <win/types.h>

// To the settings dialog from the update download: wParam a byte count; lParam 4 the expected
// total, 1 the bytes received so far.
inline constexpr UINT kMsgUpdateDownloadProgress = 1134;
// To the settings dialog: firmware update progress (wParam value, lParam stage); nothing sends it.
inline constexpr UINT kMsgFirmwareUpdateProgress = 1136;
// To the settings dialog from the update check (sent, both parameters 0): the version text is in.
inline constexpr UINT kMsgUpdateCheckDone = kMsgUpdateCheckResult;
// Posted to the settings dialog by the update download: wParam kUpdateBackToIdle shows the idle
// update panel again, kUpdateSaveAndClose closes the dialog as its close button does.
inline constexpr UINT kMsgUpdateDownloadEnded = WM_USER + 480;
inline constexpr WPARAM kUpdateBackToIdle = 0;
inline constexpr WPARAM kUpdateSaveAndClose = 1;
