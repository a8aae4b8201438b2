// Questions about the system and the connected device, and the small texts of web requests.
#pragma once

#include <atomic>
#include <string>

#include <dui/messages.h>

#include "form_encoding.h"

// The last answer of CheckNetworkConnectionStatus: 1 reachable, 0 not.
extern std::atomic<int> g_bNetworkConnected;

// Probes the program's probe address over HTTPS (3 s): true when it answered. The answer is
// also kept in g_bNetworkConnected.
bool CheckNetworkConnectionStatus();
// 0 the probe answered, 1 no network interface is up, 2 an interface is up but the probe
// failed, 3 the state could not be found out.
int QueryNetworkListState();

// Every system this program runs on is newer than the oldest one the program tells apart.
bool IsWindowsXPorLater();
// The version index of the newest system class (5); name takes the system's own name.
int GetWindowsVersionName(std::string& name);
bool IsSystemVersionAtLeast(int major, int minor, int servicePackMajor);
// A 64-bit program on a 64-bit system: never the 32-bit-on-64-bit case.
bool IsWow64();

// Family 0-8 of a device ID by its leading characters; 0 for a malformed ID.
int GetDeviceFamily(const std::u16string& deviceId);
// 1 when the device ID starts with an overseas prefix.
int IsOverseasDevice(const std::u16string& deviceId);

// The support page for the current device: kind 1 "software", 2 "video", 3 "manual", any other
// an empty kind.
std::u16string OnlineHelpLink(int kind);
// Opens OnlineHelpLink(kind): 0 when the desktop's opener took it, -1 when nothing could open it.
int OpenOnlineHelp(int kind);
// OpenOnlineHelp, and a message over owner naming the page when nothing could open it.
void OpenOnlineHelpOrSay(HWND owner, int kind);

// The header block of the service requests, each line ended by CR LF; always 0.
int BuildServiceRequestHeaders(std::u16string& headers, int contentLength, bool isOverseas);
// "%" first, then "+", "&", "=" and "?" as escapes; always 0.
int EncodeUrlSpecialChars(std::u16string& text);
std::string& WideToAnsiString(std::string& out, const std::u16string& text);
